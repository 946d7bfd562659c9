#!/usr/bin/env bash
# What wingdiv costs when handed hostile inputs: the time and the peak resident memory (from
# /usr/bin/time -v) of refusing an endless device, a 100 MB file without a newline and a FIFO with no
# writer as --params, and of reading a wing file just under the 1 MiB bound. Then the price of writing
# a result as a whole (temporary file, fsync, rename) against writing it through standard output.
# Usage: bench/wingdiv_files_bench.sh [path/to/wingdiv]   (default: build/cli/wingdiv)
# The endless device is a node made in a scratch folder, so it needs root; it is skipped otherwise.
set -uo pipefail
wingdiv=$(realpath "${1:-build/cli/wingdiv}")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"

measure() { # label, then the command; prints status, wall time and peak resident set
  local label=$1; shift
  /usr/bin/time -v -o time.txt "$@" >/dev/null 2>err.txt
  local status=$?
  local wall rss
  wall=$(sed -n 's/.*Elapsed (wall clock) time.*: //p' time.txt)
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' time.txt)
  printf '%-44s status %d  %8s  %6d kB resident   %s\n' "$label" "$status" "$wall" "$rss" "$(head -c 90 err.txt)"
}

if [ "$(id -u)" = 0 ] && mknod zero c 1 5 2>/dev/null; then
  measure "--params <endless device>" "$wingdiv" twist --params zero
else
  echo "--params <endless device>: skipped (device nodes need root)"
fi
: > big && truncate -s 100M big
measure "--params <100 MB without newline>" "$wingdiv" twist --params big
mkfifo fifo
measure "--params <FIFO without writer>" timeout 10 "$wingdiv" twist --params fifo
{ printf 'b2 = 5.0\n'; head -c $(( (1 << 20) - 100 )) /dev/urandom | base64 -w 76 | sed 's/^/# /' | head -c $(( (1 << 20) - 100 )); printf '\n'; } > near_limit
measure "--params <1 MiB of comments>" "$wingdiv" twist --params near_limit --V 10

best_ms() { # the best of three runs of the command, in milliseconds
  local best=
  for _ in 1 2 3; do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    local ms=$(( (end - start) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}
through_stdout=$(best_ms sh -c "\"$wingdiv\" sweep --Cmac 0 --alpha_deg 0 > plain.txt")
whole=$(best_ms "$wingdiv" sweep --Cmac 0 --alpha_deg 0 -o whole.txt)
echo "sweep of 1 000 000 steps ($(du -h whole.txt | cut -f1)): ${through_stdout} ms through standard output, ${whole} ms with -o (temporary file, fsync, rename)"
cmp -s plain.txt whole.txt && echo "both files identical"
