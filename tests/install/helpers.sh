# Shared by the install and package tests (sourced): a scratch folder,
# failure reporting, polling, a private Xvfb and the player's windows on it.
# The caller sets `player` to the player's pid once it has started one, and
# may add to the cleanup by defining `more_cleanup`.

work=$(mktemp -d)
xvfb=
player=
more_cleanup() { :; }
cleanup() {
    # Reaped before anything else goes: a player still being torn down (a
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
