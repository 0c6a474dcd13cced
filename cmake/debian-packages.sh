#!/usr/bin/env bash
# The Debian packages, made as Debian makes them. First the source package
# of what is committed (its .orig.tar.xz made by git archive, then
# dpkg-source). Then, for each release, in a clean system that mmdebstrap
# makes from the machine's own mirror (build-essential, and apt-utils for
# the cross builds' resolver), sbuild installs the Build-Depends and builds
# the .deb files: for this machine's architecture with the tests run at build time, and cross-built
# for the others (the cross and nocheck profiles). lintian, the release's
# own, checks each build's .changes and the .dsc (cmake/sbuildrc), and
# hardening-check each program. Last, this machine's architecture is built
# again, in another folder and later, and must give the same .deb files,
# byte for byte.
#   bash cmake/debian-packages.sh [--release R]... [--arch A]... [--once]
#     --release  bookworm or trixie (default: both)
#     --arch     amd64, arm64, armhf or i386 (default: all four)
#     --once     no second build
# What it makes, in build/debian/: source/ (the .dsc and its tarballs), and
# RELEASE/ARCH/ (the .deb files, .changes and .buildinfo) with
# RELEASE/ARCH.log, each build's log. The user who runs it needs ranges of
# subordinate ids (/etc/subuid, /etc/subgid) for sbuild's namespaces;
# cmake/setup.sh gives them to root.
set -euo pipefail
project=$(cd "$(dirname "$0")/.." && pwd)
source "$project/cmake/debian-mirror.sh"

fail() {
  echo "debian-packages: $*" >&2
  exit 1
}

releases=()
architectures=()
second_build=yes
while [[ $# -gt 0 ]]; do
  case $1 in
    --release) releases+=("${2:?}"); shift ;;
    --arch) architectures+=("${2:?}"); shift ;;
    --once) second_build=no ;;
    *) fail "usage: bash cmake/debian-packages.sh [--release R]... [--arch A]... [--once]" ;;
  esac
  shift
