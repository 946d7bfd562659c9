#!/usr/bin/env bash
# Installs what is missing, builds, installs the program with its introduction text and logo into
# ./build/install, and starts it in the current working directory (where CSV exports are written).
set -euo pipefail
here=$(pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
# Only what running needs: the two programs and the compressed manual pages they install with.
bash "$root/scripts/build.sh" wing-divergence wingdiv compressed_docs
cmake --install "$root/build" --prefix "$root/build/install" >/dev/null
cd "$here"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting the program on a virtual X display (xvfb-run)." >&2
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$root/build/install/bin/wing-divergence"
fi
exec "$root/build/install/bin/wing-divergence"
