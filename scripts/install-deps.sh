#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and running the program need, plus any
# package named on the command line (scripts/package.sh adds its own tools this way). Packages
# already present are skipped, so a second run does not touch the network.
set -euo pipefail

packages=(
  # Build: compiler, CMake and the libraries the two programs link.
  build-essential cmake pkg-config ninja-build
  qt6-base-dev qt6-svg-dev libgl-dev
  libqcustomplot-dev
  libfmt-dev libeigen3-dev
  libvips-dev
  libcli11-dev
  nlohmann-json3-dev
  # The Python module: pybind11 builds it, numpy is its array type, pytest tests it.
  pybind11-dev python3-dev python3-numpy python3-pytest
  # Tests and benchmarks.
  libgtest-dev libbenchmark-dev
  desktop-file-utils appstream man-db
  poppler-utils # pdftotext: the saved PDF's text is searchable
  # Running without a display (run.sh, GUI screenshots) and drawing the logo.
  xvfb xauth imagemagick
  # Fonts the windows are drawn with, so that they look the same on every machine.
  fonts-liberation fonts-dejavu fonts-dejavu-core
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
