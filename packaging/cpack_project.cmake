# Read by cpack before it makes a package (CPACK_PROJECT_CONFIG_FILE, set by
# zip_package.cmake): what it runs stamps the release's day, not the time
# of the run. The strip of the Windows program writes its header's link
# time again, from SOURCE_DATE_EPOCH where it is set.
set(ENV{SOURCE_DATE_EPOCH} ${CPACK_STACKMENU_EPOCH})
