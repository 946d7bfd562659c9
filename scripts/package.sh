#!/usr/bin/env bash
# Builds the Debian package build-package/wing-divergence_<version>_<arch>.deb (both programs, the
# resources, the menu entry, the icon, the AppStream metadata and the manual pages) and checks it
# with lintian. Installs what is missing first, including the packaging tools.
set -euo pipefail
cd "$(dirname "$0")/.."
# dpkg-shlibdeps (dpkg-dev) and file compute the package's library dependencies; lintian checks it.
bash scripts/install-deps.sh dpkg-dev file lintian

# Debian's optimisation and hardening flags, as a Debian package build would use them. CMake does not
# read CPPFLAGS, so the preprocessor flags (_FORTIFY_SOURCE) go in with the compiler flags.
export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
eval "$(dpkg-buildflags --export=sh)"
generator=()
if command -v ninja >/dev/null 2>&1 && [ ! -f build-package/CMakeCache.txt ]; then generator=(-G Ninja); fi
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DWING_BUILD_BENCHMARKS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_CXX_FLAGS="$CXXFLAGS $CPPFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" \
  "${generator[@]}" >/dev/null
cmake --build build-package --parallel "$(nproc)"
rm -f build-package/wing-divergence_*.deb
(cd build-package && cpack -G DEB >/dev/null)
deb=$(ls build-package/wing-divergence_*.deb)

echo "lintian $deb:"
lintian --display-info "$deb" | tee build-package/lintian.txt
if grep -q '^E: ' build-package/lintian.txt; then
  echo "lintian reports errors" >&2
  exit 1
fi
echo "built $deb"
