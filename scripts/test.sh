#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest (GUI tests run offscreen).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
cd build
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
