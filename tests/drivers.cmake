# What the projects of test drivers for the Windows and DOS builds share:
# they are built for this machine, in C++17 with warnings on (errors where
# the build that makes them has CMAKE_COMPILE_WARNING_AS_ERROR, which it
# passes on), against GoogleTest. Included after project().
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
add_compile_options(-Wall -Wextra)
find_package(GTest REQUIRED)
include(${CMAKE_CURRENT_LIST_DIR}/support.cmake)
