# Installing 澜舟 where desktops look for it, and the .deb made from that install:
#   cmake --install build --prefix /usr         (or DESTDIR=… for a staging folder)
#   cpack --config build/CPackConfig.cmake -G DEB
include(GNUInstallDirs)

set(LANZHOU_RELEASE_DATE "2026-12-30")
set(LANZHOU_RELEASE_RFC2822 "Wed, 30 Dec 2026 12:00:00 +0800")
set(LANZHOU_APP_ID "io.github.lanzhou.Lanzhou" CACHE STRING
    "The AppStream component id (reverse DNS of the maker's domain)")
set(LANZHOU_PACKAGE_MAINTAINER "澜舟 <lanzhou@users.noreply.github.com>" CACHE STRING
    "The .deb's maintainer: name <e-mail>")

set(_pkg ${PROJECT_SOURCE_DIR}/packaging)
set(_gen ${CMAKE_BINARY_DIR}/packaging)

# The help page says what is true on the system it is built for (where the data is, how the
# program is started and removed): packaging/HelpPage.cmake makes each system's page from the
# one in resources/help. Both are made, so that the tests of either system read both
# (build/packaging/help/<system>/index.html). The build's own system's page, with its pictures,
# also sits in the build folder as installed (build/share/lanzhou/help beside build/bin), so a
# program run from the build finds it the same way; it is what cmake --install installs.
if(WIN32)
  set(LANZHOU_HELP_SYSTEM windows)
else()
  set(LANZHOU_HELP_SYSTEM linux)
