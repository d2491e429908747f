#!/bin/sh
# Runs every benchmark against a build folder and prints their BENCH lines; never a pass/fail gate.
set -u
BUILD_DIR=${1:-build}
# Binaries are built by `make bench`; BENCH lines read key=value, status MET, MISSED or FAILED.
status=0
for bench in TransferBenchmark QueueLinksBenchmark QueueViewBenchmark HistoryViewBenchmark StreamBenchmark LinksInTextBenchmark AppBenchmark; do
    binary=$(find "$BUILD_DIR/bench" -type f -name "$bench" -perm -u+x 2>/dev/null | head -n 1)
    if [ -z "$binary" ]; then
        echo "BENCH $bench status=NOT_BUILT"
        status=1
        continue
    fi
    QT_QPA_PLATFORM=offscreen "$binary" || status=1
done
exit $status
