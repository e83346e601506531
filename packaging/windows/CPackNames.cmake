# SPDX-License-Identifier: GPL-3.0-or-later
# Names of what CPack makes for Windows, per generator: the installer
# programa-custos-<version>-setup.exe and the portable
# programa-custos-<version>-windows-portatil.zip.
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME "programa-custos-${CPACK_PACKAGE_VERSION}-setup")
elseif(CPACK_GENERATOR STREQUAL "ZIP")
  set(CPACK_PACKAGE_FILE_NAME "programa-custos-${CPACK_PACKAGE_VERSION}-windows-portatil")
endif()
