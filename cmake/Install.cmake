# Installing Wevo (cmake --install) and its Debian package (cpack -G DEB). Only the program is
# installed; the tools and tests stay in the build tree.

include(GNUInstallDirs)

# The desktop's name for the program: its .desktop entry, icon and AppStream metainfo.
set(WEVO_APP_ID org.wevo.Wevo)
set(WEVO_MAINTAINER "Wevo developers <wevo@example.org>"
    CACHE STRING "The Debian package's Maintainer field")

set(packaging ${PROJECT_SOURCE_DIR}/packaging)
install(TARGETS wevo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${packaging}/${WEVO_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packaging}/${WEVO_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The manual page and the changelog, compressed as Debian keeps them (gzip -9n: no name or time
# stamp inside, so that the package is the same from build to build), and the licences (the
# program's and the built-in font's) in Debian's machine-readable form. They are made with the program, so that installing only
# what `wevo` needs (the package test) still finds them.
set(wevo_docs)
foreach(doc wevo.1 changelog)
  set(gz ${PROJECT_BINARY_DIR}/packaging/${doc}.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
    COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" gzip ${packaging}/${doc} ${gz}
    DEPENDS ${packaging}/${doc}
    VERBATIM)
  list(APPEND wevo_docs ${gz})
endforeach()
add_custom_target(wevo_docs DEPENDS ${wevo_docs})
add_dependencies(wevo wevo_docs)
install(FILES ${PROJECT_BINARY_DIR}/packaging/wevo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${packaging}/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/wevo)
# The icon as picgen draws it at each size (packaging/icons.sh makes these files).
foreach(size 16 32 48 64 128 256)
  install(FILES ${packaging}/icons/${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${WEVO_APP_ID}.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME wevo)
set(CPACK_PACKAGE_VENDOR "Wevo developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two butterflies flying over the sky")
# Lines of at most 80 characters, as Debian's tools show them.
set(CPACK_PACKAGE_DESCRIPTION
    "Wevo plays sprite animations over a still picture: one small window with a
sky, and a menu with two scenes of 2000 frames in which two butterflies fly
over the sky, behind and in front of a lattice.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${WEVO_MAINTAINER}")
# Not "games": Debian keeps those in /usr/games with manual pages in section 6, and Wevo is a
# desktop program that plays its scenes, with nothing to play.
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from dpkg-shlibdeps; the menu's font is built into the program.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# On Wayland desktops that leave decorations to the client, SDL draws the title bar with
# libdecor, which it loads at run time.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libdecor-0-plugin-1-cairo")
include(CPack)
