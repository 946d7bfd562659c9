#!/usr/bin/env bash
# Installs the build into a scratch prefix, moves the whole installation elsewhere (as a package
# unpacked under another prefix would be), and checks that every installed file is where the menu
# entry, the icon theme, the AppStream metadata, man and the program itself look for it. Then the
# program's own start-up, run from the installed bin folder by install_probe, must be seen to load
# the introduction text and the logo from the installed resource folder.
#
# usage: install_test.sh BUILD_DIR SOURCE_DIR INSTALL_PROBE VERSION BINDIR DATADIR MANDIR
# (the last three as configured, relative to the installation prefix)
set -euo pipefail
shopt -s nullglob
build_dir=$1 source_dir=$2 probe=$3 version=$4 bindir=$5 datadir=$6 mandir=$7
app_id=org.wingdivergence.WingDivergence

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cmake --install "$build_dir" --prefix "$scratch/staged/usr" >/dev/null
# A path with a blank in it, unlike the one the build was configured with.
mkdir -p "$scratch/moved here"
mv "$scratch/staged/usr" "$scratch/moved here/usr"
prefix="$scratch/moved here/usr"
bin=$prefix/$bindir
share=$prefix/$datadir

# Width and height of a PNG, from its header.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'; }
# The value of a key of the [Desktop Entry] group.
desktop_value() { sed -n "s/^$2=//p" "$1" | head -n 1; }

# The menu entry: it starts a program installed in bin, and names an icon of the hicolor theme.
desktop=$share/applications/$app_id.desktop
if [ ! -f "$desktop" ]; then
  fail "no menu entry $desktop"
else
  exec_program=$(desktop_value "$desktop" Exec | awk '{ print $1 }')
  [ -n "$exec_program" ] && [ -x "$bin/$exec_program" ] || fail "Exec=$exec_program is not an installed program"
  icon=$(desktop_value "$desktop" Icon)
  [ -n "$icon" ] || fail "the menu entry names no icon"
  for size in 48 128 256; do
    png=$share/icons/hicolor/${size}x${size}/apps/$icon.png
    if [ ! -f "$png" ]; then fail "no $png"; continue; fi
    actual=$(png_size "$png")
    [ "$actual" = "${size}x${size}" ] || fail "$png is $actual, its folder says ${size}x${size}"
  done
  [ -f "$share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon $icon.svg"
fi

# The AppStream metadata: it launches that menu entry, shows that icon and provides installed programs.
metainfo=$share/metainfo/$app_id.metainfo.xml
if [ ! -f "$metainfo" ]; then
  fail "no AppStream metadata $metainfo"
else
  launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
  [ -f "$share/applications/$launchable" ] || fail "the metadata launches '$launchable', which is not installed"
  stock_icon=$(sed -n 's:.*<icon type="stock">\(.*\)</icon>.*:\1:p' "$metainfo")
  [ "$stock_icon" = "${icon:-}" ] || fail "the metadata's icon '$stock_icon' is not the menu entry's '${icon:-}'"
  binaries=$(sed -n 's:.*<binary>\(.*\)</binary>.*:\1:p' "$metainfo")
  [ -n "$binaries" ] || fail "the metadata provides no program"
  for b in $binaries; do [ -x "$bin/$b" ] || fail "the metadata provides $b, which is not installed"; done
  grep -q "<release version=\"$version\"" "$metainfo" || fail "the metadata lists no release $version"
fi

# Every installed program has its compressed manual page; nothing else (no test program) is in bin.
for program in "$bin"/*; do
  name=$(basename "$program")
  case "$name" in wing-divergence|wingdiv) ;; *) fail "unexpected file in bin: $name" ;; esac
  page=$prefix/$mandir/man1/$name.1.gz
  if gzip -t "$page" 2>/dev/null; then
    zcat "$page" | grep -q "^\.TH .* \"wing-divergence $version\"" || fail "$page does not name version $version"
  else
    fail "no valid compressed manual page $page"
  fi
done
[ -x "$bin/wing-divergence" ] || fail "wing-divergence is not installed"
if [ -x "$bin/wingdiv" ]; then
  "$bin/wingdiv" --version 2>&1 | grep -qF "$version" || fail "wingdiv --version does not say $version"
fi

# Debian's documentation files.
[ -s "$share/doc/wing-divergence/copyright" ] || fail "no copyright file"
gzip -t "$share/doc/wing-divergence/changelog.gz" 2>/dev/null || fail "no compressed change log"

# The wing file's type, where the type database looks for it, and the example wing files, which the
# installed wingdiv reads.
[ -f "$share/mime/packages/$app_id.xml" ] || fail "no wing file type in share/mime/packages"
for example in defaults uniform; do
  file=$share/doc/wing-divergence/examples/$example.wing
  if [ ! -f "$file" ]; then
    fail "no example $example.wing"
  elif [ -x "$bin/wingdiv" ]; then
    "$bin/wingdiv" params --params "$file" | cmp -s - "$file" || fail "wingdiv does not read $example.wing back as it is"
  fi
done

# The Python example beside them, as it stands in the source tree.
cmp -s "$source_dir/examples/divergence_contour.py" "$share/doc/wing-divergence/examples/divergence_contour.py" ||
  fail "no example divergence_contour.py beside the wing files"

# The resource folder holds the very files of the source tree.
for f in Divergence_Intro.txt logo.png; do
  cmp -s "$source_dir/resources/$f" "$share/wing-divergence/$f" || fail "installed $f differs from resources/$f"
done

# The program's start-up in the installed layout. It runs in a folder holding other resource files of
# the same names, which it must not take: the installed folder wins over the working directory.
work=$scratch/work
mkdir "$work"
printf 'not the installed introduction\n' >"$work/Divergence_Intro.txt"
printf 'not a PNG' >"$work/logo.png"
cp "$probe" "$bin/install_probe"
status=0
(cd "$work" && QT_QPA_PLATFORM=offscreen timeout 120 "$bin/install_probe" "$share/wing-divergence") \
  >"$scratch/probe.out" 2>"$scratch/probe.err" || status=$?
if [ "$status" -ne 0 ] || ! grep -q "^resources loaded from " "$scratch/probe.out"; then
  fail "the installed program did not load its installed resources (status $status)"
  cat "$scratch/probe.out" "$scratch/probe.err"
fi
rm "$bin/install_probe"

# The real program starts from there too and reports no missing logo while it runs. (A smoke check: the
# proof that it loads its resources is the probe's, which does not depend on how fast the machine is.)
status=0
(cd "$work" && QT_QPA_PLATFORM=offscreen timeout 3 "$bin/wing-divergence") \
  >"$scratch/run.out" 2>"$scratch/run.err" || status=$?
[ "$status" -eq 124 ] || { fail "wing-divergence ended by itself with status $status"; cat "$scratch/run.err"; }
if grep -q "Image not loaded" "$scratch/run.out"; then fail "wing-divergence: $(cat "$scratch/run.out")"; fi

if [ "$failures" -ne 0 ]; then echo "$failures fault(s) in the installation"; exit 1; fi
echo "installation complete and relocatable; resources loaded from the installed folder"
