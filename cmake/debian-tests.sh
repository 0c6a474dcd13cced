#!/usr/bin/env bash
# The Debian package tested as installed, in clean systems of each release
# that mmdebstrap makes from the machine's own mirror: autopkgtest runs
# debian/tests against the .deb files that cmake/debian-packages.sh built
# for this machine's architecture, and piuparts installs, removes and
# purges them, and fails if anything is left behind.
#   bash cmake/debian-tests.sh [--release R]... [--no-piuparts]
#     --release      bookworm or trixie (default: both)
#     --no-piuparts  autopkgtest alone: piuparts must run as root
# What they say goes to build/debian/RELEASE/autopkgtest/ (its whole
# output) and RELEASE/piuparts.log.
set -euo pipefail
project=$(cd "$(dirname "$0")/.." && pwd)
source "$project/cmake/debian-mirror.sh"

fail() {
  echo "debian-tests: $*" >&2
  exit 1
}

releases=()
piuparts=yes
while [[ $# -gt 0 ]]; do
  case $1 in
    --release) releases+=("${2:?}"); shift ;;
    --no-piuparts) piuparts=no ;;
    *) fail "usage: bash cmake/debian-tests.sh [--release R]... [--no-piuparts]" ;;
  esac
  shift
done
[[ ${#releases[@]} -gt 0 ]] || releases=(bookworm trixie)
[[ $piuparts == no || $(id -u) -eq 0 ]] ||
  fail "piuparts runs as root: sudo bash $0, or --no-piuparts"
command -v autopkgtest-virt-unshare >/dev/null ||
  fail "autopkgtest with its unshare runner is missing: bash cmake/setup.sh"

machine=$(dpkg --print-architecture)
out=$project/build/debian
changelog=$project/debian/changelog
name=$(dpkg-parsechangelog -l "$changelog" -S Source)
version=$(dpkg-parsechangelog -l "$changelog" -S Version)
dsc=$out/source/${name}_$version.dsc
deb=${name}_${version}_$machine.deb

for release in "${releases[@]}"; do
  built=$out/$release/$machine
  [[ -f $dsc && -f $built/$deb ]] ||
    fail "no $release package to test: bash cmake/debian-packages.sh --release $release --arch $machine"
  mapfile -t sources < <(debian_sources "$release")
  [[ ${#sources[@]} -gt 0 ]] || fail "found no Debian mirror among apt's sources"
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT

  # A minimal system with apt, as autopkgtest's unshare runner makes one,
  # but from the machine's mirror.
  started=$SECONDS
  mmdebstrap --quiet --mode=unshare --variant=apt \
    --skip=output/mknod,cleanup/apt/lists \
    "$release" "$scratch/system.tar" "${sources[@]}" ||
    fail "mmdebstrap could not make a clean $release"
  echo "debian-tests: a clean $release made in $((SECONDS - started)) s"

  started=$SECONDS
  rm -rf "$out/$release/autopkgtest"
  autopkgtest --output-dir="$out/$release/autopkgtest" "$dsc" "$built/$deb" \
    -- unshare --release "$release" --arch "$machine" \
    --tarball "$scratch/system.tar" ||
    fail "$release: autopkgtest failed (its output: $out/$release/autopkgtest/)"
  echo "debian-tests: $release: autopkgtest passed in $((SECONDS - started)) s"

  if [[ $piuparts == yes ]]; then
    started=$SECONDS
    gzip --fast --stdout "$scratch/system.tar" >"$scratch/system.tar.gz"
    piuparts --basetgz="$scratch/system.tar.gz" --distribution="$release" \
      --mirror="$(debian_mirror) main" --warn-on-others \
      --tmpdir="$scratch" "$built/$deb" >"$out/$release/piuparts.log" 2>&1 || {
      tail -n 30 "$out/$release/piuparts.log" >&2
      fail "$release: piuparts failed (log: $out/$release/piuparts.log)"
    }
    echo "debian-tests: $release: piuparts passed in $((SECONDS - started)) s"
  fi
  rm -rf "$scratch"
  trap - EXIT
done
