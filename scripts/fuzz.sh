#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in their own build folder and runs each for a set time
# on a corpus seeded from the project's fixtures. Prints one FUZZ line per target; a target that
# crashed, hung or drew a sanitizer report leaves its input under <build>/fuzz-artifacts/.
# Usage: scripts/fuzz.sh [seconds per target] [target…]
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$here/build-fuzz}"
seconds="${1:-60}"
shift || true
jobs="${JOBS:-$(nproc)}"

if [ ! -f "$build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTROVIK_FUZZ=ON || exit 1
fi
cmake --build "$build" -j "$jobs" || exit 1

mapfile -t targets < <(if [ $# -gt 0 ]; then printf '%s\n' "$@"; else
    find "$build/fuzz" -maxdepth 1 -name '*Fuzzer' -type f -perm -u+x -printf '%f\n' | sort; fi)
status=0
for target in "${targets[@]}"; do
    binary="$build/fuzz/$target"
    corpus="$build/fuzz-corpus/$target"
    artifacts="$build/fuzz-artifacts/$target"
    log="$build/fuzz-logs/$target.log"
    mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
    [ -x "$binary" ] || { echo "FUZZ $target status=NOT_BUILT"; status=1; continue; }
    while IFS= read -r seed; do
        [ -n "$seed" ] && cp -f "$seed" "$corpus/seed-$(basename "$seed")"
    done < "$build/fuzz/$target.seeds"
    # Each input gets 10 s and 2 GiB; the logs the code writes to stderr are dropped (-close_fd_mask=2),
    # the fuzzer's and the sanitizers' own reports are kept in the log.
    "$binary" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -close_fd_mask=2 -print_final_stats=1 -artifact_prefix="$artifacts/" >"$log" 2>&1
    result=$?
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -n 1)
    # Slow units (over 10 s) are kept for a look but are no finding; crashes, hangs, leaks and
    # memory exhaustion are.
    found=$(find "$artifacts" -type f ! -name 'slow-unit-*' | wc -l)
    if [ "$result" -eq 0 ] && [ "$found" -eq 0 ]; then
        echo "FUZZ $target status=CLEAN seconds=$seconds runs=${runs:-0} corpus=$(find "$corpus" -type f | wc -l) slow=$(find "$artifacts" -type f -name 'slow-unit-*' | wc -l)"
    else
        echo "FUZZ $target status=FOUND seconds=$seconds runs=${runs:-0} artifacts=$artifacts log=$log"
        status=1
    fi
done
exit $status
