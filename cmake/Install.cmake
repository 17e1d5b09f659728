# What `cmake --install` lays out, and the Debian package that CPack makes of it (scripts/package):
# the client and its tunnel service side by side in libexec (the client starts the service it
# finds beside itself), the command on the PATH, the desktop entry, the icons in the hicolor
# theme, the AppStream metainfo, the manual page and the package's documents; and full-device
# mode's root helper beside them with its systemd units, polkit action and maintainer scripts.
include(GNUInstallDirs)
# Installing (and packing) takes what was built; it does not build every test and tool first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(TARNWICK_APP_ID com.tarnwick.vpn)
set(_linux ${CMAKE_SOURCE_DIR}/packaging/linux)
set(_programs_dir ${CMAKE_INSTALL_LIBEXECDIR}/tarnwick-vpn)
set(_staged ${CMAKE_BINARY_DIR}/install-staged)

install(TARGETS tarnwick-vpn tarnwick-tunneld tarnwick-netd RUNTIME DESTINATION ${_programs_dir})
# Debian 12 keeps packaged units in /lib/systemd/system; the socket starts netd on demand.
install(FILES ${_linux}/tarnwick-netd.socket ${_linux}/tarnwick-netd.service DESTINATION /lib/systemd/system)
install(FILES ${_linux}/${TARNWICK_APP_ID}.full-device.policy DESTINATION ${CMAKE_INSTALL_DATADIR}/polkit-1/actions)
file(MAKE_DIRECTORY ${_staged})
file(CREATE_LINK ../${CMAKE_INSTALL_LIBEXECDIR}/tarnwick-vpn/tarnwick-vpn ${_staged}/tarnwick-vpn SYMBOLIC)
install(FILES ${_staged}/tarnwick-vpn DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${_linux}/${TARNWICK_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_linux}/${TARNWICK_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon: the SVG as it is, and PNGs of the usual sizes drawn from it.
set(_icon_svg ${CMAKE_SOURCE_DIR}/src/ui/desktop/icons/${TARNWICK_APP_ID}.svg)
install(FILES ${_icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
set(_icon_pngs)
foreach(size 16 22 24 32 48 64 128 256 512)
    set(_png ${_staged}/icons/${size}x${size}/${TARNWICK_APP_ID}.png)
    add_custom_command(OUTPUT ${_png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${_staged}/icons/${size}x${size}
        COMMAND rsvg-convert --width ${size} --height ${size} --output ${_png} ${_icon_svg}
        DEPENDS ${_icon_svg} VERBATIM)
    list(APPEND _icon_pngs ${_png})
    install(FILES ${_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Debian wants the manual page and the changelog compressed, reproducibly (no name, no time).
set(_manual ${_staged}/tarnwick-vpn.1.gz)
set(_changelog ${_staged}/changelog.gz)
add_custom_command(OUTPUT ${_manual}
    COMMAND sh -c "gzip -9n < \"$0\" > \"$1\"" ${_linux}/tarnwick-vpn.1 ${_manual}
    DEPENDS ${_linux}/tarnwick-vpn.1 VERBATIM)
add_custom_command(OUTPUT ${_changelog}
    COMMAND sh -c "gzip -9n < \"$0\" > \"$1\"" ${_linux}/changelog ${_changelog}
    DEPENDS ${_linux}/changelog VERBATIM)
add_custom_target(tarnwick_install_files ALL DEPENDS ${_icon_pngs} ${_manual} ${_changelog})
install(FILES ${_manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_linux}/copyright ${_changelog} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarnwick-vpn)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnwick-vpn)
set(CPACK_PACKAGE_VENDOR Tarnwick)
set(CPACK_PACKAGE_CONTACT "Tarnwick <support@tarnwickvpn.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client of the Tarnwick VPN service")
set(CPACK_PACKAGE_DESCRIPTION "Pick a server location, or FAST for the best server of the moment, and
press one big button to carry your traffic through a secure tunnel. The client
shows the tunnel's state, the time left on the subscription and the account's
devices, lives in the tray, notifies when the tunnel comes up or drops, and can
start at login.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://tarnwickvpn.com/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: the QML modules, the SVG icon engine,
# the Secret Service library of the keychain, the ping tool of the latency probes, and the ip
# tool that tarnwick-netd runs.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qml6-module-qtquick, qml6-module-qtquick-window, qml6-module-qtquick-controls, \
qml6-module-qtquick-templates, qml6-module-qtquick-layouts, qml6-module-qtqml-workerscript, \
qml6-module-qt-labs-lottieqt, qml6-module-qtquick-shapes, qml6-module-qt5compat-graphicaleffects, \
qml6-module-qtqml-models, qml6-module-qtqml, libqt6svg6, libsecret-1-0, iputils-ping, iproute2")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${_linux}/debian/postinst ${_linux}/debian/prerm ${_linux}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# polkit answers tarnwick-netd; without it full-device mode is refused and the rest works.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring, fonts-noto-color-emoji, polkitd")
include(CPack)
