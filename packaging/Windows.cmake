# SPDX-License-Identifier: GPL-3.0-or-later
# Windows: the installer and the portable .zip, made by CPack's NSIS and ZIP
# generators from one install rule: the folder packaging/windows/deploy.sh
# gathers and checks (the program, Qt's DLLs and plugins, the mingw-w64
# runtime, libpq with OpenSSL, Qt's Portuguese texts) into deploy/ of the
# build folder, before cpack runs (scripts/build-windows.sh does both).
set(PC_WINDOWS_DEPLOY_DIR ${PROJECT_BINARY_DIR}/deploy)
install(DIRECTORY ${PC_WINDOWS_DEPLOY_DIR}/ DESTINATION .)

set(CPACK_GENERATOR "NSIS;ZIP")
set(CPACK_PACKAGE_NAME "Programa de Custos")
set(CPACK_PACKAGE_VENDOR "Tavrelun")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
# The installer's file and the .zip's name and folder (CPackNames.cmake).
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/windows/CPackNames.cmake)
# Our own installer script (windows/NSIS.template.in): Portuguese pages, a
# 64-bit installer, one Start menu shortcut; CPack fills in the files to
# install and, one by one, the files to uninstall.
list(PREPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_SOURCE_DIR}/windows)
include(CPack)
