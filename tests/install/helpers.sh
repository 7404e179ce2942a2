# Shared by the install and package tests (sourced): a scratch folder,
# failure reporting, polling, a private Xvfb and the player's windows on it.
# The caller sets `player` to the player's pid once it has started one, and
# may add to the cleanup by defining `more_cleanup`. A test ends its player
# itself (see end_player); the cleanup kills only one that a failed check
# left running.

work=$(mktemp -d)
xvfb=
player=
more_cleanup() { :; }
cleanup() {
    # Only a player a failed check left running is still here. It is reaped
    # before anything else goes: a player still being torn down (a
    # sanitized one takes a while) keeps its program folder busy.
    if [ -n "$player" ]; then
        kill -KILL "$player" 2>/dev/null || true
        wait "$player" 2>/dev/null || true
    fi
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null || true
    more_cleanup
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
# Counts a failed check and goes on.
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
# Fails the test at once.
die() {
    echo "FAIL: $*" >&2
    exit 1
}
# Ends the test: 0 when no check failed.
finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "$1"
}

# Polls a command every 100 ms for up to 20 s.
eventually() {
    for _ in $(seq 200); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# Starts Xvfb on a free display, sets DISPLAY, and leaves its pid in `xvfb`.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb=$!
    eventually test -s "$work/display" || die "Xvfb did not start: $(cat "$work/xvfb.log")"
    DISPLAY=:$(cat "$work/display")
    export DISPLAY
}

# Whether the player has ended: gone, or dead and waiting to be reaped.
player_gone() {
    [ ! -e "/proc/$player" ] || grep -q '^[0-9]* (.*) Z' "/proc/$player/stat" 2>/dev/null
}

# Ends the player this shell started (its child, whose exit status `wait`
# reads) as a session ends it, and checks that it ends well: on SIGTERM the
# player quits through its event loop, saving what it holds, and returns 0
# from main. It must be gone within 20 s (eventually's bound, generous for a
# player that tears its windows and media down) and exit 0; a status above
# 128 is death by the signal 128 less, SIGTERM's default action included.
end_player() {
    kill -TERM "$player" 2>/dev/null || die "the player was not there to end"
    if ! eventually player_gone; then
        fail "the player did not end within 20 s of SIGTERM: $(cat "$work/player.log")"
        return
    fi
    local status=0
    wait "$player" || status=$?
    player=
    if [ "$status" -gt 128 ]; then
        fail "the player died of signal $((status - 128)) on SIGTERM, not exit 0: $(cat "$work/player.log")"
    elif [ "$status" -ne 0 ]; then
        fail "the player ended on SIGTERM with exit status $status, not 0: $(cat "$work/player.log")"
    fi
}

# A viewable top-level window of the player's with `title`; prints its id.
window_of_player() {
    local id
    for id in $(xwininfo -root -children 2>/dev/null | awk -v t="\"$1\":" '$2 == t { print $1 }'); do
        xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -q "= $player\$" &&
            xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' &&
            echo "$id" && return 0
    done
    return 1
}

# The middle of the main window's "播放列表" hot-spot, in the window.
playlist_hot_spot=(37 134)
