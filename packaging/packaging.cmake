# Installation the freedesktop way and the Debian package (`make package`).
#
# src/base/app_config.h is the one source of the product name, version, identifier and description:
# they are read from it here, so the desktop entry, the AppStream file, the manual page and the
# package's control fields say what the program itself says.
include(GNUInstallDirs)

file(READ ${CMAKE_CURRENT_SOURCE_DIR}/src/base/app_config.h _glintdeck_config)
foreach(_item ProductName Version Identifier Description)
  # A value may continue on the next line after `=`.
  if(NOT _glintdeck_config MATCHES "k${_item} =[ \n\r]*\"([^\"]*)\"")
    message(FATAL_ERROR "src/base/app_config.h: no k${_item} string")
  endif()
  string(TOUPPER ${_item} _key)
  string(REPLACE "PRODUCTNAME" "PRODUCT_NAME" _key ${_key})
  set(GLINTDECK_${_key} "${CMAKE_MATCH_1}")
endforeach()
if(NOT GLINTDECK_VERSION STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "project() says version ${PROJECT_VERSION}, src/base/app_config.h says ${GLINTDECK_VERSION}")
endif()

set(GLINTDECK_EXECUTABLE oxlen-glintdeck)

# The Debian release the program is built on, by the building machine's /etc/os-release: a package
# depends on that release's library names (Debian 13 renamed Qt's for 64-bit time) and carries the
# extension for that release's GNOME Shell, so it is for that release alone and says so in its
# version (1.0.0~deb13), which also keeps two releases' packages apart in one folder. Each row:
# code name, version suffix, GNOME Shell major version the release ships.
set(_releases "bookworm;deb12;43" "trixie;deb13;48" "forky;deb14;50")
set(GLINTDECK_DEBIAN_CODENAME "")
if(EXISTS /etc/os-release)
  file(STRINGS /etc/os-release _os_codename REGEX "^VERSION_CODENAME=")
  string(REGEX REPLACE "^VERSION_CODENAME=\"?([^\"]*)\"?$" "\\1" GLINTDECK_DEBIAN_CODENAME "${_os_codename}")
endif()
set(_release_suffix "")
set(_release_shell "")
list(LENGTH _releases _count)
math(EXPR _last "${_count} - 1")
foreach(_i RANGE 0 ${_last} 3)
  list(GET _releases ${_i} _name)
  if(_name STREQUAL GLINTDECK_DEBIAN_CODENAME)
    math(EXPR _j "${_i} + 1")
    math(EXPR _k "${_i} + 2")
    list(GET _releases ${_j} _release_suffix)
    list(GET _releases ${_k} _release_shell)
  endif()
endforeach()
set(GLINTDECK_PACKAGE_VERSION ${GLINTDECK_VERSION})
if(_release_suffix)
  set(GLINTDECK_PACKAGE_VERSION "${GLINTDECK_VERSION}~${_release_suffix}")
endif()
# The changelog names the release the package is for (a release of none of the rows: unstable).
set(GLINTDECK_PACKAGE_DISTRIBUTION unstable)
if(_release_suffix)
  set(GLINTDECK_PACKAGE_DISTRIBUTION ${GLINTDECK_DEBIAN_CODENAME})
endif()
# The day this version was released: the AppStream release entry and the package changelog.
set(GLINTDECK_RELEASE_DATE "2026-12-16")
set(GLINTDECK_MAINTAINER "Oxlen Glintdeck maintainers <glintdeck@oxlen.com>"
    CACHE STRING "Maintainer line of the Debian package")

set(_gen ${CMAKE_CURRENT_BINARY_DIR}/packaging)
configure_file(packaging/com.oxlen.glintdeck.desktop.in ${_gen}/${GLINTDECK_IDENTIFIER}.desktop @ONLY)
configure_file(packaging/com.oxlen.glintdeck.metainfo.xml.in ${_gen}/${GLINTDECK_IDENTIFIER}.metainfo.xml @ONLY)
configure_file(packaging/copyright.in ${_gen}/copyright @ONLY)
execute_process(COMMAND date -u -d "${GLINTDECK_RELEASE_DATE}" "+%a, %d %b %Y %H:%M:%S +0000"
                OUTPUT_VARIABLE GLINTDECK_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(packaging/changelog.in ${_gen}/changelog @ONLY)
configure_file(packaging/oxlen-glintdeck.1.in ${_gen}/${GLINTDECK_EXECUTABLE}.1 @ONLY)
# Debian wants both compressed at the highest level and without a time stamp (-n), so packages
# built twice are the same.
foreach(_doc changelog ${GLINTDECK_EXECUTABLE}.1)
  execute_process(COMMAND gzip -9nkf ${_gen}/${_doc} COMMAND_ERROR_IS_FATAL ANY)
endforeach()

install(TARGETS oxlen-glintdeck RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${_gen}/${GLINTDECK_IDENTIFIER}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_gen}/${GLINTDECK_IDENTIFIER}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(_size 32x32 128x128 256x256)
  install(FILES icons/${_size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}/apps
          RENAME ${GLINTDECK_IDENTIFIER}.png)
endforeach()
install(FILES ${_gen}/${GLINTDECK_EXECUTABLE}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_gen}/copyright ${_gen}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${GLINTDECK_EXECUTABLE})

