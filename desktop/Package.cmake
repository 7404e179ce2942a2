# The Debian package, zelvora-player_<version>_<arch>.deb, made by CPack
# (`make deb`, or `cpack` in the build folder) from what `cmake --install`
# puts under /usr: the program folder, the launcher, the menu entry and the
# icons, the manual page and the metainfo, plus the copyright file and the
# changelog that Debian asks of every package.

set(ZELVORA_PACKAGE_MAINTAINER
  "ZelvoraPlayer maintainers <maintainers@users.noreply.c-seed-cc790cf4.example>"
  CACHE STRING "The Debian package's Maintainer field")

# Installed only into the package: a user's own install has no use for them.
# (The manual page and the metainfo come with every install: see
# CMakeLists.txt.)
set(docdir ${CMAKE_INSTALL_DATADIR}/doc/zelvora-player)
set(changelog ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog)
string(TIMESTAMP ZELVORA_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(debian/changelog.in ${changelog} @ONLY)
zelvora_gzip(${changelog})
add_custom_target(package_docs ALL DEPENDS ${changelog}.gz)
# The machine-readable copyright file (DEP-5) that Debian asks of a package.
install(FILES debian/copyright ${changelog}.gz DESTINATION ${docdir}
        COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelvora-player)
set(CPACK_PACKAGE_VENDOR ZelvoraPlayer)
set(CPACK_PACKAGE_CONTACT "${ZELVORA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "small skinned media player with a Simplified Chinese interface")
set(CPACK_PACKAGE_DESCRIPTION
  "ZelvoraPlayer (泽沃播放器) is a small desktop media player whose window is a
painted skin. It lives in the tray, plays mp3, wma, wav, mid, rm, avi, wmv and
MPEG .dat files through GStreamer, keeps a playlist and a media folder, and
draws animated line effects. Its whole interface is in Simplified Chinese.")
# Everything goes under /usr, with the final paths in place while installing
# (DESTDIR names the staging folder), so that the launcher and the menu entry
# name /usr/bin/zelvora-player and the program folder is /usr/lib/zelvora-player.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Everything `cmake --install` installs, and then the Debian files.
set(CPACK_INSTALL_CMAKE_PROJECTS
  "${PROJECT_BINARY_DIR};${PROJECT_NAME};ALL;/"
  "${PROJECT_BINARY_DIR};${PROJECT_NAME};debian;/")

set(CPACK_DEBIAN_PACKAGE_NAME zelvora-player)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZELVORA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries the program links, found by dpkg-shlibdeps (dpkg-dev) ...
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# ... and what it loads at run time: GStreamer's decoders for every format it
# opens and its sound and picture outputs, the General MIDI sound font that
# plays .mid files, and the Song face of the Chinese captions.
string(JOIN ", " CPACK_DEBIAN_PACKAGE_DEPENDS
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  gstreamer1.0-plugins-ugly gstreamer1.0-libav
  gstreamer1.0-pulseaudio gstreamer1.0-alsa gstreamer1.0-x
  timgm6mb-soundfont fonts-arphic-uming)

include(CPack)
