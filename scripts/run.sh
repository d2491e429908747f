#!/usr/bin/env bash
# Starts the application, or says in one line why it cannot.
set -euo pipefail
binary="$1"; shift || true
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "trovik: no display found; set DISPLAY or WAYLAND_DISPLAY, or run headless with QT_QPA_PLATFORM=offscreen make run" >&2
  exit 1
fi
exec "$binary" "$@"
