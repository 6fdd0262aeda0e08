# Run as a script (cmake -DSTAGE=... -DOUTPUT=... -P): writes the setup program's file list from
# the staged install, so the installer holds exactly what the zip holds and the uninstaller
# deletes exactly what was installed (no folder is removed with whatever else it holds).
# Defines the macros InstallFiles and UninstallFiles and INSTALLED_KB (the size Add/Remove
# Programs shows).
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${STAGE}" "${STAGE}/*")
list(SORT files)
set(install "")
set(uninstall "")
set(folders "")
set(bytes 0)
set(previous_folder "-")
foreach(file IN LISTS files)
  get_filename_component(folder "${file}" DIRECTORY)
  string(REPLACE "/" "\\" windows_file "${file}")
  string(REPLACE "/" "\\" windows_folder "${folder}")
  if(NOT folder STREQUAL previous_folder)
    if(folder STREQUAL "")
      string(APPEND install "  SetOutPath \"$INSTDIR\"\n")
    else()
      string(APPEND install "  SetOutPath \"$INSTDIR\\${windows_folder}\"\n")
      list(APPEND folders "${windows_folder}")
    endif()
    set(previous_folder "${folder}")
  endif()
  string(APPEND install "  File \"${STAGE}/${file}\"\n")
  string(APPEND uninstall "  Delete \"$INSTDIR\\${windows_file}\"\n")
  file(SIZE "${STAGE}/${file}" size)
  math(EXPR bytes "${bytes} + ${size}")
endforeach()
# Emptied folders go deepest first; RMDir without /r leaves one that still holds a file of
# the user's.
list(REMOVE_DUPLICATES folders)
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
  string(APPEND uninstall "  RMDir \"$INSTDIR\\${folder}\"\n")
endforeach()
math(EXPR kib "(${bytes} + 1023) / 1024")
file(WRITE "${OUTPUT}" "; Written by installer-files.cmake from ${STAGE}.\n"
     "!define INSTALLED_KB ${kib}\n"
     "!macro InstallFiles\n${install}!macroend\n"
     "!macro UninstallFiles\n${uninstall}!macroend\n")
