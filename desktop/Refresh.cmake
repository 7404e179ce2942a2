# Tells the desktop that menu entries or icons changed: rebuilds the MIME
# cache of an applications folder and the icon cache of a theme folder, with
# whichever of Debian's tools are there. A missing tool or a failing one only
# means the desktop notices a little later, so neither stops the caller.
function(zelvora_refresh_desktop applications icons)
  find_program(update_desktop_database update-desktop-database)
  if(update_desktop_database AND IS_DIRECTORY "${applications}")
    execute_process(COMMAND "${update_desktop_database}" -q "${applications}")
  endif()
  find_program(update_icon_cache gtk-update-icon-cache)
  if(update_icon_cache AND IS_DIRECTORY "${icons}")
    # A user's own theme folder has no index.theme of its own.
    execute_process(COMMAND "${update_icon_cache}" -q -f -t "${icons}")
  endif()
endfunction()
