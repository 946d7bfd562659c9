#!/usr/bin/env bash
# Installs what is missing, then configures and builds into ./build (Release): the two programs, the
# tests and the benchmarks, so that none of them can rot unnoticed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
generator=()
if command -v ninja >/dev/null 2>&1 && [ ! -f build/CMakeCache.txt ]; then generator=(-G Ninja); fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DWING_BUILD_BENCHMARKS=ON "${generator[@]}" >/dev/null
cmake --build build --parallel "$(nproc)"
