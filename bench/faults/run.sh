#!/usr/bin/env bash
# The fault run: the built application, headless and isolated, downloading from a loopback
# server while the machine fails under it. Each case must end with a clear error or a correct
# file, and leave nothing half-written. Prints one FAULT line per case; never a CI gate.
# Usage: bench/faults/run.sh [build folder]   (root for the full-disk case: it mounts a tmpfs)
set -u
BUILD_DIR=$(cd "${1:-build}" && pwd)
app="$BUILD_DIR/src/trovik"
server=$(find "$BUILD_DIR/bench" -type f -name FaultServer -perm -u+x 2>/dev/null | head -n 1)
[ -x "$app" ] && [ -n "$server" ] || { echo "FAULT setup status=NOT_BUILT (build the application and bench/faults first)"; exit 1; }
work=$(mktemp -d /tmp/trovik-faults-XXXXXX)
media="$work/media"
mkdir -p "$media"
status=0
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null; done
    mountpoint -q "$work/full" 2>/dev/null && umount "$work/full"
    [ -n "${KEEP_FAULT_RUN:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

report() { # case status details…
    echo "FAULT $1 status=$2 ${*:3}"
    [ "$2" = PASSED ] || status=1
}

# --- media the server offers --------------------------------------------------------------
head -c $((64 * 1024 * 1024)) /dev/urandom >"$media/big.mp4"
head -c $((8 * 1024 * 1024)) /dev/urandom >"$media/mid.mp4"
for i in $(seq -w 1 300); do head -c $((48 * 1024)) /dev/urandom >"$media/item-$i.mp4"; done
# VP8 and Vorbis: the conversion to MP4 re-encodes both, which takes long enough to be caught.
ffmpeg -v error -f lavfi -i testsrc=duration=30:size=640x360:rate=30 -f lavfi -i sine=duration=30 \
    -c:v libvpx -deadline realtime -cpu-used 8 -b:v 2M -c:a libvorbis "$media/clip.webm" \
    || { echo "FAULT setup status=FAILED (ffmpeg could not make the sample clip)"; exit 1; }
coproc SERVER { exec "$server" "$media" $((1024 * 1024)); }
pids+=("$SERVER_PID")
read -r port <&"${SERVER[0]}"
base="http://127.0.0.1:$port"

# --- one isolated application per case ----------------------------------------------------
# start_app NAME FOLDER [key=value…]: fresh XDG folders, settings written before launch.
start_app() {
    local name=$1 folder=$2
    shift 2
    home="$work/$name"
    mkdir -p "$home/config/trovik" "$home/data" "$home/cache" "$home/runtime"
    chmod 700 "$home/runtime"
    {
        echo "[General]"
        echo "downloadFolderURL=file://$folder"
        echo "ZRTrovik4FirstLaunch=true"
        echo "postsNotificationWhenDone=false"
        echo "playsSoundWhenDone=false"
        for setting in "$@"; do echo "$setting"; done
    } >>"$home/config/trovik/trovik.conf"
    launch_app
}
launch_app() {
    env XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
        XDG_RUNTIME_DIR="$home/runtime" QT_QPA_PLATFORM=offscreen DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent \
        "$app" >>"$home/app.log" 2>&1 &
    app_pid=$!
    pids+=("$app_pid")
    for _ in $(seq 1 100); do
        [ -S "$home/runtime/trovik-$(id -u).socket" ] && return 0
        sleep 0.1
    done
    return 1
}
# hand_over ARG…: a second start that forwards its arguments to the running one.
hand_over() {
    env XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
        XDG_RUNTIME_DIR="$home/runtime" QT_QPA_PLATFORM=offscreen "$app" "$@" >>"$home/app.log" 2>&1
}
stop_app() {
    kill "$app_pid" 2>/dev/null
    for _ in $(seq 1 50); do kill -0 "$app_pid" 2>/dev/null || return 0; sleep 0.1; done
    kill -9 "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
}
# wait_for SECONDS COMMAND…: polls until the command succeeds.
wait_for() {
    local limit=$(($1 * 10))
    shift
    for _ in $(seq 1 "$limit"); do "$@" && return 0; sleep 0.1; done
    return 1
}
failed_in_log() { grep -q "Download .* failed" "$home/app.log"; }
has_file() { [ -f "$1" ]; }
same_file() { cmp -s "$1" "$2"; }
# Files a case left in a folder that are not whole results: partial files and stray temporaries.
leftovers() { find "$1" -mindepth 1 \( -name '*.part' -o -name '.*' -o -name '*.tmp' \) -printf '%f ' 2>/dev/null; }
error_line() { grep -o "Download .* failed.*" "$home/app.log" | head -n 1 | sed 's/^Download [^ ]* //'; }

# --- full disk: an 8 MiB file system as the download folder, a 64 MiB download -------------
full="$work/full"
mkdir -p "$full"
if mount -t tmpfs -o size=8m tmpfs "$full" 2>/dev/null; then
    start_app full-disk "$full"
    hand_over download "$base/big.mp4"
    if wait_for 60 failed_in_log; then
        sleep 1
        left=$(leftovers "$full")
        if [ -z "$left" ] && ! has_file "$full/big.mp4"; then
            report full-disk PASSED "error=\"$(error_line)\" left=none"
        else
            report full-disk FAILED "error=\"$(error_line)\" left=\"$left$(ls "$full")\""
        fi
    else
        report full-disk FAILED "no error within 60 s; folder: $(ls -la "$full" | tail -n +2 | tr '\n' ';')"
    fi
    stop_app
    umount "$full"
else
    report full-disk SKIPPED "mounting a tmpfs needs root"
fi

# --- the download folder removed mid-download (8 MiB at 1 MiB/s) ---------------------------
gone="$work/gone"
mkdir -p "$gone"
start_app folder-removed "$gone"
hand_over download "$base/slow/mid.mp4"
if wait_for 20 sh -c "ls '$gone' | grep -q part"; then
    sleep 1
    rm -rf "$gone"
    if wait_for 30 failed_in_log; then
        sleep 1
        if [ ! -e "$gone" ] || [ -z "$(ls -A "$gone")" ]; then
            report folder-removed PASSED "error=\"$(error_line)\" left=none"
        else
            report folder-removed FAILED "error=\"$(error_line)\" left=\"$(ls -A "$gone" | tr '\n' ' ')\""
        fi
    else
        report folder-removed FAILED "no error within 30 s; folder: $(ls -A "$gone" 2>/dev/null | tr '\n' ' ')"
    fi
else
    report folder-removed FAILED "the download never started"
fi
stop_app

# --- kill -9 during postprocessing (conversion to MP4), then a normal restart ----------------
converted="$work/converted"
mkdir -p "$converted"
start_app kill-postprocessing "$converted"
hand_over download --postprocessing 2 "$base/clip.webm"
if wait_for 60 pgrep -P "$app_pid" ffmpeg >/dev/null; then
    sleep 2
    ffmpeg_pid=$(pgrep -P "$app_pid" ffmpeg | head -n 1)
    kill -9 "$app_pid"
    wait "$app_pid" 2>/dev/null
    sleep 3
    orphan=$(kill -0 "$ffmpeg_pid" 2>/dev/null && echo "ffmpeg still running" || echo none)
    after_kill=$(ls -A "$converted" | tr '\n' ' ')
    launch_app
    wait_for 120 sh -c "ls '$converted' | grep -qv -e '\\.part\$' -e '\\.webm\$' && ! ls '$converted' | grep -q '\\.part\$'"
    sleep 2
    left=$(leftovers "$converted")
    result=$(ls -A "$converted" | tr '\n' ' ')
    valid=none
    for file in "$converted"/*.mp4 "$converted"/*.webm; do
        [ -f "$file" ] && ffprobe -v error "$file" >/dev/null 2>&1 && valid="$(basename "$file")"
    done
    if [ -z "$left" ] && [ "$orphan" = none ] && [ "$valid" != none ]; then
        report kill-postprocessing PASSED "after-kill=\"$after_kill\" orphan=$orphan after-restart=\"$result\" readable=$valid"
    else
        report kill-postprocessing FAILED "after-kill=\"$after_kill\" orphan=$orphan after-restart=\"$result\" left=\"$left\" readable=$valid"
    fi
    stop_app
else
    report kill-postprocessing FAILED "ffmpeg never started; log: $(tail -n 3 "$home/app.log" | tr '\n' ' ')"
fi

# --- kill -9 during queue saves: 20 kills while 2000 queued downloads are saved -------------
queued="$work/queued"
mkdir -p "$queued"
start_app kill-queue-save "$queued" automaticallyStartsDownloads=false
links=()
for i in $(seq 1 2000); do links+=("$base/item-$(printf %03d $(((i - 1) % 300 + 1))).mp4?n=$i"); done
hand_over download "${links[@]}"
wait_for 60 sh -c "[ -f '$home/data/trovik/queue.json' ] && [ \$(stat -c %s '$home/data/trovik/queue.json') -gt 100000 ]"
stop_app
bad=0
killed_late=0
details=""
for round in $(seq 1 20); do
    # Every kill counts as a crash; the third in a row would ask about resetting the queue first.
    sed -i '/^numberOfConsecutiveCrashes=/d' "$home/config/trovik/trovik.conf"
    launch_app
    # A new link makes the queue save itself again; the kill lands somewhere in or around it.
    # In a process of its own (exec), so that its pid is the application's if it has to start one.
    (exec env XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
        XDG_RUNTIME_DIR="$home/runtime" QT_QPA_PLATFORM=offscreen "$app" download "$base/item-001.mp4?round=$round" >>"$home/app.log" 2>&1) &
    handing=$!
    sleep "0.$((RANDOM % 10))$((RANDOM % 10))"
    kill -9 "$app_pid" 2>/dev/null || killed_late=$((killed_late + 1))
    wait "$app_pid" 2>/dev/null
    # A hand-over that found the instance gone starts one of its own: it goes too.
    kill -9 "$handing" 2>/dev/null
    wait "$handing" 2>/dev/null
    queue="$home/data/trovik/queue.json"
    count=$("$server" --count-queue "$queue")
    # Besides the queue: the history and the marker of a running instance, which the next launch reads.
    stray=$(find "$home/data/trovik" -mindepth 1 ! -name queue.json ! -name 'history.sqlite*' ! -name running -printf '%f ')
    if [ "$count" = damaged ] || [ -n "$stray" ]; then
        bad=$((bad + 1))
        details="$details round $round: queue=$count stray=\"$stray\";"
    fi
done
if [ "$bad" -eq 0 ]; then
    report kill-queue-save PASSED "rounds=20 exited-before-the-kill=$killed_late queue-after-last=$count stray=none"
else
    report kill-queue-save FAILED "rounds=20 bad=$bad$details"
fi

# --- 300 downloads queued at once from one server -----------------------------------------
many="$work/many"
mkdir -p "$many"
start_app three-hundred "$many"
links=()
for i in $(seq -w 1 300); do links+=("$base/item-$i.mp4"); done
started=$(date +%s%N)
hand_over download "${links[@]}"
complete() { [ "$(find "$many" -maxdepth 1 -name 'item-*.mp4' | wc -l)" -eq 300 ] && [ -z "$(leftovers "$many")" ]; }
if wait_for 300 complete; then
    tenths=$((($(date +%s%N) - started) / 100000000))
    wrong=0
    for i in $(seq -w 1 300); do same_file "$many/item-$i.mp4" "$media/item-$i.mp4" || wrong=$((wrong + 1)); done
    errors=$(grep -c "Download .* failed" "$home/app.log")
    if [ "$wrong" -eq 0 ] && [ "$errors" -eq 0 ]; then
        report three-hundred PASSED "files=300 identical=300 errors=0 seconds=$((tenths / 10)).$((tenths % 10))"
    else
        report three-hundred FAILED "files=300 differing=$wrong errors=$errors"
    fi
else
    report three-hundred FAILED "after 300 s: $(find "$many" -maxdepth 1 -name 'item-*.mp4' | wc -l) files, left=\"$(leftovers "$many" | head -c 200)\", errors=$(grep -c "Download .* failed" "$home/app.log")"
fi
stop_app

exit $status
