#!/usr/bin/env bash
# The menu entry, the AppStream metadata and the manual pages pass the tools that desktops, software
# centres and Debian check them with, and they carry the project's one version.
#
# usage: packaging_files_test.sh SOURCE_DIR BUILD_DIR VERSION
set -euo pipefail
source_dir=$1 build_dir=$2 version=$3
packaging=$source_dir/packaging
app_id=org.wingdivergence.WingDivergence
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for tool in desktop-file-validate appstreamcli man; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps.sh installs it)"; exit 1; }
done

# Hints are not faults: the required categories Education and Science are both main categories.
out=$(desktop-file-validate "$packaging/$app_id.desktop" 2>&1 | grep -v ': hint: ' || true)
[ -z "$out" ] || fail "desktop-file-validate: $out"

appstreamcli validate --no-net --explain "$packaging/$app_id.metainfo.xml" >"$build_dir/appstream.out" 2>&1 ||
  { fail "appstreamcli validate:"; cat "$build_dir/appstream.out"; }

# The configured pages render without a warning (the check Debian's lintian runs).
for page in "$build_dir"/man/*.1; do
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null || true)
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
  grep -q "wing-divergence $version" "$page" || fail "$(basename "$page") does not name version $version"
done
[ -f "$build_dir/man/wing-divergence.1" ] || fail "no configured page wing-divergence.1"

# The version of this build has its release entry and its change log entry.
grep -q "<release version=\"$version\"" "$packaging/$app_id.metainfo.xml" ||
  fail "the AppStream metadata has no release $version"
head -n 1 "$packaging/changelog" | grep -q "^wing-divergence ($version) " ||
  fail "the change log does not start with version $version: $(head -n 1 "$packaging/changelog")"

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "menu entry, AppStream metadata and manual pages valid for version $version"
