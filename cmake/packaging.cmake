# Install rules and the packages made from them with CPack (scripts/package):
#   Linux    a Debian package: both programs on the PATH, a desktop entry, the icon in the hicolor
#            theme, the command line's manual page and /etc/zorvek-uploader/zorvek-uploader.json
#            as a conffile made from config/example.json.
#   Windows  an NSIS installer (per-user, Start-menu entry, the configuration beside the
#            program); see docs/windows-build.md. Written for a Windows build machine, untested.
# The package's version is the program's: PROJECT_VERSION plus the build number the update check
# compares, "1.0.0+7" for build 7.

set(ZORVEK_PACKAGE_VERSION "${PROJECT_VERSION}+${ZORVEK_BUILD_NUMBER}")

include(GNUInstallDirs)
install(TARGETS zorvek-uploader zorvek-uploader-cli RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

if(WIN32)
    include("${CMAKE_CURRENT_LIST_DIR}/packaging_windows.cmake")
    return()
endif()

set(zorvek_package_out "${CMAKE_BINARY_DIR}/packaging")
set(zorvek_app_icon "${PROJECT_SOURCE_DIR}/assets/icon/app_icon_128.svg")

# The icon at the sizes desktops look for, rendered from the same SVG as the window's own.
set(zorvek_icon_outputs)
foreach(size IN ITEMS 16 24 32 48 64 128 256 512)
    set(png "${zorvek_package_out}/icons/${size}x${size}/zorvek-uploader.png")
    add_custom_command(
        OUTPUT "${png}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${zorvek_package_out}/icons/${size}x${size}"
        COMMAND "${ZORVEK_RSVG_CONVERT}" --width=${size} --height=${size} --format=png
                "--output=${png}" "${zorvek_app_icon}"
        DEPENDS "${zorvek_app_icon}"
        COMMENT "Rendering the ${size} px application icon"
        VERBATIM)
    list(APPEND zorvek_icon_outputs "${png}")
    install(FILES "${png}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()
install(FILES "${zorvek_app_icon}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
        RENAME zorvek-uploader.svg)

# The manual page comes from the command line's --help; Debian wants it compressed without a
# timestamp.
set(zorvek_man_page "${zorvek_package_out}/zorvek-uploader-cli.1")
add_custom_command(
    OUTPUT "${zorvek_man_page}.gz"
    COMMAND "${CMAKE_COMMAND}" "-DCLI=$<TARGET_FILE:zorvek-uploader-cli>"
            "-DVERSION=${ZORVEK_PACKAGE_VERSION}" "-DOUTPUT=${zorvek_man_page}"
            -P "${CMAKE_CURRENT_LIST_DIR}/man_page.cmake"
    COMMAND gzip -9nf "${zorvek_man_page}"
    DEPENDS zorvek-uploader-cli "${CMAKE_CURRENT_LIST_DIR}/man_page.cmake"
    COMMENT "Making the command line's manual page"
    VERBATIM)
add_custom_command(
    OUTPUT "${zorvek_package_out}/zorvek-uploader.1.gz"
    COMMAND gzip -9nc "${PROJECT_SOURCE_DIR}/packaging/linux/zorvek-uploader.1"
            > "${zorvek_package_out}/zorvek-uploader.1.gz"
    DEPENDS "${PROJECT_SOURCE_DIR}/packaging/linux/zorvek-uploader.1"
    VERBATIM)
install(FILES "${zorvek_man_page}.gz" "${zorvek_package_out}/zorvek-uploader.1.gz"
        DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

configure_file("${PROJECT_SOURCE_DIR}/packaging/linux/changelog"
               "${zorvek_package_out}/changelog" @ONLY)
add_custom_command(
    OUTPUT "${zorvek_package_out}/changelog.gz"
    COMMAND gzip -9nkf "${zorvek_package_out}/changelog"
    DEPENDS "${zorvek_package_out}/changelog"
    VERBATIM)
add_custom_target(zorvek_package_files ALL
    DEPENDS ${zorvek_icon_outputs} "${zorvek_man_page}.gz" "${zorvek_package_out}/zorvek-uploader.1.gz"
            "${zorvek_package_out}/changelog.gz")

install(FILES "${PROJECT_SOURCE_DIR}/packaging/linux/zorvek-uploader.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${PROJECT_SOURCE_DIR}/packaging/linux/copyright" "${zorvek_package_out}/changelog.gz"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/zorvek-uploader")
# Absolute, because the file belongs to the system, not to the installation prefix.
install(FILES "${PROJECT_SOURCE_DIR}/config/example.json"
        DESTINATION /etc/zorvek-uploader RENAME zorvek-uploader.json)
file(WRITE "${zorvek_package_out}/conffiles" "/etc/zorvek-uploader/zorvek-uploader.json\n")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorvek-uploader)
set(CPACK_PACKAGE_VERSION "${ZORVEK_PACKAGE_VERSION}")
set(CPACK_PACKAGE_VENDOR "Zorvek")
set(CPACK_PACKAGE_CONTACT "Zorvek Uploader developers <uploader@zorvek.example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "upload photos into albums of the Zorvek photo service")
set(CPACK_PACKAGE_INSTALL_DIRECTORY zorvek-uploader)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://zorvek.example.com/uploader")
# The summary above is the first line; CPack indents these lines and marks the empty one.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Zorvek Uploader takes photos from the disk into albums of the Zorvek photo
service: choose files, drop files and folders on the window, or name a watch
folder whose new photos upload by themselves. Photos are scaled down to the
album's limit and re-encoded as JPEG before they are sent.

The package holds the window program and the command line
zorvek-uploader-cli, which does the same work without a window.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The QML modules and the platform plugin are loaded at run time, so no shared-library scan
# finds them; neither does it find libsecret, which QtKeychain opens at run time to reach the
# desktop's Secret Service.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-templates, qml6-module-qtquick-layouts, qml6-module-qtquick-window, qml6-module-qtquick-shapes, qml6-module-qtquick-dialogs, qml6-module-qtqml-workerscript, qml6-module-qt-labs-folderlistmodel, qt6-qpa-plugins, libsecret-1-0")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${zorvek_package_out}/conffiles")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
