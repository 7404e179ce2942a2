# Removes what `make install` put in place, as listed in its manifest:
#   cmake -DMANIFEST=<build>/installed-files.txt -P desktop/Uninstall.cmake
# The program folder goes too, unless it still holds the player's playlist or
# media folder file, which are the user's and stay.
include(${CMAKE_CURRENT_LIST_DIR}/Refresh.cmake)

if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: no ${MANIFEST} (written by `make install`)")
endif()
file(STRINGS "${MANIFEST}" files)
foreach(file IN LISTS files)
  if(file MATCHES "/zelvora-player$" AND NOT IS_SYMLINK "${file}")
    get_filename_component(program_folder "${file}" DIRECTORY)
  elseif(file MATCHES "/zelvora-player\\.desktop$")
    get_filename_component(applications "${file}" DIRECTORY)
  elseif(file MATCHES "^(.*)/[0-9]+x[0-9]+/apps/zelvora-player\\.png$")
    set(icons "${CMAKE_MATCH_1}")
  endif()
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
  endif()
endforeach()

if(program_folder AND IS_DIRECTORY "${program_folder}")
  file(GLOB left "${program_folder}/*")
  if(left)
    message(STATUS "Keeping ${program_folder}: it holds your data files")
  else()
    file(REMOVE_RECURSE "${program_folder}")
  endif()
endif()
zelvora_refresh_desktop("${applications}" "${icons}")