endif()
set(_help_src ${PROJECT_SOURCE_DIR}/resources/help)
set(_help_build ${CMAKE_BINARY_DIR}/share/lanzhou/help)
file(GLOB_RECURSE _help_files CONFIGURE_DEPENDS ${_help_src}/*)
set(_help_make ${CMAKE_COMMAND} -DIN=${_help_src}/index.html)
add_custom_command(OUTPUT ${_gen}/help.stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${_help_build} ${_gen}/help
  COMMAND ${_help_make} -DSYSTEM=windows -DOUT=${_gen}/help/windows/index.html
          -P ${_pkg}/HelpPage.cmake
  COMMAND ${_help_make} -DSYSTEM=linux -DOUT=${_gen}/help/linux/index.html
          -P ${_pkg}/HelpPage.cmake
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${_help_src} ${_help_build}
  COMMAND ${CMAKE_COMMAND} -E copy ${_gen}/help/${LANZHOU_HELP_SYSTEM}/index.html ${_help_build}/
  COMMAND ${CMAKE_COMMAND} -E touch ${_gen}/help.stamp
  DEPENDS ${_help_files} ${_pkg}/HelpPage.cmake
  COMMENT "Making the help pages; this system's goes into the build folder")
add_custom_target(lanzhou_help ALL DEPENDS ${_gen}/help.stamp)

# The PNG icons, and the PNG pictures and .ico of a Windows build, are rendered from the SVGs by
# hand and committed (see tools/render_icons.cpp, tools/render_pictures.cpp), so a build needs no
# renderer of its own; tests/about checks they still match the SVGs. The renderers need Qt SVG,
# which a Windows build does not have.
if(NOT WIN32)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Svg)
  add_executable(lanzhou_render_icons EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/tools/render_icons.cpp)
  target_link_libraries(lanzhou_render_icons PRIVATE Qt6::Gui Qt6::Svg)
  add_custom_target(icons
    COMMAND lanzhou_render_icons ${PROJECT_SOURCE_DIR}/resources/icons/lanzhou.svg
            ${PROJECT_SOURCE_DIR}/resources/icons/hicolor
    COMMENT "Rendering resources/icons/hicolor from resources/icons/lanzhou.svg")
  add_executable(lanzhou_render_pictures EXCLUDE_FROM_ALL
                 ${PROJECT_SOURCE_DIR}/tools/render_pictures.cpp)
  target_link_libraries(lanzhou_render_pictures PRIVATE Qt6::Gui Qt6::Svg)
  add_custom_target(windows_pictures
    COMMAND lanzhou_render_pictures ${PROJECT_SOURCE_DIR}/resources
    COMMENT "Rendering resources/windows from the SVG pictures")
endif()

if(WIN32)
  # A Windows copy keeps its help beside the program, and Qt's Chinese translations (the standard
  # buttons and dialogs) in translations/ beside it, where app::InstallChineseTranslations looks
  # first. A .qm file is the same on every system: these are the build machine's, of the same Qt
  # version (Debian's qt6-translations-l10n); qt_zh_CN.qm only names qtbase's and qtmultimedia's.
  set(LANZHOU_QT_TRANSLATIONS "${QT_HOST_PATH}/share/qt6/translations" CACHE PATH
      "Folder of Qt's .qm files (of the host Qt)")
  set(_qm_files "")
  foreach(_catalogue qt qtbase qtmultimedia)
    set(_qm ${LANZHOU_QT_TRANSLATIONS}/${_catalogue}_zh_CN.qm)
    if(NOT EXISTS ${_qm})
      message(FATAL_ERROR "${_qm} is missing (Debian: qt6-translations-l10n)")
    endif()
    list(APPEND _qm_files ${_qm})
  endforeach()
  # Also in the build folder, so the program and the tests run from there find them the same way.
  set(_qm_build ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/translations)
  add_custom_command(OUTPUT ${_gen}/translations.stamp
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_qm_build}
    COMMAND ${CMAKE_COMMAND} -E copy ${_qm_files} ${_qm_build}
    COMMAND ${CMAKE_COMMAND} -E touch ${_gen}/translations.stamp
    DEPENDS ${_qm_files}
    COMMENT "Copying Qt's Chinese translations beside the program")
  add_custom_target(lanzhou_translations ALL DEPENDS ${_gen}/translations.stamp)
  install(FILES ${_qm_files} DESTINATION ${CMAKE_INSTALL_BINDIR}/translations)
  install(DIRECTORY ${_help_build}/ DESTINATION ${CMAKE_INSTALL_BINDIR}/help)
  return()
endif()

install(DIRECTORY ${_help_build}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/lanzhou/help)
install(FILES ${_pkg}/lanzhou.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/lanzhou.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The metainfo names the home page only when the build has one.
set(LANZHOU_METAINFO_URLS "")
if(LANZHOU_HOME_PAGE_URL)
  string(REPLACE "&" "&amp;" _url "${LANZHOU_HOME_PAGE_URL}")
  string(REPLACE "<" "&lt;" _url "${_url}")
  string(REPLACE ">" "&gt;" _url "${_url}")
  set(LANZHOU_METAINFO_URLS "  <url type=\"homepage\">${_url}</url>\n")
endif()
configure_file(${_pkg}/metainfo.xml.in ${_gen}/${LANZHOU_APP_ID}.metainfo.xml @ONLY)
install(FILES ${_gen}/${LANZHOU_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Debian's documentation: the copyright file, and the changelog and manual page compressed as
# Debian wants them (gzip -9n: no name or time in the header, so builds are reproducible).
install(FILES ${_pkg}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
configure_file(${_pkg}/changelog.in ${_gen}/changelog @ONLY)
configure_file(${_pkg}/lanzhou.1 ${_gen}/lanzhou.1 @ONLY)
find_program(GZIP_PROGRAM gzip)
if(GZIP_PROGRAM)
  foreach(_doc changelog lanzhou.1)
    add_custom_command(OUTPUT ${_gen}/${_doc}.gz
      COMMAND ${GZIP_PROGRAM} -9n -c ${_gen}/${_doc} > ${_gen}/${_doc}.gz
      DEPENDS ${_gen}/${_doc})
    list(APPEND _docs_gz ${_gen}/${_doc}.gz)
  endforeach()
  add_custom_target(lanzhou_docs ALL DEPENDS ${_docs_gz})
  install(FILES ${_gen}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${_gen}/lanzhou.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The .deb. Its dependencies are what dpkg-shlibdeps finds the binary linked against, and the
# packages it loads at run time that no link shows: Qt's SVG plugins (every glyph is an SVG), the
# GStreamer plugins behind Qt Multimedia (MP3 ring, WAV chime), the General MIDI soundfont
# FluidSynth plays the built-in tune with, and Qt's Chinese translations of its standard buttons.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "lanzhou")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "澜舟")
# Debian's tools read descriptions as English words; the Chinese text follows the English one.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find and copy online shop product links (网店商品链接查找)")
set(CPACK_PACKAGE_DESCRIPTION [=[澜舟 (lanzhou) keeps a local catalogue of an online marketplace shop's own
products. A few characters of a product's name, or the initials of its pinyin
reading, find it; Enter puts its link (optionally with its name) on the
clipboard, ready to paste into a chat with a buyer. The catalogue is filled by
importing the shop's search pages. The program lives in the tray and comes
up on a global hot key; it also has a desktop clock with the lunar date,
alarms and an hourly chime.

澜舟为网店店主保存一份自己网店的商品目录：输入商品名称中的几个字或拼音首字母即可找到
商品，按回车把商品链接复制到剪贴板。商品目录可以从网店的搜索页面一次导入。程序待在
托盘中，按热键显示或隐藏；另有桌面时钟（农历）、闹钟和整点报时。]=])
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LANZHOU_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# dpkg-shlibdeps adds the shared libraries the program links (Qt, SQLite, ICU, PCRE2,
# FluidSynth, and for workbooks libminizip1 and libxlsxwriter4).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6svg6, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, timgm6mb-soundfont, qt6-translations-l10n")
# Links open in the desktop's browser and mail program through xdg-open; Chinese needs a font.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, fonts-noto-cjk | fonts-wqy-microhei | fonts-wqy-zenhei")
if(LANZHOU_HOME_PAGE_URL)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${LANZHOU_HOME_PAGE_URL}")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