done
[[ ${#releases[@]} -gt 0 ]] || releases=(bookworm trixie)
[[ ${#architectures[@]} -gt 0 ]] || architectures=(amd64 arm64 armhf i386)
machine=$(dpkg --print-architecture)

out=$project/build/debian
changelog=$project/debian/changelog
name=$(dpkg-parsechangelog -l "$changelog" -S Source)
version=$(dpkg-parsechangelog -l "$changelog" -S Version)
upstream=${version%-*}
distribution=$(dpkg-parsechangelog -l "$changelog" -S Distribution)
dsc=$out/source/${name}_$version.dsc

# What Debian's own programs of a release and architecture carry, as
# hardening-check sees them: the options that excuse what they lack.
# Neither release's programs have control-flow protection that it sees,
# Debian 12's are not bound at start-up (ours are: hardening=+all), and of
# Debian 13's only arm64's have branch protection, which only Debian 13's
# hardening-check looks for. Fortify Source is excused: the programs are
# compiled with it, but the buffers they hand to libc are reached through
# spans whose sizes the compiler cannot know, so no checked call is made
# and hardening-check finds "only unprotected functions".
lacking() {  # release architecture
  local options=(--nocfprotection --nofortify)
  [[ $1 == bookworm ]] && options+=(--nobindnow)
  if grep -q -- --nobranchprotection <<<"$(hardening-check --help 2>&1)" &&
    [[ $1 == bookworm || $2 != arm64 ]]; then
    options+=(--nobranchprotection)
  fi
  echo "${options[@]}"
}

# The programs in the .deb files of $1 (release) built for $2, checked by
# hardening-check; every symbol bound at start-up besides.
check_hardening() {
  local release=$1 architecture=$2 unpacked said
  unpacked=$(mktemp -d)
  dpkg-deb -x "$out/$release/$architecture/${name}_${version}_$architecture.deb" "$unpacked"
  # shellcheck disable=SC2046  # one option a word
  said=$(hardening-check $(lacking "$release" "$architecture") \
    "$unpacked/usr/bin/lightest_woman" "$unpacked/usr/bin/random_diagonal") ||
    fail "$release $architecture: the programs are not hardened as Debian's are: $said"
  [[ $(grep -c "Immediate binding: yes" <<<"$said") -eq 2 ]] ||
    fail "$release $architecture: the programs are not bound at start-up: $said"
  rm -rf "$unpacked"
  echo "debian-packages: $release $architecture: hardened as Debian's programs are"
}

# Checks that the record above holds for the release's own /usr/bin/ls, in
# the clean system $2 of release $1, made for this machine's architecture.
check_record() {
  local release=$1 system=$2 ls said
  ls=$(mktemp -d)
  tar --extract --file "$system" --directory "$ls" ./usr/bin/ls
  # shellcheck disable=SC2046
  said=$(hardening-check $(lacking "$release" "$machine") "$ls/usr/bin/ls" 2>&1) ||
    fail "$release's own ls is not as recorded: $said"
  rm -rf "$ls"
}

# The Standards-Version of debian/control is the newest that Debian 12's
# lintian knows; Debian 13's knows a newer one, and says so as information,
# which is left out of its report: a newer one would be a warning on 12.
lintian_options() {  # release
  [[ $1 == bookworm ]] || echo "--lintian-opt=--suppress-tags=out-of-date-standards-version"
}

# Builds the source package for architecture $3 in the clean system $2 of
# release $1 into the folder $4, with sbuild's options besides. The
# .changes names the distribution that debian/changelog names.
build() {
  local release=$1 system=$2 architecture=$3 folder=$4 started=$SECONDS
  shift 4
  rm -rf "$folder"
  mkdir -p "$folder"
  echo "debian-packages: $release $architecture: building (log: $folder.log)"
  # shellcheck disable=SC2046  # one option a word
  (cd "$folder" && SBUILD_CONFIG=$project/cmake/sbuildrc sbuild --nolog \
    --chroot="$system" --dist="$distribution" --build="$machine" \
    --host="$architecture" --build-dir="$folder" \
    $(lintian_options "$release") "$@" "$dsc") >"$folder.log" 2>&1 || {
    sed -n '/^Running lintian/,/^$/p' "$folder.log" >&2
    tail -n 30 "$folder.log" >&2
    fail "$release $architecture: the build failed (log: $folder.log)"
  }
  echo "debian-packages: $release $architecture: built and passed lintian in $((SECONDS - started)) s"
}

command -v sbuild >/dev/null && command -v mmdebstrap >/dev/null &&
  command -v hardening-check >/dev/null ||
  fail "sbuild, mmdebstrap or hardening-check is missing: bash cmake/setup.sh"

# The source package, from what is committed.
rm -rf "$out/source"
mkdir -p "$out/source"
# The upstream tarball holds everything but debian/, which dpkg-source
# packs apart.
git -C "$project" archive --format=tar --prefix="$name-$upstream/" HEAD -- . ':!debian' |
  xz -c >"$out/source/${name}_$upstream.orig.tar.xz"
tar --extract --file "$out/source/${name}_$upstream.orig.tar.xz" --directory "$out/source"
git -C "$project" archive --format=tar --prefix="$name-$upstream/" HEAD -- debian |
  tar --extract --directory "$out/source"
(cd "$out/source" && dpkg-source --build "$name-$upstream" >/dev/null)
rm -rf "${out:?}/source/$name-$upstream"
echo "debian-packages: source package $dsc"

for release in "${releases[@]}"; do
  case $release in
    bookworm | trixie) ;;
    *) fail "no release '$release': bookworm or trixie" ;;
  esac
  mapfile -t sources < <(debian_sources "$release")
  [[ ${#sources[@]} -gt 0 ]] || fail "found no Debian mirror among apt's sources"
  system=$out/$release/system.tar.zst
  mkdir -p "$out/$release"
  started=$SECONDS
  # build-essential, and apt-utils, whose apt solver sbuild's resolver of
  # cross build dependencies calls (Debian 13's apt no longer has it, and
  # Debian 12's sbuild would copy in this machine's, which does not run
  # there).
  mmdebstrap --quiet --variant=buildd --include=apt-utils --mode=unshare \
    "$release" "$system" "${sources[@]}" ||
    fail "mmdebstrap could not make a clean $release"
  echo "debian-packages: a clean $release made in $((SECONDS - started)) s"
  check_record "$release" "$system"

  for architecture in "${architectures[@]}"; do
    if [[ $architecture == "$machine" ]]; then
      build "$release" "$system" "$architecture" "$out/$release/$architecture"
    else
      build "$release" "$system" "$architecture" "$out/$release/$architecture" \
        --profiles=cross,nocheck
    fi
    check_hardening "$release" "$architecture"
  done

  if [[ $second_build == yes && " ${architectures[*]} " == *" $machine "* ]]; then
    build "$release" "$system" "$machine" "$out/$release/$machine-again"
    for deb in "$out/$release/$machine"/*.deb; do
      cmp "$deb" "$out/$release/$machine-again/${deb##*/}" ||
        fail "$release: ${deb##*/} differs when built again"
    done
    echo "debian-packages: $release $machine: built twice, the same .deb files to the byte"
    rm -rf "${out:?}/$release/$machine-again"
  fi
  rm -f "$system"
done
echo "debian-packages: done: $out"
