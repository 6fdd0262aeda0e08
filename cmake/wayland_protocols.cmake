# Client code for Wayland protocols, generated with wayland-scanner into the build folder.
#   vantorel_wayland_protocol(<target> <protocol.xml>)
# adds <name>-client-protocol.h (on the target's include path) and <name>-protocol.c to the
# target. Protocols Debian packages are found in wayland-protocols' folder; the others are in
# third_party/wayland-protocols.
find_package(PkgConfig REQUIRED)
pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
pkg_get_variable(WAYLAND_SCANNER wayland-scanner wayland_scanner)
if(NOT WAYLAND_SCANNER)
  find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)
endif()

function(vantorel_wayland_protocol target xml)
  if(NOT IS_ABSOLUTE "${xml}")
    if(EXISTS "${PROJECT_SOURCE_DIR}/third_party/wayland-protocols/${xml}")
      set(xml "${PROJECT_SOURCE_DIR}/third_party/wayland-protocols/${xml}")
    else()
      set(xml "${WAYLAND_PROTOCOLS_DIR}/${xml}")
    endif()
  endif()
  get_filename_component(name "${xml}" NAME_WE)
  set(folder "${CMAKE_BINARY_DIR}/generated/wayland")
  set(header "${folder}/${name}-client-protocol.h")
  set(code "${folder}/${name}-protocol.c")
  add_custom_command(OUTPUT "${header}" "${code}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${folder}"
    COMMAND ${WAYLAND_SCANNER} client-header "${xml}" "${header}"
    COMMAND ${WAYLAND_SCANNER} private-code "${xml}" "${code}"
    DEPENDS "${xml}"
    COMMENT "Generating the client code of ${name}")
  target_sources(${target} PRIVATE "${header}" "${code}")
  target_include_directories(${target} PRIVATE "${folder}")
endfunction()
