#!/bin/sh
# Run by sbuild in its clean system once the package is built, in the
# package's build tree (cmake/debian-packages.sh): builds it again in the
# same tree (its clean target undoes the first build), with nocheck, and
# arch-only, each of which must give the same .deb files to the byte; and
# arch-indep, which must give none, the package having no Architecture:
# all package (so dpkg-buildpackage -A, whose .buildinfo would be empty,
# is run as its debian/rules targets).
set -eu
script=debian-rebuilds
project=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=cmake/common.sh
. "$project/cmake/common.sh"
first=$(mktemp -d)
cp ../*.deb ../*.changes ../*.buildinfo "$first"

# Checks that the .deb files beside the tree are the first build's.
same_as_first() {
  for deb in "$first"/*.deb; do
    cmp "$deb" "../${deb##*/}" || fail "${deb##*/} differs when $1"
  done
  say "$1: the same .deb files"
}

dpkg-buildpackage --no-sign --build=binary
same_as_first "built again in the same tree"
DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-} nocheck" \
  dpkg-buildpackage --no-sign --build=binary --build-profiles=nocheck
same_as_first "built with nocheck"
dpkg-buildpackage --no-sign --build=any
same_as_first "built arch-only"

rm ../*.deb
debian/rules clean
debian/rules build-indep
debian/rules binary-indep
if ls ../*.deb >/dev/null 2>&1; then fail "an arch-indep build made .deb files"; fi
say "built arch-indep: nothing, as there is no Architecture: all package"
debian/rules clean
cp "$first"/* ..
rm -rf "$first"
