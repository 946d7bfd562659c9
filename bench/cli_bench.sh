#!/usr/bin/env bash
# Times wingdiv on its two large jobs: a zero-load sweep that runs all 1 000 000 steps into a file, and
# a study of 1 000 000 points (1000 × 1000) of the two-term divergence speed. Prints the best of three.
# Usage: bench/cli_bench.sh [path/to/wingdiv]   (default: build/cli/wingdiv)
set -euo pipefail
wingdiv=${1:-build/cli/wingdiv}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

best_of_three() {
  local best=
  for _ in 1 2 3; do
    local start end ms
    start=$(date +%s%N)
    "$@" || [ $? -eq 1 ] # a sweep without a sign change exits 1 by design
    end=$(date +%s%N)
    ms=$(( (end - start) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}

sweep_ms=$(best_of_three "$wingdiv" sweep --Cmac 0 --alpha_deg 0 -o "$out/sweep.txt")
echo "sweep, 1 000 000 steps to a file:     ${sweep_ms} ms  ($(wc -l < "$out/sweep.txt") lines, $(du -h "$out/sweep.txt" | cut -f1))"
study_ms=$(best_of_three "$wingdiv" study --vary ag=4:6:1000 --vary e=0.1:0.4:1000 --model two_term -o "$out/study.csv")
echo "study, 1 000 000 points, two-term V_D: ${study_ms} ms  ($(( $(grep -vc "^#" "$out/study.csv") - 1 )) rows)"
