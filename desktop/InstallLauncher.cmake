# Runs inside `cmake --install`, after the program folder and the icons are in
# place (the ZELVORA_* folders come from desktop/CMakeLists.txt).
include(${CMAKE_CURRENT_LIST_DIR}/Refresh.cmake)

foreach(dir PROGRAMDIR BINDIR APPLICATIONSDIR ICONSDIR)
  if(NOT IS_ABSOLUTE "${ZELVORA_${dir}}")
    set(ZELVORA_${dir} "${CMAKE_INSTALL_PREFIX}/${ZELVORA_${dir}}")
  endif()
endforeach()
set(program "${ZELVORA_PROGRAMDIR}/zelvora-player")
set(launcher "${ZELVORA_BINDIR}/zelvora-player")

# The launcher is a symbolic link, so the player's process still runs the real
# executable and finds its program folder (the kernel resolves the link, and
# Qt reads the executable's path from /proc). The link is relative, so a
# staged (DESTDIR) tree works where it is unpacked.
file(RELATIVE_PATH target "${ZELVORA_BINDIR}" "${program}")
message(STATUS "Installing: $ENV{DESTDIR}${launcher} -> ${target}")
file(MAKE_DIRECTORY "$ENV{DESTDIR}${ZELVORA_BINDIR}")
file(CREATE_LINK "${target}" "$ENV{DESTDIR}${launcher}" SYMBOLIC)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "$ENV{DESTDIR}${launcher}")

# The menu entry starts the launcher by its absolute path: a desktop session
# need not have ~/.local/bin on its PATH. A path with characters that the
# Exec key reserves is quoted as the desktop entry format asks, and then
# escaped once more as a string value.
set(exec "${launcher}")
string(REPLACE "%" "%%" exec "${exec}")
if(exec MATCHES "[] \t\n\"'\\><~|&;$*?#()`[]")
  string(REGEX REPLACE "([\"`$\\])" "\\\\\\1" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
string(REPLACE "\\" "\\\\" ZELVORA_EXEC "${exec}")
# Made in a folder of this destination's own: the package and an install
# into another prefix may be made from one build folder at the same time.
string(MD5 destination "$ENV{DESTDIR}${ZELVORA_APPLICATIONSDIR}")
set(entry "${ZELVORA_ENTRY_WORK}/${destination}/zelvora-player.desktop")
configure_file("${ZELVORA_ENTRY_TEMPLATE}" "${entry}" @ONLY)
file(INSTALL DESTINATION "${ZELVORA_APPLICATIONSDIR}" TYPE FILE FILES "${entry}")

# A staged tree is refreshed where it is finally unpacked, not here.
if("$ENV{DESTDIR}" STREQUAL "")
  zelvora_refresh_desktop("${ZELVORA_APPLICATIONSDIR}" "${ZELVORA_ICONSDIR}")
endif()
