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
set(CPACK_PACKAGE_DESCRIPTION
    "Wevo plays sprite animations over a still picture: one small window with a sky, and a
menu with two scenes of 2000 frames in which two butterflies fly over the sky, behind
and in front of a lattice.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${WEVO_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from dpkg-shlibdeps; the menu's font is found through Fontconfig.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
# On Wayland desktops that leave decorations to the client, SDL draws the title bar with
# libdecor, which it loads at run time.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libdecor-0-plugin-1-cairo")
include(CPack)
