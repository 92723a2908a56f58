# Checks that every text giving the program's version or date gives those of
# CMakeLists.txt: the ones that must state them (the manual page, README.md,
# debian/changelog's top entry, which dpkg reads as it is) state them, and the
# ones the build fills in ask for them by name. The copyright years agree
# with LICENSE's.
# Run as: cmake -DSOURCE_DIR=... -DVERSION=... -DDATE=... -P check_release.cmake
set(failures "")

# The first match of regex in file, captured by its first group, into out.
function(first_match file regex out)
  file(READ "${SOURCE_DIR}/${file}" text)
  if(NOT text MATCHES "${regex}")
    message(FATAL_ERROR "${file} no longer gives what ${regex} finds")
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# Notes a failure unless the value found for what in file is the wanted one
# or, where a name follows, the build's name for what fills it in.
function(agree file what found wanted)
  if(ARGC GREATER 4 AND found STREQUAL "@${ARGV4}@")
    return() # filled in by the build
  endif()
  if(NOT found STREQUAL wanted)
    set(failures "${failures}\n  ${file}: ${what} ${found}, not ${wanted}"
        PARENT_SCOPE)
  endif()
endfunction()

# The copyright years, which are not the version's: those of LICENSE, the
# last of them the year of the release, which the Windows program's
# version resource gives (filled in from the date).
first_match(LICENSE "\nCopyright \\(c\\) ([0-9][0-9, -]*[0-9]) " years)
string(REGEX MATCH "[0-9]+$" last_year "${years}")
string(SUBSTRING "${DATE}" 0 4 year)
if(NOT last_year STREQUAL year)
  string(APPEND failures
         "\n  LICENSE: the years ${years} do not end with the release's, "
         "${year}")
endif()

# What each text gives, and where: what it is (the version, the date, the
# copyright years), the file, and the pattern that finds it.
set(version_wanted "${VERSION}")
set(version_name PROJECT_VERSION)
set(date_wanted "${DATE}")
set(date_name STACKMENU_DATE)
set(years_wanted "${years}")
set(years_name STACKMENU_YEAR)
foreach(case
        "version|doc/stackmenu.1|^\\.TH STACKMENU 1 [^ ]+ \"stackmenu ([^\"]+)\""
        "date|doc/stackmenu.1|^\\.TH STACKMENU 1 ([^ ]+) "
        "years|doc/stackmenu.1|\nCopyright \\\\\\(co ([0-9][0-9, -]*[0-9]) "
        "version|packaging/dos/STACKMEN.LSM|\nVersion: +([^\r\n]+)"
        "date|packaging/dos/STACKMEN.LSM|\nEntered-date: +([^\r\n]+)"
        "version|packaging/windows/stackmenu.rc.in|#define VERSION_TEXT \"([^\"]*)\""
        "years|packaging/windows/stackmenu.rc.in|\"LegalCopyright\", \"Copyright \\(c\\) ([^ ]+) "
        "version|packaging/windows/README.txt|^stackmenu ([^ ]+) for Windows"
        "version|debian/changelog|^stackmenu \\(([^)]+)\\)"
        "years|debian/copyright|\nCopyright: ([0-9][0-9, -]*[0-9]) ")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 what)
  list(GET case 1 file)
  list(GET case 2 regex)
  first_match("${file}" "${regex}" found)
  agree("${file}" "${what}" "${found}" "${${what}_wanted}" ${${what}_name})
endforeach()

# debian/changelog's top entry ends with its date as RFC 5322 writes it.
first_match(debian/changelog
            "\n -- [^\n]*>  [A-Z][a-z][a-z], ([0-9]+ [A-Z][a-z][a-z] [0-9]+) "
            stamp)
string(REPLACE " " ";" stamp "${stamp}")
list(GET stamp 0 day)
list(GET stamp 1 month)
list(GET stamp 2 year)
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months "${month}" month)
math(EXPR month "${month} + 1")
string(LENGTH "${day}" n)
if(n EQUAL 1)
  set(day "0${day}")
endif()
string(LENGTH "${month}" n)
if(n EQUAL 1)
  set(month "0${month}")
endif()
agree(debian/changelog "top entry's date" "${year}-${month}-${day}" "${DATE}"
      STACKMENU_DATE)

# README.md names the version, and the files whose names carry it, in prose.
file(READ "${SOURCE_DIR}/README.md" readme)
string(REGEX MATCHALL
       "is version [0-9][0-9.]*[0-9]|stackmenu[-_][0-9][0-9.]*[0-9]" mentions
       "${readme}")
if(NOT mentions)
  message(FATAL_ERROR "README.md no longer names the version")
endif()
foreach(mention ${mentions})
  string(REGEX MATCH "[0-9][0-9.]*[0-9]$" found "${mention}")
  agree(README.md "\"${mention}\": version" "${found}" "${VERSION}")
endforeach()

if(failures)
  message(FATAL_ERROR "not the version ${VERSION} and date ${DATE} of "
                      "CMakeLists.txt, or not LICENSE's years:${failures}")
endif()
