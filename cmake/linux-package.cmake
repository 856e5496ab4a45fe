# The Linux desktop layout (cmake --install) and the Debian package (cpack -G DEB).
# Included from the top-level CMakeLists.txt on native Linux builds.
include(GNUInstallDirs)

set(TARROWIN_MAINTAINER "Tarrowin maintainers <maintainers@users.noreply.c-seed-4cc7f40f.example>"
    CACHE STRING "Maintainer of the Debian package (name <address>)")
# The company and the identifier (the desktop entry's, icon's and metainfo's name) as
# core/product.h defines them.
file(STRINGS ${CMAKE_SOURCE_DIR}/src/core/product.h product_lines REGEX "^#define TARROWIN_(COMPANY|IDENTIFIER) ")
foreach(line IN LISTS product_lines)
  string(REGEX MATCH "^#define (TARROWIN_[A-Z]+) \"([^\"]*)\"" _ "${line}")
  set(${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
endforeach()
set(app_id ${TARROWIN_IDENTIFIER})
set(pkg ${CMAKE_SOURCE_DIR}/packaging/linux)
set(stage ${CMAKE_BINARY_DIR}/packaging)

# The release date in the changelog's own form.
execute_process(COMMAND date -u -R -d "${TARROWIN_RELEASE_DATE} 12:00" OUTPUT_VARIABLE TARROWIN_RELEASE_DATE_RFC2822
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(${pkg}/${app_id}.metainfo.xml.in ${stage}/${app_id}.metainfo.xml @ONLY)
configure_file(${pkg}/changelog.in ${stage}/changelog @ONLY)

add_custom_command(OUTPUT ${stage}/icons/256x256/apps/${app_id}.png
  COMMAND ${MAKE_ICONS} --theme ${CMAKE_SOURCE_DIR}/icons/tarrowin.svg ${stage}/icons ${app_id}
  DEPENDS ${CMAKE_SOURCE_DIR}/icons/tarrowin.svg make_icons
  COMMENT "Rendering the icon theme's sizes")
# Debian wants the changelog compressed with no name or time stamp inside.
add_custom_command(OUTPUT ${stage}/changelog.gz
  COMMAND gzip -9nf -k ${stage}/changelog
  DEPENDS ${stage}/changelog)
add_custom_target(tarrowin_desktop_files ALL
  DEPENDS ${stage}/icons/256x256/apps/${app_id}.png ${stage}/changelog.gz)

install(TARGETS tarrowin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${pkg}/${app_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${stage}/${app_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/icons/tarrowin.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${app_id}.svg)
install(DIRECTORY ${stage}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${pkg}/copyright ${stage}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarrowin)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarrowin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR ${TARROWIN_COMPANY})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/deb)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # tarrowin_<version>_amd64.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TARROWIN_MAINTAINER}")
# Not "games": Debian keeps games in /usr/games, and this is a companion to one.
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The page is in Chinese: without a CJK font every character is a box.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "always-on-top checklist of collectible points for an online game")
# CPack puts the summary on the first line itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A small frameless window that stays above the game: a checklist of 1,533
collectible points in 7 maps and 31 routes of an online role-playing game.
Clicking a coordinate copies it for pasting into the game; a point is done
once its coordinates were copied in full or its box ticked, and the marks
survive restarts. The interface is in Chinese.
.
Only some coordinates are surveyed in the game; the others are stand-ins.")
include(CPack)
