#!/usr/bin/env bash
# The Debian packages of what is committed: the upstream release (the tree
# without debian/) and its orig tarball, a source package for each Debian
# release that cmake/common.sh names, and their .deb files, each built,
# checked and tested in a clean system of that release as Debian builds and
# tests packages. HACKING.md says what each step checks.
#   sudo bash cmake/debian-packages.sh [--release R]... [--arch A]...
#   bash cmake/debian-packages.sh --source-only
#   bash cmake/debian-packages.sh --mark-release
#     --release        one of the releases that cmake/common.sh names
#                      (default: each)
#     --arch           this machine's architecture, or one of the Linux
#                      presets' (linux-ARCH, CMakePresets.json) (default: each)
#     --source-only    the source packages alone
#     --mark-release   tags HEAD's upstream tree as the release that
#                      cmake/release.cmake records (upstream/VERSION)
#     --piuparts-after leaves, in each release's folder, the clean system and
#                      the .deb that piuparts tests (tested.tar.gz,
#                      tested.deb), for a run as root after this one
# Through sudo, everything runs as the user who called it (with
# --piuparts-after), who needs ranges of subordinate ids (/etc/subuid,
# /etc/subgid; cmake/setup.sh gives them) for sbuild's namespaces; root
# runs piuparts alone, after. Run by a user without sudo, it leaves piuparts
# out; run by root itself, root needs the ids. What it makes is in
# build/debian/: source/ (the orig tarball, each release's .dsc and Debian
# tarball), and RELEASE/ARCH/ (the .deb files, .changes and .buildinfo)
# with RELEASE/ARCH.log, each build's log.
set -euo pipefail
script=debian-packages
project=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=cmake/common.sh
. "$project/cmake/common.sh"

arguments=("$@")
releases=()
architectures=()
source_only=no
mark_release=no
piuparts_after=no
while [[ $# -gt 0 ]]; do
  case $1 in
    --release) releases+=("${2:?}"); shift ;;
    --arch) architectures+=("${2:?}"); shift ;;
    --source-only) source_only=yes ;;
    --mark-release) mark_release=yes ;;
    --piuparts-after) piuparts_after=yes ;;
    *) usage "bash cmake/debian-packages.sh [--release R]... [--arch A]... [--piuparts-after] | --source-only | --mark-release" ;;
  esac
  shift
