# The setup program beside the zip (`cmake --build --preset windows --target vantorel-setup`,
# which scripts/build windows runs): the install rules staged into a folder, optionally signed
# (sign.cmake), listed (installer-files.cmake) and packed by makensis (Debian's nsis).
find_program(VANTOREL_MAKENSIS makensis)
if(NOT VANTOREL_MAKENSIS)
  return()
endif()
set(setup_file ${CMAKE_BINARY_DIR}/vantorel-${PROJECT_VERSION}-setup.exe)
set(stage ${CMAKE_BINARY_DIR}/setup-stage)
set(installer_files ${CMAKE_BINARY_DIR}/generated/installer-files.nsh)
set(sign_script ${CMAKE_CURRENT_LIST_DIR}/sign.cmake)
configure_file(${CMAKE_CURRENT_LIST_DIR}/installer.nsi.in ${CMAKE_BINARY_DIR}/generated/installer.nsi
               @ONLY)
add_custom_target(vantorel-setup
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
  COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${stage}
  COMMAND ${CMAKE_COMMAND} -DFOLDER=${stage} -P ${sign_script}
  COMMAND ${CMAKE_COMMAND} -DSTAGE=${stage} -DOUTPUT=${installer_files}
          -P ${CMAKE_CURRENT_LIST_DIR}/installer-files.cmake
  COMMAND ${VANTOREL_MAKENSIS} -V2 ${CMAKE_BINARY_DIR}/generated/installer.nsi
  DEPENDS vantorel-plain vantorel-textured ${CMAKE_BINARY_DIR}/generated/installer.nsi
  BYPRODUCTS ${setup_file}
  COMMENT "Making ${setup_file}"
  VERBATIM)
