# Quarn as a desktop application: `cmake --install` puts the programs, the
# desktop entry, the icons in the hicolor theme and the AppStream metainfo
# under the prefix, and `cpack -G DEB` makes a Debian package of the same.

include(GNUInstallDirs)

install(TARGETS quarn-invoke RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(QUARN_BUILD_WINDOW)
  install(TARGETS quarn RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/app.quarn.launcher.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  foreach(name theme_dir IN ZIP_LISTS QUARN_ICON_NAMES QUARN_ICON_THEME_DIRS)
    install(FILES ${QUARN_ICONS_DIR}/${name}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${theme_dir}/apps
            RENAME app.quarn.launcher.png)
  endforeach()
  install(FILES ${QUARN_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/app.quarn.launcher.metainfo.xml.in
                 ${CMAKE_BINARY_DIR}/packaging/app.quarn.launcher.metainfo.xml @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/app.quarn.launcher.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# The package's own name and words; its dependencies are what dpkg-shlibdeps
# finds the programs linked against. The icon cache and the desktop database
# are brought up to date by dpkg's triggers of those packages.
set(QUARN_PACKAGE_MAINTAINER "The Quarn developers" CACHE STRING
    "The Debian package's maintainer (name <address>)")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarn)
set(CPACK_PACKAGE_VENDOR Quarn)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${QUARN_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Quarn — a fast, beautiful Minecraft launcher")
# The package's long description, below the summary line.
set(CPACK_PACKAGE_DESCRIPTION
    "A desktop launcher for Minecraft: Java Edition: Microsoft sign-in, game
instances of every version and mod loader, mods, resource packs, shader
packs and modpacks from Modrinth, import from other launchers, skins and
capes, a server list, and memories of play with pictures and clips.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Clips play in the window through GStreamer's libav decoders; graphics
# adapters are named from pci.ids; the accounts' key lives in the desktop's
# Secret Service, which GNOME Keyring provides, or KWallet (kwalletd5) or
# KeePassXC with its Secret Service on.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "gstreamer1.0-libav, pci.ids, gnome-keyring | libkf5wallet-bin | keepassxc")
set(CPACK_STRIP_FILES ON)
include(CPack)
