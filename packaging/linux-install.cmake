# Where the programs go: a folder of our own, libexec/vantorel/, holds the two programs with
# what they look for beside themselves (the GTK module, the textured build's data/ and info/).
# The xscreensaver daemon's hack folder, which every hack package shares, gets only a link to
# each program, and so do bin/ (the /s /p /c commands) and the settings forms' folder its two
# forms; each program's manual page goes into man6/. A program started through a link finds
# its folder through the link's target.
set(VANTOREL_PROGRAM_DIR ${CMAKE_INSTALL_LIBEXECDIR}/vantorel)
install(TARGETS vantorel-plain vantorel-textured RUNTIME DESTINATION ${VANTOREL_PROGRAM_DIR})
if(TARGET vantorel-gtk)
  install(TARGETS vantorel-gtk LIBRARY DESTINATION ${VANTOREL_PROGRAM_DIR})
endif()
install(DIRECTORY assets/data assets/info DESTINATION ${VANTOREL_PROGRAM_DIR})
install(FILES ${VANTOREL_FORMS_DIR}/vantorel-plain.xml ${VANTOREL_FORMS_DIR}/vantorel-textured.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
install(FILES ${VANTOREL_MAN_DIR}/vantorel-plain.6.gz ${VANTOREL_MAN_DIR}/vantorel-textured.6.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(PROGRAMS packaging/xscreensaver/vantorel-add-to-xscreensaver
        DESTINATION ${CMAKE_INSTALL_BINDIR})

# Relative links, so the tree works under any prefix (and in the package's staging folder).
foreach(folder ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)
  file(RELATIVE_PATH to_programs ${CMAKE_INSTALL_PREFIX}/${folder}
       ${CMAKE_INSTALL_PREFIX}/${VANTOREL_PROGRAM_DIR})
  string(MAKE_C_IDENTIFIER ${folder} name)
  set(links ${CMAKE_BINARY_DIR}/install-links/${name})
  file(MAKE_DIRECTORY ${links})
  foreach(flavour plain textured)
    file(CREATE_LINK ${to_programs}/vantorel-${flavour} ${links}/vantorel-${flavour} SYMBOLIC)
  endforeach()
  # Installed as links, not copies of what they point at.
  install(DIRECTORY ${links}/ DESTINATION ${folder})
endforeach()

# The Debian package: `scripts/build package`. dpkg-shlibdeps works out the libraries' packages.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantorel)
set(CPACK_PACKAGE_VENDOR "Vantorel")
set(CPACK_PACKAGE_CONTACT "Vantorel developers <vantorel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "physically simulated city screensaver (OpenGL + ODE)")
set(CPACK_PACKAGE_DESCRIPTION "A small city simulated with rigid-body physics, with hovering
planes flown by an autopilot. Runs under the xscreensaver daemon (vantorel-plain and
vantorel-textured are linked into its hack folder, with their settings forms) and
XSecureLock; run vantorel-add-to-xscreensaver once to add them to your list
(--remove takes them out again). On Wayland compositors with layer shell (sway,
Hyprland, river, labwc, KDE Plasma) --saver covers every output on its own,
started by an idle daemon such as swayidle.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "python3, fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xscreensaver")
include(CPack)
