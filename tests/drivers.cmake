# What the projects of test drivers for the Windows and DOS builds share:
# they are built for this machine, in C++17 with warnings on (as errors
# with STACKMENU_WERROR), against GoogleTest. Included after project().
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
option(STACKMENU_WERROR "Treat compiler warnings as errors" OFF)
add_compile_options(-Wall -Wextra)
if(STACKMENU_WERROR)
  add_compile_options(-Werror)
endif()
find_package(GTest REQUIRED)
include(${CMAKE_CURRENT_LIST_DIR}/support.cmake)
