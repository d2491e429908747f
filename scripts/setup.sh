#!/usr/bin/env bash
# Installs the Debian packages that are missing, and nothing else.
# Usage: scripts/setup.sh [package list…] (scripts/packages.txt by default)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
lists=("$@")
[ ${#lists[@]} -gt 0 ] || lists=("$here/packages.txt")
mapfile -t wanted < <(cat "${lists[@]}" | grep -Ev '^\s*(#|$)' | sed 's/\s*#.*//; s/\s*$//')
missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "setup: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "setup: run as root or install sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
# A new machine may still be running its own apt jobs, and a mirror can drop a request: wait and retry.
apt_opts=(-o DPkg::Lock::Timeout=300 -o Acquire::Retries=3 -o Dpkg::Use-Pty=0)
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
retry() {
  local attempt
  for attempt in 1 2 3; do
    "$@" >"$log" 2>&1 && return 0
    echo "setup: '$*' failed (attempt $attempt of 3)" >&2
    [ "$attempt" -eq 3 ] || sleep $((attempt * 10))
  done
  tail -n 40 "$log" >&2
  return 1
}
retry $sudo apt-get "${apt_opts[@]}" update
retry $sudo apt-get "${apt_opts[@]}" install -y --no-install-recommends "${missing[@]}"
echo "setup: done"
