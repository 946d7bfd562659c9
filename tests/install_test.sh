#!/usr/bin/env bash
# An installed build finds its introduction text and logo beside it, whatever the working
# directory: started from an empty folder it must not report a missing logo.
set -euo pipefail
build_dir=$1
prefix=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$prefix" "$work"' EXIT
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
test -f "$prefix/share/wing-divergence/logo.png"
test -f "$prefix/share/wing-divergence/Divergence_Intro.txt"
cd "$work"
status=0
QT_QPA_PLATFORM=offscreen timeout 3 "$prefix/bin/wing-divergence" >stdout.txt 2>stderr.txt || status=$?
# The program runs until its window is closed: the timeout ending it (124) is the expected outcome.
if [ "$status" -ne 124 ]; then echo "the program ended by itself with status $status"; cat stderr.txt; exit 1; fi
if [ -s stdout.txt ]; then echo "unexpected output:"; cat stdout.txt; exit 1; fi
echo "installed build found its resources"
