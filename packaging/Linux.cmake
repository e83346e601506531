# SPDX-License-Identifier: GPL-3.0-or-later
# Linux: installing as a desktop program. The executable, the menu entry,
# the icon in the sizes desktops look for, the software-centre metadata, and
# the Debian package made by CPack. Everything is named after PC_APP_ID.
include(GNUInstallDirs)

set(PC_ICON_SIZES 16 22 24 32 48 64 128 256 512)

install(TARGETS programa-custos RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# ---- desktop entry and metadata, with the id and the version filled in
configure_file(app.desktop.in ${CMAKE_CURRENT_BINARY_DIR}/${PC_APP_ID}.desktop @ONLY)
configure_file(app.metainfo.xml.in ${CMAKE_CURRENT_BINARY_DIR}/${PC_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${PC_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${PC_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# ---- icon: the program's icon as drawn, and PNGs drawn from it at build
# time by the pictures' tool in resources/
set(PC_ICON_SVG ${PC_PROGRAM_ICON_SVG})
set(PC_ICON_DIR ${CMAKE_CURRENT_BINARY_DIR}/hicolor)
set(PC_ICON_PNGS)
foreach(size IN LISTS PC_ICON_SIZES)
  list(APPEND PC_ICON_PNGS ${PC_ICON_DIR}/${size}x${size}/apps/${PC_APP_ID}.png)
endforeach()
add_custom_command(
  OUTPUT ${PC_ICON_PNGS}
  COMMAND ${PC_RENDER_ICONS} --sizes ${PC_ICON_DIR} ${PC_APP_ID} ${PC_ICON_SVG} ${PC_ICON_SIZES}
  DEPENDS ${PC_HOST_TOOL_TARGETS} ${PC_ICON_SVG}
  COMMENT "Drawing the program's icon as PNG"
  VERBATIM)
add_custom_target(app_icons ALL DEPENDS ${PC_ICON_PNGS})

install(FILES ${PC_ICON_SVG}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  RENAME ${PC_APP_ID}.svg)
foreach(size IN LISTS PC_ICON_SIZES)
  install(FILES ${PC_ICON_DIR}/${size}x${size}/apps/${PC_APP_ID}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# ---- Debian's copyright and changelog (dated with the release, gzip -n so
# that rebuilding gives the same bytes)
set(PC_MAINTAINER "Tavrelun <suporte@tavrelun.com.br>")
execute_process(COMMAND date -u -R -d "${PC_RELEASE_DATE} 12:00"
  OUTPUT_VARIABLE PC_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(changelog.in ${CMAKE_CURRENT_BINARY_DIR}/changelog @ONLY)
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
  COMMAND gzip -9nf -k changelog
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog
  WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
  VERBATIM)
add_custom_target(deb_changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
install(FILES copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/programa-custos)

# ---- the Debian package
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME programa-custos)
set(CPACK_PACKAGE_VENDOR "Tavrelun")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${PC_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "custos e preços de venda de joias em ouro, prata e ródio")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The synopsis is the summary above; this is the long text under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "O Programa de Custos calcula o custo de uma joia acabada e o seu preço de
venda em três variantes: ouro, prata e ródio. Guarda fornecedor, referência,
data, cotações, milésimo, mão de obra, peso, preço da peça, valor adicional e
margem de lucro de cada peça num banco de dados SQLite do próprio usuário,
com consulta, ordenação e duas listagens para imprimir.")
# Libraries come from the binary; the listings' fonts and the Portuguese texts
# of Qt's own dialogs are read at run time, so dpkg-shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, fonts-dejavu-core, qt6-translations-l10n")
# Faces fontconfig falls back to for suppliers' names in CJK and for emoji,
# in outlines the saved PDF can embed.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei, fonts-symbola")
include(CPack)