done
[[ ${#releases[@]} -gt 0 ]] || read -ra releases <<<"$debian_releases"
[[ ${#architectures[@]} -gt 0 ]] || mapfile -t architectures < <(debian_architectures)
for release in "${releases[@]}"; do
  is_debian_release "$release" || fail "no release '$release': one of $debian_releases"
done

# Who builds (common.sh). sbuild's namespaces need that user's subordinate
# ids, mapped as theirs: missing, nothing is built.
builder=$(invoking_user)
if [[ $source_only == no && $mark_release == no ]]; then
  has_subordinate_ids "$builder" ||
    fail "$builder has no subordinate ids (/etc/subuid, /etc/subgid), which sbuild" \
      "needs to build in namespaces of its own: sudo bash cmake/setup.sh gives them"
  [[ $builder != root ]] || ! root_ids_behind_others ||
    fail "unshare --map-auto does not map root's subordinate ids for root, as sbuild" \
      "and autopkgtest need (another user's line comes first in /etc/subuid or" \
      "/etc/subgid): sudo bash cmake/setup.sh puts root's first"
fi

machine=$(dpkg --print-architecture)
out=$project/build/debian
changelog=$project/debian/changelog
name=$(dpkg-parsechangelog -l "$changelog" -S Source)

# piuparts, as root, over what the build of release $1 left in its folder:
# tested.deb, the .deb built for this machine, installed, removed and purged
# in tested.tar.gz, a clean system (both thrown away after). Given the .deb:
# with the .changes that sbuild's --run-piuparts hands it, piuparts installs
# through a package of its own that depends on ours, which apt cannot find.
check_piuparts() {
  local release=$1 started=$SECONDS folder=$out/$1
  run_logged "$folder/piuparts.log" piuparts --basetgz="$folder/tested.tar.gz" \
    --distribution="$release" --mirror="$(debian_mirror) main" --warn-on-others \
    "$folder/tested.deb" || fail "$release: piuparts failed (log: $folder/piuparts.log)"
  rm -f "$folder/tested.tar.gz" "$folder/tested.deb"
  say "$release: piuparts passed in $((SECONDS - started)) s"
}

# Through sudo: all but piuparts as that user, whose work tree this is, so
# that nothing in it or in its .git is root's; then piuparts, as root, over
# what the user's run left for it.
if [[ $builder != $(id -un) ]]; then
  run_as "$builder" bash "$project/cmake/debian-packages.sh" --piuparts-after "${arguments[@]}" ||
    exit
  for release in "${releases[@]}"; do
    [[ -f $out/$release/tested.deb ]] || continue
    # The log is the user's file, which root only writes into.
    run_as "$builder" touch "$out/$release/piuparts.log"
    check_piuparts "$release"
  done
  exit 0
fi

# The newest release takes unstable's package, the others its backport.
newest=${debian_releases##* }

# The release, as cmake/release.cmake records it.
release_version=$(release_fact version)
[[ -n $release_version ]] || fail "cmake/release.cmake records no release_version"
tag=upstream/$release_version

# HEAD's field of git log's format $1, with git log's options besides.
head_field() { git -C "$project" log -1 --date=raw --format="$1" "${@:2}" HEAD; }

# HEAD's upstream tree as a commit of its own in the repository $1, child
# of HEAD and made of HEAD alone; printed.
upstream_commit() {
  local tree
  tree=$(git -C "$1" ls-tree HEAD | grep -v $'\tdebian$' | git -C "$1" mktree)
  GIT_AUTHOR_NAME=$(head_field %an) GIT_AUTHOR_EMAIL=$(head_field %ae) \
    GIT_AUTHOR_DATE=$(head_field %ad) GIT_COMMITTER_NAME=$(head_field %cn) \
    GIT_COMMITTER_EMAIL=$(head_field %ce) GIT_COMMITTER_DATE=$(head_field %cd) \
    git -C "$1" commit-tree "$tree" -p HEAD -m "Upstream tree of $(head_field %H)"
}

# Whether the tag $1 exists, and whether it holds the tree of commit $2.
tagged() { git -C "$project" rev-parse -q --verify "refs/tags/$1" >/dev/null; }
holds() {
  [[ $(git -C "$project" rev-parse "$1^{tree}") == $(git -C "$project" rev-parse "$2^{tree}") ]]
}

upstream=$(upstream_commit "$project")
if [[ $mark_release == yes ]]; then
  if tagged "$tag"; then
    holds "$tag" "$upstream" ||
      fail "$tag holds another tree: a new release needs a new version in cmake/release.cmake"
    say "$tag marks this tree already"
  else
    git -C "$project" tag -a -m "Release $release_version" "$tag" "$upstream"
    say "$tag made; push it with the commit"
  fi
  exit 0
fi

# The upstream version: the release's, or a snapshot's.
snapshot="git$(TZ=UTC0 head_field %cd --date=format-local:%Y%m%d).$(head_field %h)"
if tagged "$tag" && holds "$tag" "$upstream"; then
  upstream_version=$release_version
elif tagged "$tag"; then
  upstream_version=$release_version+$snapshot
else
  upstream_version=$release_version~$snapshot
fi

# Debian's changelog, as committed: its newest entry is a revision of the
# release, and the maintainer's identity is control's.
entry_version=$(dpkg-parsechangelog -l "$changelog" -S Version)
entry_upstream=${entry_version#*:}
entry_upstream=${entry_upstream%-*}
[[ $entry_upstream == "$release_version" ]] ||
  fail "debian/changelog's newest entry is of $entry_upstream, cmake/release.cmake's release is $release_version"
maintainer=$(sed -n 's/^Maintainer: //p' "$project/debian/control")
export DEBFULLNAME=${maintainer% <*} DEBEMAIL=${maintainer##*<}
DEBEMAIL=${DEBEMAIL%>}

# The source package of release $1: its Debian version, and its .dsc.
debian_version() {
  local version=$entry_version
  [[ $upstream_version == "$release_version" ]] ||
    version=${entry_version%%"$release_version"*}$upstream_version-1
  [[ $1 == "$newest" ]] || version+="~bpo$(debian_release_number "$1")+1"
  echo "$version"
}
# The distribution that its changelog names for its .changes.
distribution() { if [[ $1 == "$newest" ]]; then echo "$1"; else echo "$1-backports"; fi; }
# Its files' version: without the epoch, as Debian names files.
file_version() { local version; version=$(debian_version "$1"); echo "${version#*:}"; }
dsc() { echo "$out/source/${name}_$(file_version "$1").dsc"; }
# The .deb of release $1 built for the architecture $2.
deb_file() { echo "$out/$1/$2/${name}_$(file_version "$1")_$2.deb"; }

# Gives the changelog of the source tree $1 the version $2 for the
# distribution $3, saying $4, dated at the time $5 (seconds since 1970),
# in UTC: what the command writes is dated from the commit, so that the
# same commit gives the same source packages whenever and wherever they
# are made. A version lower than the last (a snapshot before its release,
# a backport) is meant.
new_entry() {
  local time  # frozen there (without libfaketime's @, the clock would run on)
  time=$(date -u -d "@$5" '+%Y-%m-%d %H:%M:%S')
  (cd "$1" && TZ=UTC0 faketime -f "$time" dch --force-bad-version --newversion "$2" \
    --distribution "$3" --force-distribution "$4" 2>&1) |
    grep -v 'is less than\|^the current version' >&2 || true
  [[ $(dpkg-parsechangelog -l "$1/debian/changelog" -S Version) == "$2" ]] ||
    fail "dch could not give the changelog the version $2"
}

# The orig tarball, made by git deborig from the release's tag or the
# snapshot's upstream commit, in a clone of the project (it writes beside
# the work tree), and the source packages, each from it and debian/ as
# committed, with its own entries on top; all into the folder $1. What
# they hold has the modes of umask 022, whatever the caller's.
make_sources() (
  folder=$1 clone=$1/clone
  umask 022
  rm -rf "$folder"
  mkdir -p "$folder"
  git clone --quiet "$project" "$clone"
  git -C "$clone" checkout --quiet "$(git -C "$project" rev-parse HEAD)"
  [[ $(upstream_commit "$clone") == "$upstream" ]] ||
    fail "the upstream commit differs when made again"
  # A release's is the tag's, whatever commit has come since; a snapshot's,
  # its upstream commit's.
  local from=$upstream
  [[ $upstream_version != "$release_version" ]] || from=$tag
  (cd "$clone" && git deborig --version="$upstream_version-1" "$from" >/dev/null)
  orig=$folder/${name}_$upstream_version.orig.tar.xz
  [[ -f $orig ]] || fail "git deborig made no $orig"
  committed=$(head_field %ct)
  for release in "${releases[@]}"; do
    tree=$folder/$name-$upstream_version
    rm -rf "$tree"
    tar --extract --file "$orig" --directory "$folder"
    cp -R "$clone/debian" "$tree/debian"
    # dch gives the newest entry, while it is UNRELEASED, the new version.
    version=$(debian_version "$newest")
    if [[ $version != "$entry_version" ]]; then
      new_entry "$tree" "$version" UNRELEASED "Snapshot of commit $(head_field %H)." \
        "$committed"
    fi
    # The backport is of what unstable has: its own entry on top of that
    # one, released there as it stands, a second after the commit (after a
    # snapshot's entry); its .changes holds both (build(): -v0).
    if [[ $release != "$newest" ]]; then
      sed -i '1s/) UNRELEASED;/) unstable;/' "$tree/debian/changelog"
      new_entry "$tree" "$(debian_version "$release")" "$(distribution "$release")" \
        "Rebuild for $(distribution "$release")." "$((committed + 1))"
    fi
    (cd "$folder" && dpkg-source --build "$name-$upstream_version" >/dev/null)
    rm -rf "$tree"
  done
  rm -rf "$clone"
)

# What Debian's own programs of a release and architecture carry, as
# hardening-check sees them: the options that excuse what they lack.
# Neither release's programs have control-flow protection that it sees,
# Debian 12's are not bound at start-up (ours are: hardening=+all), and of
# Debian 13's only arm64's have branch protection, which only Debian 13's
# hardening-check looks for. Fortify Source is excused: the programs are
# compiled with it, but the buffers they hand to libc are reached through
# spans whose sizes the compiler cannot know, so no checked call is made
# and hardening-check finds "only unprotected functions".
hardening_exemptions() {  # release architecture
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
  dpkg-deb -x "$(deb_file "$release" "$architecture")" "$unpacked"
  # shellcheck disable=SC2046  # one option a word
  said=$(hardening-check $(hardening_exemptions "$release" "$architecture") \
    "$unpacked/usr/bin/lightest_woman" "$unpacked/usr/bin/random_diagonal") ||
    fail "$release $architecture: the programs are not hardened as Debian's are: $said"
  [[ $(grep -c "Immediate binding: yes" <<<"$said") -eq 2 ]] ||
    fail "$release $architecture: the programs are not bound at start-up: $said"
  rm -rf "$unpacked"
  say "$release $architecture: hardened as Debian's programs are"
}

# Checks that the exemptions above hold for the release's own /usr/bin/ls,
# in the clean system $2 of release $1, made for this machine's
# architecture.
check_exemptions_hold() {
  local release=$1 system=$2 ls said
  ls=$(mktemp -d)
  tar --extract --file "$system" --directory "$ls" ./usr/bin/ls
  # shellcheck disable=SC2046
  said=$(hardening-check $(hardening_exemptions "$release" "$machine") "$ls/usr/bin/ls" 2>&1) ||
    fail "$release's own ls is not as recorded: $said"
  rm -rf "$ls"
}

# lintian's options for a release's build. The package is not uploaded to
# Debian's archive, and no bug asks for it (initial-upload-closes-no-bugs);
# a build of an UNRELEASED entry (before a release, and every snapshot) is
# not to be uploaded, as lintian says; Debian 12's lintian may not know
# unstable's Standards-Version, which a backport keeps; a snapshot's
# version, longer than a release's for the date and commit it names, makes
# file names longer than lintian likes for a CD.
lintian_options() {  # release
  local tags=initial-upload-closes-no-bugs,unreleased-changes
  [[ $1 == "$newest" ]] || tags+=,newer-standards-version
  [[ $upstream_version == "$release_version" ]] || tags+=,package-has-long-file-name
  echo "--lintian-opt=--suppress-tags=$tags"
}

# Builds the source package of release $1 for architecture $3 in the clean
# system $2 into the folder $4, with sbuild's options besides, then runs
# blhc over its log.
build() {
  local release=$1 system=$2 architecture=$3 folder=$4 started=$SECONDS
  shift 4
  rm -rf "$folder"
  mkdir -p "$folder"
  say "$release $architecture: building (log: $folder.log)"
  # shellcheck disable=SC2046  # one option a word
  (cd "$folder" && run_logged "$folder.log" env SBUILD_CONFIG="$project/cmake/sbuildrc" \
    sbuild --nolog --chroot="$system" --dist="$(distribution "$release")" \
    --build="$machine" --host="$architecture" --build-dir="$folder" --debbuildopt=-v0 \
    $(lintian_options "$release") "$@" "$(dsc "$release")") ||
    fail "$release $architecture: the build failed (log: $folder.log)"
  blhc --buildd --all "$folder.log" ||
    fail "$release $architecture: blhc finds the build flags wanting (log: $folder.log)"
  say "$release $architecture: built, passed lintian and blhc in $((SECONDS - started)) s"
}

# reprotest, in a clean system of release $1 made for it from the apt
# sources after $1, and thrown away after: that release's source package built twice, the second time with
# every variation of reprotest's defaults that such a system can give, to
# the same .deb files. Built with nocheck: the tests ran in the build
# above, and what is compared is what ships. Left out: fileordering, which
# needs FUSE (disorderfs), and domain_host, which needs a UTS namespace of
# its own: neither is there inside mmdebstrap's unshared system.
# user_group is given a user to build as, but for Debian 12: its reprotest
# (0.7.23) runs "sudo -h localhost" to change users, which its sudo refuses
# since the fix for CVE-2025-32462 (1.9.13p3-1+deb12u2: -h only lists
# privileges), so there the second build keeps the first's user and group.
check_reproducible() {
  local release=$1 started=$SECONDS work=$out/$1/reprotest dsc
  local vary=--vary=-fileordering,-domain_host users=--vary=user_group.available+=builder:builder
  shift
  [[ $release != bookworm ]] || vary+=,-user_group users=""
  dsc=$(dsc "$release")
  rm -rf "$work"
  mkdir -p "$work"
  cp "$dsc" "${dsc%.dsc}.debian.tar.xz" \
    "$out/source/${name}_$upstream_version.orig.tar.xz" "$work"
  # What runs in that system, as root (there, whoever made the system:
  # reprotest gives its files to $USER), in its copy of $work.
  cat >"$work/reprotest.sh" <<EOF
set -e
export HOME=/root USER=root LOGNAME=root
cd /reprotest
apt-get build-dep --yes --quiet ./${dsc##*/} >/dev/null
useradd --create-home builder
reprotest $vary $users --no-diffoscope \\
  --auto-preset-expr '_.str_replace.build_command("dpkg-buildpackage", "DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage -Pnocheck")' \\
  ${dsc##*/}
EOF
  # shellcheck disable=SC2016  # $1 is the system's folder, to mmdebstrap's hook
  run_logged "$work.log" mmdebstrap --quiet --variant=buildd --mode=unshare \
    --include=reprotest,faketime,locales-all,sudo \
    --customize-hook="copy-in $work /" \
    --customize-hook='chroot "$1" sh /reprotest/reprotest.sh' \
    "$release" /dev/null "$@" ||
    fail "$release: reprotest found the package built otherwise the second time," \
      "or could not build it (log: $work.log)"
  rm -rf "$work"
  say "$release: reprotest built it twice to the same .deb files in $((SECONDS - started)) s"
}

# The architectures that every suite of release $1 has (the release, its
# updates, its security updates), as their Release files name them, which
# apt read into the clean system $2 (a tar file) that keeps its lists. A
# build for an architecture that one suite lacks cannot be set up: that
# suite's newer C library for the machine's architecture has no match for
# the other, which Multi-Arch: same requires. Debian 12's archive has no
# riscv64, and its security updates (its long-term support) no armel or
# s390x.
archive_architectures() {
  tar --extract --to-stdout --wildcards --file "$2" \
    "./var/lib/apt/lists/*_dists_$1*Release" |
    awk '$1 == "Architectures:" { suites++; for (i = 2; i <= NF; i++) count[$i]++ }
      END { for (architecture in count) if (count[architecture] == suites) print architecture }'
}

for tool in sbuild mmdebstrap git-deborig dch blhc hardening-check; do
  command -v "$tool" >/dev/null || fail "$tool is missing: bash cmake/setup.sh"
done

# The same commit gives the same source packages whoever makes them,
# whenever and wherever: made again a moment later under another umask and
# time zone (UTC+5:30), they are the same to the byte.
make_sources "$out/source"
(umask 0002 && TZ=IST-5:30 make_sources "$out/source-again")
for file in "$out/source"/*; do
  cmp -s "$file" "$out/source-again/${file##*/}" ||
    fail "${file##*/} differs when made again under another umask and time zone"
done
rm -rf "$out/source-again"
say "upstream $upstream_version: $out/source/${name}_$upstream_version.orig.tar.xz"
for release in "${releases[@]}"; do say "$release: $(dsc "$release")"; done
[[ $source_only == no ]] || exit 0

for release in "${releases[@]}"; do
  sources_text=$(debian_sources "$release")
  mapfile -t sources <<<"$sources_text"
  system=$out/$release/system.tar.zst
  tested=$out/$release/tested.tar
  mkdir -p "$out/$release"
  started=$SECONDS
  # build-essential, and apt-utils, whose apt solver sbuild's resolver of
  # cross build dependencies calls (Debian 13's apt no longer has it, and
  # Debian 12's sbuild would copy in this machine's, which does not run
  # there). For the tests as installed, a minimal system with apt, as
  # autopkgtest's unshare runner makes one, but from the machine's mirror.
  mmdebstrap --quiet --variant=buildd --include=apt-utils --mode=unshare \
    "$release" "$system" "${sources[@]}" ||
    fail "mmdebstrap could not make a clean $release"
  mmdebstrap --quiet --variant=apt --mode=unshare \
    --skip=output/mknod,cleanup/apt/lists \
    "$release" "$tested" "${sources[@]}" ||
    fail "mmdebstrap could not make a clean $release to test in"
  gzip --fast --force --keep "$tested"
  say "clean $release systems made in $((SECONDS - started)) s"
  check_exemptions_hold "$release" "$system"

  in_archive=" $(archive_architectures "$release" "$tested" | tr '\n' ' ') "
  for architecture in "${architectures[@]}"; do
    if [[ $in_archive != *" $architecture "* ]]; then
      say "$release $architecture: not built, since a suite of $release has no $architecture"
      continue
    fi
    if [[ $architecture == "$machine" ]]; then
      tests=(--run-autopkgtest --autopkgtest-root-arg=
        "--autopkgtest-opts=-- unshare --release $release --arch $machine --tarball $tested")
      # Once built, clean must give back the tree as it was unpacked, to
      # the last file: compared with the source package unpacked afresh
      # (dpkg-source --build would let an empty file pass, with a warning).
      build "$release" "$system" "$architecture" "$out/$release/$architecture" \
        "--finished-build-commands=cd %p && debian/rules clean && dpkg-source --no-check --extract ../*.dsc /tmp/as-unpacked >/dev/null && diff --recursive --no-dereference /tmp/as-unpacked ." \
        "${tests[@]}"
    else
      build "$release" "$system" "$architecture" "$out/$release/$architecture"
    fi
    check_hardening "$release" "$architecture"
  done
  rm -f "$system" "$tested"
  if [[ " ${architectures[*]} " != *" $machine "* ]]; then
    rm -f "$tested.gz"
    continue
  fi
  check_reproducible "$release" "${sources[@]}"
  ln -f "$(deb_file "$release" "$machine")" "$out/$release/tested.deb"
  if [[ $(id -u) -eq 0 ]]; then
    check_piuparts "$release"
  elif [[ $piuparts_after == no ]]; then
    say "$release: no piuparts, which runs as root only"
    rm -f "$out/$release/tested.deb" "$tested.gz"
  fi
done
say "done: $out"