# The GNOME Shell extension of the program's GNOME (Wayland) path, where every user's Shell finds
# it. Its entry file differs between Shell 43–44 and 45+, so it is put together for one version:
# the Shell of the release built on (whether a Shell is installed on the building machine or not),
# else the installed Shell's, else 43. Found again at every configure, so a Shell installed after
# the first one counts; -DGLINTDECK_GNOME_SHELL_MAJOR=N chooses.
if(NOT GLINTDECK_GNOME_SHELL_MAJOR)
  set(_shell_major 43)
  execute_process(COMMAND gnome-shell --version OUTPUT_VARIABLE _shell_version ERROR_QUIET)
  if(_release_shell)
    set(_shell_major ${_release_shell})
  elseif(_shell_version MATCHES "GNOME Shell ([0-9]+)")
    set(_shell_major ${CMAKE_MATCH_1})
  endif()
  set(GLINTDECK_GNOME_SHELL_MAJOR ${_shell_major})
endif()
message(STATUS "Package ${GLINTDECK_EXECUTABLE} ${GLINTDECK_PACKAGE_VERSION}, GNOME Shell extension for Shell ${GLINTDECK_GNOME_SHELL_MAJOR}")
file(GLOB _extension_sources CONFIGURE_DEPENDS gnome-shell-extension/*.js gnome-shell-extension/*.json
     gnome-shell-extension/legacy/*.js gnome-shell-extension/assemble pages/keys.js)
# An edit of any of them puts the folder together again at the next build.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_extension_sources})
set(GLINTDECK_GNOME_EXTENSION_UUID glintdeck@oxlen.com)
set(_extension_dir ${_gen}/${GLINTDECK_GNOME_EXTENSION_UUID})
file(REMOVE_RECURSE ${_extension_dir})
# The package puts the program in /usr (CPack's prefix for Debian packages): the extension answers
# that binary's processes only.
execute_process(COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/gnome-shell-extension/assemble ${_extension_dir}
                        ${GLINTDECK_GNOME_SHELL_MAJOR} /usr/${CMAKE_INSTALL_BINDIR}/${GLINTDECK_EXECUTABLE}
                COMMAND_ERROR_IS_FATAL ANY)
install(DIRECTORY ${_extension_dir} DESTINATION ${CMAKE_INSTALL_DATADIR}/gnome-shell/extensions)

# The Debian package. Depends = what dpkg-shlibdeps finds for the binary's libraries, plus
# fonts-dejavu-core: the pages ask for generic families only, and the key chips draw the command
# sign, the erase sign and the arrows, which DejaVu Sans has and the other fonts fontconfig accepts
# in its place do not all have. What else is loaded without being linked comes with the libraries'
# own Depends: the web engine's helper process (libqt6webenginecore6-bin) and its resources, and
# Qt's xcb platform plugin, which Debian ships in libqt6gui6 itself (qt6-qpa-plugins holds only
# the VNC and touch plugins). The clean-root test installs with recommends off to keep this true.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${GLINTDECK_EXECUTABLE})
set(CPACK_PACKAGE_VERSION ${GLINTDECK_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR "Oxlen")
set(CPACK_PACKAGE_CONTACT "${GLINTDECK_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "presentation overlay for screen recording, teaching and demos")
# Debian's extended description wants lines of at most 80 characters.
set(_description "")
set(_line "${GLINTDECK_PRODUCT_NAME}:")
string(REPLACE " " ";" _words "${GLINTDECK_DESCRIPTION}")
foreach(_word IN LISTS _words)
  string(LENGTH "${_line} ${_word}" _length)
  if(_length GREATER 72)
    string(APPEND _description "${_line}\n")
    set(_line "${_word}")
  else()
    string(APPEND _line " ${_word}")
  endif()
endforeach()
set(CPACK_PACKAGE_DESCRIPTION "${_description}${_line}
F1 toggles a spotlight that dims the screen around the cursor; click pulses
and the keys just pressed are shown over every application; F2 and F3 draw
arrows and freehand paint. The overlay is click-through and always on top.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
