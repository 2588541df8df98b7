# What `cmake --install` puts where, and the Debian package cpack makes of it.
#
# The programs that load the browser module find it beside themselves, and SkinStudio finds its
# launcher template there too, so all three live in one private folder; bin/ has kelp and a
# link to skinstudio.

set(KELP_PRIVATE_DIR lib/kelp)

install(TARGETS kelp RUNTIME DESTINATION bin)
if(NOT KELP_FORMAT_ONLY)
    install(TARGETS skinstudio login RUNTIME DESTINATION ${KELP_PRIVATE_DIR})
    install(TARGETS kelp_webview LIBRARY DESTINATION ${KELP_PRIVATE_DIR})
    install(CODE "
        file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
        file(CREATE_LINK ../${KELP_PRIVATE_DIR}/skinstudio
             \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/skinstudio\" SYMBOLIC)")
    install(FILES packaging/skinstudio.desktop DESTINATION share/applications)
    install(FILES packaging/skinstudio.svg DESTINATION share/icons/hicolor/scalable/apps)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelp)
set(CPACK_PACKAGE_VENDOR "Kelp")
set(CPACK_PACKAGE_CONTACT "Kelp developers <kelp@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# loaded at run time, so the library scan cannot see them: curl for every download, Qt's
# platform plugins for any window, the browser engine's helper process for the news page, Qt's
# Chinese texts for its dialogs and buttons
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libcurl4, qt6-qpa-plugins, libqt6webenginecore6-bin, qt6-translations-l10n")
# Login reads RAR archives through this library (Debian's non-free part): without it every
# archive update fails, so it comes along unless the player leaves recommendations out
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libunrar5")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "wine")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Branded launchers for privately hosted game servers\n SkinStudio designs launcher skins and generates launchers; kelp builds and\n inspects launchers, server lists and resource packages from scripts.")
include(CPack)
