#!/usr/bin/env bash
# Builds the Debian package from the build folder with CPack, into a scratch
# folder, and checks it as Debian's tools see it: its files, its control
# fields and lintian's verdict. Then unpacks it into a scratch root and runs
# the player from there with its program folder read-only, as a system-wide
# install is to its users: the playlist saved on the playlist window's "+"
# must land in the user's data folder.
#
# Usage: test_package.sh BUILD_DIR VERSION
set -euo pipefail

build=$1
version=$2

# Root writes into any folder whatever its mode, but not into a read-only
# mount: as root, the whole test runs in a mount namespace of its own, where
# the program folder is bound read-only and the mount goes with the test.
# Where no namespace may be made (a container without the right), the player
# runs as the user nobody instead, to whom the folder's mode applies.
if [ "$(id -u)" -eq 0 ] && [ -z "${ZELVORA_PACKAGE_TEST_NS:-}" ] &&
    unshare --mount --propagation private true 2>/dev/null; then
    ZELVORA_PACKAGE_TEST_NS=1 exec unshare --mount --propagation private -- "$0" "$@"
fi

. "$(dirname "$0")/helpers.sh"
more_cleanup() {
    # Detached at once even if something still holds it, so that the scratch
    # folder under it can go.
    mountpoint -q "$work/root/usr/lib/zelvora-player" 2>/dev/null &&
        umount --lazy "$work/root/usr/lib/zelvora-player" || true
    chmod -R u+w "$work" 2>/dev/null || true
}

# --- Built ---------------------------------------------------------------------

cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
    die "cpack failed: $(cat "$work/cpack.log")"
deb=$work/package/zelvora-player_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || die "no $deb; cpack made: $(ls "$work/package")"

# --- Its files -------------------------------------------------------------------

# "mode path" per line, and "path -> target" for links.
listing=$(dpkg-deb -c "$deb" | awk '{ $2 = $3 = $4 = $5 = ""; print }' |
    sed -E 's/ +/ /g; s/ \.\// \//')
has() {
    grep -qxF -- "$1" <<<"$listing" || fail "the package lacks '$1'"
}
has "-rwxr-xr-x /usr/lib/zelvora-player/zelvora-player"
has "-rw-r--r-- /usr/lib/zelvora-player/zelvora-demo.mid"
has "lrwxrwxrwx /usr/bin/zelvora-player -> ../lib/zelvora-player/zelvora-player"
has "-rw-r--r-- /usr/share/applications/zelvora-player.desktop"
for size in 16 32 64; do
    has "-rw-r--r-- /usr/share/icons/hicolor/${size}x${size}/apps/zelvora-player.png"
