#!/usr/bin/env bash
# The menu entry, the AppStream metadata, the wing file's type and the manual pages pass the tools
# that desktops, software centres and Debian check them with, and they carry the project's one
# version; the example wing files are what wingdiv writes.
#
# usage: packaging_files_test.sh SOURCE_DIR BUILD_DIR VERSION [WINGDIV]
set -euo pipefail
source_dir=$1 build_dir=$2 version=$3 wingdiv=${4:-$2/cli/wingdiv}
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

# The wing file's type: well-formed, taken by the type database without a complaint, matching *.wing,
# and opened by the menu entry, which passes the file on.
mime_xml=$packaging/$app_id.mime.xml
if command -v xmllint >/dev/null; then
  xmllint --noout "$mime_xml" 2>"$build_dir/mime.out" || { fail "xmllint:"; cat "$build_dir/mime.out"; }
fi
if command -v update-mime-database >/dev/null; then
  mime_db=$(mktemp -d)
  trap 'rm -rf "$mime_db"' EXIT
  mkdir -p "$mime_db/packages"
  cp "$mime_xml" "$mime_db/packages/$app_id.xml"
  out=$(update-mime-database -V "$mime_db" 2>&1 | grep -i -E 'warn|error|invalid|unknown' || true)
  [ -z "$out" ] || fail "update-mime-database: $out"
  grep -qx 'application/x-wing-divergence:\*.wing' "$mime_db/globs" ||
    fail "the type database does not map *.wing to application/x-wing-divergence"
fi
desktop=$packaging/$app_id.desktop
grep -qx 'MimeType=application/x-wing-divergence;' "$desktop" || fail "the menu entry does not open wing files"
grep -q '^Exec=wing-divergence %f$' "$desktop" || fail "the menu entry does not pass the file: $(grep '^Exec=' "$desktop")"
grep -q 'type="application/x-wing-divergence"' "$mime_xml" || fail "the type file declares another type"

# The example wing files are the files wingdiv writes for the defaults and for l1 = 0.
if [ -x "$wingdiv" ]; then
  "$wingdiv" params | cmp -s - "$packaging/examples/defaults.wing" || fail "examples/defaults.wing is not 'wingdiv params'"
  "$wingdiv" params --l1 0 | cmp -s - "$packaging/examples/uniform.wing" ||
    fail "examples/uniform.wing is not 'wingdiv params --l1 0'"
else
  fail "no wingdiv at $wingdiv to check the example wing files with"
fi

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "menu entry, AppStream metadata, wing file type, examples and manual pages valid for version $version"
