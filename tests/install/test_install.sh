#!/usr/bin/env bash
# Installs the built player the way `make install` does, into a scratch home,
# and checks it as a desktop sees it: a valid menu entry that names the
# launcher, the icons, the file types it claims, the manual page that man
# finds, and a file opened from the desktop (through GIO, as a file manager
# does) starting the installed player with that file, which keeps its data in
# the real program folder although it was started through the launcher link.
#
# Usage: test_install.sh BUILD_DIR
set -euo pipefail

build=$1
. "$(dirname "$0")/helpers.sh"

home=$work/home
prefix=$home/.local
program=$prefix/opt/zelvora-player/zelvora-player
launcher=$prefix/bin/zelvora-player
entry=$prefix/share/applications/zelvora-player.desktop

cmake --install "$build" --prefix "$prefix" >"$work/install.log" ||
    die "cmake --install failed: $(cat "$work/install.log")"

# --- What lies where ------------------------------------------------------

[ -x "$program" ] || fail "no executable at $program"
[ -f "${program%/*}/zelvora-demo.mid" ] || fail "no demo tune beside the executable"
[ "$(readlink -f "$launcher")" = "$program" ] || fail "$launcher does not lead to $program"
for size in 16 32 64; do
    icon=$prefix/share/icons/hicolor/${size}x${size}/apps/zelvora-player.png
    # A PNG's signature, then its width and height, big-endian, at byte 16.
    shape=$(od -An -tu1 -N24 "$icon" 2>/dev/null |
        awk '{ for (i = 1; i <= NF; i++) b[n++] = $i }
             END { printf "%c%c%c %dx%d", b[1], b[2], b[3], b[18] * 256 + b[19], b[22] * 256 + b[23] }')
    [ "$shape" = "PNG ${size}x${size}" ] || fail "no ${size}x${size} icon at $icon (found '$shape')"
done
[ -f "$prefix/share/metainfo/zelvora-player.metainfo.xml" ] || fail "no metainfo under $prefix/share"

# `man zelvora-player` finds the manual page with nothing but the launcher's
# folder on the PATH: man-db looks for share/man beside each bin folder there.
page=$(env -u MANPATH PATH="${launcher%/*}:/usr/bin:/bin" man -w zelvora-player 2>&1) || true
[ "$page" = "$prefix/share/man/man1/zelvora-player.1.gz" ] ||
    fail "man finds '$page', not the installed manual page"

# --- The menu entry ------------------------------------------------------------

validation=$(desktop-file-validate "$entry" 2>&1) && [ -z "$validation" ] ||
    fail "desktop-file-validate: $validation"

key() { sed -n "s/^$1=//p" "$entry"; }
expect_key() {
    [ "$(key "$1")" = "$2" ] || fail "$1 is '$(key "$1")', expected '$2'"
}
expect_key Name "泽沃播放器"
expect_key Exec "$launcher %f"
expect_key Icon zelvora-player
expect_key Terminal false
expect_key Type Application
expect_key Categories "AudioVideo;Audio;Player;"
key Comment | LC_ALL=C.UTF-8 grep -qP '\p{Han}' || fail "Comment '$(key Comment)' is not in Chinese"

# The types Debian's shared-mime-info gives files of each format the player
# opens; MPEG .dat has no name pattern of its own and is known by content.
types=(audio/mpeg audio/x-ms-wma audio/x-wav audio/midi application/vnd.rn-realmedia
    video/x-msvideo video/x-ms-wmv video/mpeg)
claimed=$(key MimeType | tr ';' '\n' | sed '/^$/d' | sort)
[ "$claimed" = "$(printf '%s\n' "${types[@]}" | sort)" ] ||
    fail "MimeType claims '$(key MimeType)'"
# Software centres tell what the program opens from its metainfo.
provided=$(sed -n 's:.*<mediatype>\(.*\)</mediatype>.*:\1:p' \
    "$prefix/share/metainfo/zelvora-player.metainfo.xml" | sort) || true
[ "$provided" = "$claimed" ] || fail "the metainfo provides the types '$provided'"

# --- A staged install --------------------------------------------------------
# Packagers install into DESTDIR: everything must land under it, while the
# entry names the final place.

DESTDIR=$work/stage cmake --install "$build" --prefix /opt/zv >"$work/stage.log" ||
    die "staged install failed: $(cat "$work/stage.log")"
staged=$work/stage/opt/zv
[ -x "$staged/opt/zelvora-player/zelvora-player" ] || fail "no staged executable"
[ "$(readlink -f "$staged/bin/zelvora-player")" = "$staged/opt/zelvora-player/zelvora-player" ] ||
    fail "the staged launcher does not lead to the staged executable"
grep -qx 'Exec=/opt/zv/bin/zelvora-player %f' "$staged/share/applications/zelvora-player.desktop" ||
    fail "staged entry: $(grep ^Exec= "$staged/share/applications/zelvora-player.desktop")"

# --- Opening a file from the desktop -------------------------------------------
# Only the scratch home's entries and the system's MIME database are seen;
# no session bus is reached, and the player's single-instance lock lives in a
# runtime folder of this test's own.

mkdir -p "$work/run" "$work/media" "$home/.config"
chmod 700 "$work/run"
export HOME=$home XDG_DATA_HOME=$prefix/share XDG_CONFIG_HOME=$home/.config
export XDG_DATA_DIRS=/usr/share XDG_RUNTIME_DIR=$work/run TMPDIR=$work/run
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/run/no-bus QT_QPA_PLATFORM=xcb
# GIO's messages in English, and file names in UTF-8.
export LC_ALL=C.UTF-8
unset WAYLAND_DISPLAY SESSION_MANAGER LANGUAGE

for type in "${types[@]}"; do
    gio mime "$type" 2>/dev/null | sed -n '/^Registered applications:/,/^Recommended/p' |
        grep -q 'zelvora-player.desktop' || fail "GIO does not offer the player for $type"
done

start_xvfb

# The player reads its playlist from its program folder when the playlist
# window opens, and writes it back (with CR LF line ends) when it is told to
# end. A file with bare LF ends there shows both happening in that folder.
printf '2\n/m/a.mp3\n/m/b.mp3\n' >"${program%/*}/myplayer.zv"

media="$work/media/我的 曲子.mid"
cp "$build/demo/zelvora-demo.mid" "$media"
gio mime audio/midi zelvora-player.desktop >/dev/null
gio open "$media" 2>"$work/gio.log" || die "gio open failed: $(cat "$work/gio.log")"

# Any program of the scratch home counts, so that one started from the wrong
# place is reported, and ended, too.
find_player() {
    local p
    for p in /proc/[0-9]*; do
        case $(readlink "$p/exe" 2>/dev/null) in "$work"/*)
            player=${p#/proc/}
            return 0
        esac
    done
    return 1
}
eventually find_player || die "no player started; gio said: $(cat "$work/gio.log")"
[ "$(readlink "/proc/$player/exe")" = "$program" ] ||
    die "the player runs $(readlink "/proc/$player/exe"), not $program"

mapfile -d '' args <"/proc/$player/cmdline"
[ "${#args[@]}" -eq 2 ] && [ "${args[1]}" = "$media" ] ||
    fail "the player got the arguments: ${args[*]}"
tr '\0' '\n' <"/proc/$player/environ" | grep -qx "GIO_LAUNCHED_DESKTOP_FILE=$entry" ||
    fail "the player was not started from $entry"

eventually window_of_player ZelvoraPlayer >/dev/null || die "the player showed no main window"
main=$(window_of_player ZelvoraPlayer)

# Open the playlist window.
xdotool mousemove --window "$main" "${playlist_hot_spot[@]}" sleep 0.2 click 1
eventually window_of_player "播放列表" >/dev/null || fail "the playlist window did not open"

# GIO started the player, so its exit status goes to whoever reaps it, not
# to this script (end_player reads it where the test starts the player):
# here the playlist written back below tells that it quit normally.
kill -TERM "$player"
if eventually player_gone; then player=; else fail "the player did not end when told to"; fi

[ "$(cat "${program%/*}/myplayer.zv" 2>/dev/null)" = $'2\r\n/m/a.mp3\r\n/m/b.mp3\r' ] ||
    fail "the playlist in the program folder was not read and saved there: $(od -c "${program%/*}/myplayer.zv" | head)"
[ ! -e "${launcher%/*}/myplayer.zv" ] || fail "the player wrote its playlist beside the launcher"

finish "installed player checked"
