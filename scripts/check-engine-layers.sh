#!/usr/bin/env bash
# Inside the engine, includes point down the layer order only (see README, "Layout").
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../frameworks/TrovikCore"
order=(settings history transfer postprocessing media web downloader direct hls dash page integration queue search guided)
rank() { local i; for i in "${!order[@]}"; do [[ ${order[$i]} == "$1" ]] && { echo "$i"; return; }; done; echo -1; }
status=0
for file in */*.h */*.cpp; do
    from=${file%%/*}
    from_rank=$(rank "$from")
    while read -r to; do
        to_rank=$(rank "$to")
        if (( to_rank > from_rank )) || { (( to_rank == from_rank )) && [[ $to != "$from" ]]; }; then
            echo "$file includes TrovikCore/$to/ (a higher layer)"; status=1
        fi
    done < <(sed -n 's|^#include "TrovikCore/\([a-z]*\)/.*|\1|p' "$file" | sort -u)
done
exit $status
