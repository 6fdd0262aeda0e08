# Signs Windows programs with Authenticode when a certificate is given, and does nothing
# otherwise: the repository holds no certificate. Run as a script, for one file
# (cmake -DFILE=x.exe -P sign.cmake) or for every .scr under a folder (-DFOLDER=...), or
# included by CPack before it packs the zip (CPACK_PRE_BUILD_SCRIPTS).
# The certificate comes from the environment:
#   VANTOREL_SIGN_PKCS12         a .pfx/.p12 file with the certificate and its key
#   VANTOREL_SIGN_PASSWORD_FILE  a file holding its password (optional)
#   VANTOREL_SIGN_TIMESTAMP_URL  a timestamp server, so the signature outlives the
#                                certificate (optional)
if("$ENV{VANTOREL_SIGN_PKCS12}" STREQUAL "")
  return()
endif()
find_program(osslsigncode osslsigncode REQUIRED)
if(CPACK_TEMPORARY_INSTALL_DIRECTORY)
  set(FOLDER "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
if(DEFINED FILE)
  set(targets "${FILE}")
else()
  file(GLOB_RECURSE targets "${FOLDER}/*.scr")
endif()
set(options -pkcs12 "$ENV{VANTOREL_SIGN_PKCS12}" -h sha256 -n Vantorel)
if(NOT "$ENV{VANTOREL_SIGN_PASSWORD_FILE}" STREQUAL "")
  list(APPEND options -readpass "$ENV{VANTOREL_SIGN_PASSWORD_FILE}")
endif()
if(NOT "$ENV{VANTOREL_SIGN_TIMESTAMP_URL}" STREQUAL "")
  list(APPEND options -t "$ENV{VANTOREL_SIGN_TIMESTAMP_URL}")
endif()
foreach(target IN LISTS targets)
  execute_process(COMMAND "${osslsigncode}" sign ${options} -in "${target}" -out "${target}.signed"
                  RESULT_VARIABLE failed)
  if(failed)
    file(REMOVE "${target}.signed")
    message(FATAL_ERROR "could not sign ${target}")
  endif()
  file(RENAME "${target}.signed" "${target}")
  message(STATUS "signed ${target}")
endforeach()
