# The Windows installer: NSIS through CPack, per user, with a Start-menu entry and the
# configuration file beside the program (where the program looks after --config and
# ZORVEK_CONFIG). Included by packaging.cmake on Windows. It has not been run: no Windows build
# machine is at hand; docs/windows-build.md has the commands a Windows build machine runs.

# Qt's own libraries, plugins and QML modules go beside the program, collected by windeployqt.
find_program(ZORVEK_WINDEPLOYQT windeployqt HINTS "${Qt6_DIR}/../../../bin")
if(ZORVEK_WINDEPLOYQT)
    install(CODE "
        execute_process(
            COMMAND \"${ZORVEK_WINDEPLOYQT}\" --release --no-translations --compiler-runtime
                    --qmldir \"${PROJECT_SOURCE_DIR}/src\"
                    --dir \"\${CMAKE_INSTALL_PREFIX}/bin\"
                    \"\${CMAKE_INSTALL_PREFIX}/bin/zorvek-uploader.exe\"
            COMMAND_ERROR_IS_FATAL ANY)")
else()
    message(WARNING "windeployqt was not found: the installer would miss Qt's libraries")
endif()

# The installation's settings; the installer never overwrites a copy the user has edited.
install(FILES "${PROJECT_SOURCE_DIR}/config/example.json" DESTINATION bin
        RENAME zorvek-uploader.json)

set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_NAME "Zorvek Uploader")
set(CPACK_PACKAGE_VENDOR "Zorvek")
set(CPACK_PACKAGE_VERSION "${ZORVEK_PACKAGE_VERSION}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Zorvek Uploader")
set(CPACK_PACKAGE_EXECUTABLES "zorvek-uploader" "Zorvek Uploader")
set(CPACK_NSIS_DISPLAY_NAME "Zorvek Uploader")
set(CPACK_NSIS_PACKAGE_NAME "Zorvek Uploader")
set(CPACK_NSIS_MUI_ICON "${PROJECT_SOURCE_DIR}/packaging/windows/zorvek-uploader.ico")
set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\\\zorvek-uploader.exe")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# Per user: into %LOCALAPPDATA%\Programs, no administrator rights asked.
set(CPACK_NSIS_INSTALL_ROOT "$LOCALAPPDATA\\\\Programs")
set(CPACK_NSIS_DEFINES "RequestExecutionLevel user")
set(CPACK_NSIS_CREATE_ICONS_EXTRA
    "CreateShortCut '$SMPROGRAMS\\\\$STARTMENU_FOLDER\\\\Zorvek Uploader.lnk' '$INSTDIR\\\\bin\\\\zorvek-uploader.exe'")
set(CPACK_NSIS_DELETE_ICONS_EXTRA "Delete '$SMPROGRAMS\\\\$START_MENU\\\\Zorvek Uploader.lnk'")
# Code signing: the programs are signed before they are packed and the installer after it, with
# the certificate whose publisher name is the configuration's "installer_publisher" (the update
# check verifies downloaded installers against it). ZORVEK_SIGNTOOL_ARGS holds the certificate
# selection of the build machine, e.g. "/n <publisher> /fd sha256 /tr <timestamp URL> /td sha256".
set(ZORVEK_SIGNTOOL_ARGS "" CACHE STRING "signtool arguments that select the signing certificate")
if(ZORVEK_SIGNTOOL_ARGS)
    find_program(ZORVEK_SIGNTOOL signtool REQUIRED)
    separate_arguments(zorvek_sign_args WINDOWS_COMMAND "${ZORVEK_SIGNTOOL_ARGS}")
    install(CODE "
        execute_process(
            COMMAND \"${ZORVEK_SIGNTOOL}\" sign ${zorvek_sign_args}
                    \"\${CMAKE_INSTALL_PREFIX}/bin/zorvek-uploader.exe\"
                    \"\${CMAKE_INSTALL_PREFIX}/bin/zorvek-uploader-cli.exe\"
            COMMAND_ERROR_IS_FATAL ANY)")
endif()
include(CPack)