done
has "-rw-r--r-- /usr/share/doc/zelvora-player/copyright"
has "-rw-r--r-- /usr/share/doc/zelvora-player/changelog.gz"
has "-rw-r--r-- /usr/share/man/man1/zelvora-player.1.gz"
has "-rw-r--r-- /usr/share/metainfo/zelvora-player.metainfo.xml"
outside=$(awk '{ print $2 }' <<<"$listing" | grep -v '^/usr/' || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"
no_data=$(grep -E '/(myplayer\.zv|FilePath\.path)$' <<<"$listing" || true)
[ -z "$no_data" ] || fail "the package carries a data file: $no_data"

# --- Its control fields ----------------------------------------------------------

field() { dpkg-deb -f "$deb" "$1"; }
expect_field() {
    [ "$(field "$1")" = "$2" ] || fail "$1 is '$(field "$1")', expected '$2'"
}
expect_field Package zelvora-player
expect_field Version "$version"
expect_field Architecture "$(dpkg --print-architecture)"
expect_field Section sound
expect_field Priority optional
field Maintainer | grep -qE '^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$' ||
    fail "Maintainer '$(field Maintainer)' is not 'Name <address>'"
[ "$(field Description | wc -l)" -gt 1 ] || fail "the Description has no long text"

# Each dependency as a bare package name, one per line.
depends=$(field Depends | tr ',|' '\n\n' | sed -E 's/^ +//; s/[ (].*//' | sort -u)
depends_on() {
    grep -qxF "$1" <<<"$depends" || fail "Depends lacks $1: $(field Depends)"
}
# Found from the program's libraries by dpkg-shlibdeps...
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libgstreamer1.0-0; do
    depends_on "$package"
done
# ... and what it loads at run time.
for package in gstreamer1.0-plugins-base gstreamer1.0-plugins-good \
    gstreamer1.0-plugins-bad gstreamer1.0-plugins-ugly gstreamer1.0-libav \
    gstreamer1.0-pulseaudio gstreamer1.0-alsa gstreamer1.0-x \
    timgm6mb-soundfont fonts-arphic-uming; do
    depends_on "$package"
done

# --- lintian ---------------------------------------------------------------------

# Errors and warnings fail the test (lintian also reads the manual page with
# man's warnings on); the tags left, of lesser kinds, are shown in its output.
lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 ||
    fail "lintian reports errors or warnings: $(cat "$work/lintian.log")"
echo "lintian said:"
cat "$work/lintian.log"

# --- Run from a read-only program folder --------------------------------------------

root=$work/root
dpkg-deb -x "$deb" "$root"

# The software centres' entry as they will read it, beside the menu entry it
# launches.
metainfo=$root/usr/share/metainfo/zelvora-player.metainfo.xml
appstreamcli validate --pedantic --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
    fail "appstreamcli: $(cat "$work/appstream.log")"
launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo") || true
[ -n "$launchable" ] && [ -f "$root/usr/share/applications/$launchable" ] ||
    fail "the metainfo launches '$launchable', which the package lacks"

programdir=$root/usr/lib/zelvora-player
home=$work/home
data=$work/data
mkdir -p "$work/run" "$home" "$data"
chmod 700 "$work/run"
# The command that runs the player, as this user or as nobody.
as_user=()
if [ -n "${ZELVORA_PACKAGE_TEST_NS:-}" ]; then
    mount --bind "$programdir" "$programdir" &&
        mount -o remount,bind,ro "$programdir" ||
        die "could not mount the program folder read-only"
else
    chmod a-w "$programdir"
    if [ "$(id -u)" -eq 0 ]; then
        as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
        chmod a+rx "$work"
        chown nobody "$work/run" "$home" "$data"
    fi
fi
! "${as_user[@]}" touch "$programdir/probe" 2>/dev/null || die "the program folder is still writable"

# A scratch home and data folder; GStreamer's plugin registry stays in the
# real cache, so that it is not built again (when the player's user may
# read it).
export XDG_CACHE_HOME=${XDG_CACHE_HOME:-$HOME/.cache}
export HOME=$home XDG_DATA_HOME=$data XDG_CONFIG_HOME=$home/.config
export XDG_RUNTIME_DIR=$work/run TMPDIR=$work/run
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/run/no-bus QT_QPA_PLATFORM=xcb
export LC_ALL=C.UTF-8
unset WAYLAND_DISPLAY SESSION_MANAGER LANGUAGE

start_xvfb

# Started through the package's own launcher.
"${as_user[@]}" "$root/usr/bin/zelvora-player" >"$work/player.log" 2>&1 &
player=$!

eventually window_of_player ZelvoraPlayer >/dev/null ||
    die "the player showed no main window: $(cat "$work/player.log")"
main=$(window_of_player ZelvoraPlayer)

# Open the playlist window, then close it with its "+", which saves the
# playlist.
xdotool mousemove --window "$main" "${playlist_hot_spot[@]}" sleep 0.2 click 1
eventually window_of_player "播放列表" >/dev/null || die "the playlist window did not open"
[ ! -e "$data/zelvora-player" ] || fail "the data folder was made before anything was written"
xdotool mousemove --window "$(window_of_player "播放列表")" 180 12 sleep 0.2 click 1

saved() { [ "$(cat "$data/zelvora-player/myplayer.zv" 2>/dev/null)" = $'0\r' ]; }
eventually saved ||
    fail "no playlist in $data/zelvora-player: $(ls -AR "$data" 2>&1); the player said: $(cat "$work/player.log")"
# Until now the player was to keep running: a crash on the way shows here
# as a status other than the 0 of a player that ends on SIGTERM.
end_player

finish "package $(basename "$deb") checked"
