#!/usr/bin/env bash
# Installs what is missing, then configures and builds into ./build (Release). With no argument it
# builds everything: the two programs, the tests and the benchmarks, so that none of them can rot
# unnoticed; with target names (scripts/run.sh passes the programs) it builds only those.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
generator=()
if command -v ninja >/dev/null 2>&1 && [ ! -f build/CMakeCache.txt ]; then generator=(-G Ninja); fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DWING_BUILD_BENCHMARKS=ON "${generator[@]}" >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build --parallel "$(nproc)" "${targets[@]}"
