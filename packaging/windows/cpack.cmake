# CPack settings for the Windows zip (scripts/build windows runs `cpack -G ZIP`), and the setup
# program beside it.
configure_file(${CMAKE_CURRENT_LIST_DIR}/README-Windows.txt
               ${CMAKE_BINARY_DIR}/generated/README-Windows.txt NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/generated/README-Windows.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME vantorel)
set(CPACK_PACKAGE_VENDOR Vantorel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_SYSTEM_NAME win64)
set(CPACK_PACKAGE_FILE_NAME vantorel-${PROJECT_VERSION}-win64)
# The files at the top of a folder named like the zip, as Explorer's "Extract All" shows it.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# The programs are signed before they are packed when a certificate is given (sign.cmake).
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/sign.cmake)
include(CPack)

include(${CMAKE_CURRENT_LIST_DIR}/installer.cmake)
