# Where the programs go: installed like an xscreensaver hack, so the daemon finds them in its
# hack folder and its settings program finds their forms. The GTK module and the textured
# build's images sit beside the programs, where they look for them; the /s /p /c commands are
# reached through links in bin/ (a program finds its folder through the link's target).
set(VANTOREL_HACK_DIR ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)
install(TARGETS vantorel-plain vantorel-textured RUNTIME DESTINATION ${VANTOREL_HACK_DIR})
if(TARGET vantorel-gtk)
  install(TARGETS vantorel-gtk LIBRARY DESTINATION ${VANTOREL_HACK_DIR})
endif()
install(DIRECTORY assets/data assets/info DESTINATION ${VANTOREL_HACK_DIR})
install(FILES packaging/xscreensaver/vantorel-plain.xml packaging/xscreensaver/vantorel-textured.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
install(PROGRAMS packaging/xscreensaver/vantorel-add-to-xscreensaver
        DESTINATION ${CMAKE_INSTALL_BINDIR})

file(RELATIVE_PATH hack_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBEXECDIR}/xscreensaver)
set(links ${CMAKE_BINARY_DIR}/install-links)
file(MAKE_DIRECTORY ${links})
foreach(flavour plain textured)
  file(CREATE_LINK ${hack_from_bin}/vantorel-${flavour} ${links}/vantorel-${flavour} SYMBOLIC)
endforeach()
# Installed as links, not copies of what they point at.
install(DIRECTORY ${links}/ DESTINATION ${CMAKE_INSTALL_BINDIR})

# The Debian package: `scripts/build package`. dpkg-shlibdeps works out the libraries' packages.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantorel)
set(CPACK_PACKAGE_VENDOR "Vantorel")
set(CPACK_PACKAGE_CONTACT "Vantorel developers <vantorel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "physically simulated city screensaver (OpenGL + ODE)")
set(CPACK_PACKAGE_DESCRIPTION "A small city simulated with rigid-body physics, with hovering
planes flown by an autopilot. Runs under the xscreensaver daemon (vantorel-plain and
vantorel-textured in its hack folder, with their settings forms); run
vantorel-add-to-xscreensaver once to add them to your list.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "python3, fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xscreensaver")
include(CPack)
