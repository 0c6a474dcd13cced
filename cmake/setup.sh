#!/usr/bin/env bash
# Sets up a machine of one of the Debian releases that cmake/common.sh
# names with what the tests need, and what builds the Debian package: the
# package's build dependencies, the compilers and emulators of the other
# platforms, and Debian's packaging tools. It takes its steps in turn, each
# one a check of what is missing and what makes it: --missing lists what
# the checks find, and the install makes just that, skipping each step that
# is in place. Beyond installing Debian's packages, it changes the machine
# in five ways, each where it is missing:
#  - dpkg takes the i386 architecture (32-bit wine);
#  - on Debian 12, apt's sources get bookworm-backports (in
#    /etc/apt/sources.list.d/backports.sources), for a recent enough
#    qemu-user and autopkgtest (below);
#  - the user who builds the Debian packages (the one who called sudo,
#    else the one who runs it) gets ranges of subordinate user and group
#    ids, for the namespaces of sbuild and autopkgtest;
#  - where root builds them and another user's lines come first in
#    /etc/subuid and /etc/subgid, root's are moved to the top (common.sh
#    says why);
#  - only where the kernel cannot run 32-bit programs itself (some virtual
#    machines), qemu-i386 is registered with binfmt_misc for i386
#    programs, in the package's name, so that 32-bit wine runs; --missing
#    can tell this one only once wine32 is installed.
# On a release it does not know, it says so and changes nothing.
#   setup.sh [--native]            as root: do what is missing
#   setup.sh --missing [--native]  as anyone: list what is missing, one line
#                                  each; exit 1 when anything is
# --native: only what the `default` preset, the build for this machine,
# needs, with its shipping checks; not the sanitized build, the other
# platforms, the fuzzers, the coverage report, the static analysis or the
# Debian package.
set -euo pipefail
script=setup
project=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=cmake/common.sh
. "$project/cmake/common.sh"

missing_only=no
native_only=no
for argument in "$@"; do
  case $argument in
    --missing) missing_only=yes ;;
    --native) native_only=yes ;;
    *) usage "setup.sh [--missing] [--native]" ;;
  esac
done

# The release, and where its qemu-user and autopkgtest come from: Debian
# 12's own qemu-user (7.2) ignores the fixed-address mappings that wine asks
# for, and takes some 50 s a run, and its autopkgtest (5.28) has no
# unshare runner; its backports suite has qemu-user 10.0 and autopkgtest
# 5.49, as Debian 13 has itself.
release=$(machine_release)
is_debian_release "$release" ||
  fail "this system is '$(sed -n 's/^PRETTY_NAME=//p' /etc/os-release 2>/dev/null | tr -d '"')'," \
    "not one of the Debian releases this script knows ($debian_releases): nothing was changed"
recent_suite=$(recent_suite_of "$release")

# The builds for this machine need what the Debian package's build needs
# (debian/control's Build-Depends, with build-essential: apt-get build-dep
# installs them, dpkg-checkbuilddeps tells which are missing), and besides:
native_packages=(
  ccache                          # the compiler cache of the presets' builds
  libbenchmark-dev                # the console layer's micro-benchmarks
)
# The rest of the test command's.
packages=(
  g++-mingw-w64-i686-posix        # the 32-bit Windows build
  g++-mingw-w64-x86-64-posix      # the 64-bit Windows build
  wine64                          # both Windows builds' programs run under it
  clang libclang-rt-dev           # the other compiler, with its sanitizers
                                  # and libFuzzer
  afl++                           # fuzzing the programs
  clang-tidy cppcheck shellcheck  # static analysis
  gcovr                           # the coverage report
  stress-ng                       # both cores kept busy, to try the tests so
  git                             # the .zip's time: the last commit's
  mmdebstrap                      # clean systems of either release
  sbuild uidmap passwd            # the Debian package, built in one (usermod:
                                  # its namespaces' subordinate ids)
  devscripts faketime             # git deborig, dch (a snapshot's date), hardening-check;
                                  # the Windows builds' second build, a day on
  blhc                            # its build log's flags checked
  piuparts                        # installed, removed and purged in one
)
# The Linux builds for other processors (CMakePresets.json): Debian's cross
# compilers, each with its sysroot; their programs run under qemu-user
# (below), which the tests name before each program (nothing is registered
# with the kernel for them).
mapfile -t cross_packages < <(cross_builds | awk '{ print "g++-" $2 }')
# The architecture whose packages dpkg takes besides the machine's own:
# i386, for 32-bit wine.
foreign_architecture=i386
# 32-bit wine, beside wine64: the loader of the 32-bit programs, and the
# 32-bit program tried to learn whether the kernel runs them.
i386_packages=(wine32:i386)
wine32_loader=/usr/lib/wine/wine
# From $recent_suite where set: qemu's user-mode emulation, for the Linux
# builds for other processors and, where the kernel cannot run 32-bit
# programs, for 32-bit wine (binfmt-support's update-binfmts registers it
# for the latter alone); and autopkgtest, with its unshare runner, for the
# Debian package's tests as installed.
recent_packages=(qemu-user autopkgtest)
emulation_packages=(binfmt-support)
# Whether this run may change the kernel's settings: cmake/in-debian.sh says
# no (SETUP_KERNEL=leave), since its clean system shares the machine's
# kernel, and a registration made there would outlive it.
kernel_changes=${SETUP_KERNEL:-change}
builder=$(invoking_user)
backports_source=/etc/apt/sources.list.d/backports.sources

# The kernel's handler for i386 programs (32-bit ELF executables), which
# update-binfmts registers in the project's name.
binfmt_dir=/proc/sys/fs/binfmt_misc
handler=qemu-i386
interpreter=/usr/bin/qemu-i386
magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
project_package=$(release_fact package)

# The words of the tools whose answers are read here, apt's and dpkg's,
# are asked for in the C locale (LC_ALL=C), whatever the caller's.

# Whether the package $1 is installed, as dpkg-query tells: its status 1
# says that dpkg knows no such package; any other failure stops the script.
installed() {
  local status=0 said
  said=$(dpkg-query -W -f='${Status}' "$1" 2>&1) || status=$?
  case $status in
    0) [[ $said == 'install ok installed' ]] ;;
    1) return 1 ;;
    *) fail "dpkg-query could not tell whether $1 is installed: $said" ;;
  esac
}

# A line "package NAME" for each package among the arguments that is not
# installed.
missing_packages() {
  local package
  for package in "$@"; do installed "$package" || echo "package $package"; done
}

# apt-get install with the arguments (options, then packages), from apt's
# sources as they are now; it leaves the packages in place alone.
install_packages() {
  apt-get update -q || fail "apt-get update failed"
  apt-get install -y -q "$@" || fail "apt-get install $* failed"
}

# The suites of apt's sources, a line each: those it lists (from its
# sources' files, read or not), or, with --read, those whose package lists
# apt has read (apt-get update), as apt-cache policy names them (n=SUITE).
# Where apt fails, the script stops, after apt's own words.
apt_suites() {
  local said
  if [[ ${1:-} == --read ]]; then
    said=$(LC_ALL=C apt-cache policy) || fail "apt-cache policy failed (above)"
    sed -n 's/^ *release .*[ ,]n=\([^,]*\).*/\1/p' <<<"$said" | sort -u
  else
    # shellcheck disable=SC2016  # apt's format, not the shell's
    said=$(apt-get indextargets --no-release-info --format '$(RELEASE)') ||
      fail "apt-get indextargets failed (above)"
    sort -u <<<"$said"
  fi
}

# Whether apt has the suite of recent packages, where set, among its
# sources (listed), or has read its package lists too (--read).
has_recent_suite() {
  [[ -z $recent_suite ]] && return 0
  local suites
  suites=$(apt_suites "$@") || exit
  grep -qx "$recent_suite" <<<"$suites"
}

# Whether the i386 handler is registered with the kernel and enabled.
handler_registered() {
  [[ -r $binfmt_dir/$handler ]] && grep -qx enabled "$binfmt_dir/$handler"
}

# Whether 32-bit wine runs here: natively, or through a registered
# emulator.
runs_32_bit() {
  timeout 120 "$wine32_loader" --version >/dev/null 2>&1
}

# The steps, in the order they are taken: each a pair of functions,
# missing_STEP printing what is missing (a line each, nothing when the step
# is in place), and make_STEP making it.

missing_build_dependencies() {  # debian/control's, as dpkg-checkbuilddeps words them
  local said
  if ! command -v dpkg-checkbuilddeps >/dev/null; then
    echo "build dependencies: debian/control's Build-Depends"
  elif ! said=$(LC_ALL=C dpkg-checkbuilddeps "$project/debian/control" 2>&1); then
    grep -q 'Unmet build dependencies: ' <<<"$said" ||
      fail "dpkg-checkbuilddeps could not read debian/control: $said"
    echo "build dependencies: $(sed -n 's/.*Unmet build dependencies: //p' <<<"$said")"
  fi
}
make_build_dependencies() {
  apt-get update -q || fail "apt-get update failed"
  apt-get build-dep -y -q "$project" || fail "apt-get build-dep of debian/control failed"
}

missing_native_packages() { missing_packages "${native_packages[@]}"; }
make_native_packages() { install_packages "${native_packages[@]}"; }

# (Not grep -q in a pipe, which would end before dpkg has written every
# line: under pipefail, dpkg's broken pipe would read as a no.)
missing_foreign_architecture() {
  local foreign
  foreign=$(dpkg --print-foreign-architectures) ||
    fail "dpkg --print-foreign-architectures failed (above)"
  grep -qx "$foreign_architecture" <<<"$foreign" ||
    echo "the $foreign_architecture architecture in dpkg"
}
make_foreign_architecture() {
  dpkg --add-architecture "$foreign_architecture" ||
    fail "dpkg --add-architecture $foreign_architecture failed"
}

missing_test_packages() { missing_packages "${packages[@]}" "${i386_packages[@]}"; }
make_test_packages() { install_packages "${packages[@]}" "${i386_packages[@]}"; }

missing_recent_suite() {
  if ! has_recent_suite; then
    echo "apt source $recent_suite (in $backports_source)"
  elif ! has_recent_suite --read; then
    echo "apt's package lists of $recent_suite (apt-get update)"
  fi
}
make_recent_suite() {  # from the same mirror as the machine's own Debian sources
  local mirror
  if ! has_recent_suite; then
    mirror=$(debian_mirror)
    [[ -n $mirror ]] || fail "found no Debian mirror among apt's sources to take $recent_suite from"
    printf '%s\n' "Types: deb" "URIs: $mirror" "Suites: $recent_suite" \
      "Components: main" \
      "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" \
      >"$backports_source" || fail "could not write $backports_source"
  fi
  # apt reads the new source's package lists now, before any step asks it
  # about their packages.
  apt-get update -q || fail "apt-get update failed"
}

# Each recent package that is not installed at the version that apt takes
# from $recent_suite (where one of them came in before from the release
# itself, as autopkgtest does with devscripts): all, while apt has not read
# that suite. Where apt fails, or names no version it would take, the
# script stops, with apt's words.
missing_recent_packages() {
  local package policy installed candidate
  if ! has_recent_suite --read; then
    for package in "${recent_packages[@]}"; do
      echo "package $package${recent_suite:+ (from $recent_suite)}"
    done
    return 0
  fi
  for package in "${recent_packages[@]}"; do
    policy=$(LC_ALL=C apt-cache ${recent_suite:+-t "$recent_suite"} policy "$package") ||
      fail "apt-cache policy $package failed (above)"
    installed=$(sed -n 's/^ *Installed: //p' <<<"$policy")
    candidate=$(sed -n 's/^ *Candidate: //p' <<<"$policy")
    [[ -n $candidate && $candidate != '(none)' ]] ||
      fail "apt has no version of $package to install${recent_suite:+ from $recent_suite}; it said: $policy"
    [[ $installed == "$candidate" ]] ||
      echo "package $package${recent_suite:+ (from $recent_suite)}"
  done
}
make_recent_packages() {
  install_packages --no-install-recommends ${recent_suite:+-t "$recent_suite"} \
    "${recent_packages[@]}"
}

# Running 32-bit programs through qemu: asked for only where wine32 is
# installed and does not run (until then, whether the kernel runs it
# cannot be told).
missing_emulation() {
  if ! installed "${i386_packages[0]}" || runs_32_bit; then return 0; fi
  echo "32-bit programs do not run: $wine32_loader --version fails"
  missing_packages "${emulation_packages[@]}"
  [[ -e $binfmt_dir/register ]] || echo "binfmt_misc mounted at $binfmt_dir"
  handler_registered || echo "binfmt_misc handler $handler: $interpreter for i386 programs"
}
make_emulation() {
  [[ $kernel_changes != leave ]] ||
    fail "32-bit programs do not run here, and registering $interpreter for them with the" \
      "kernel would outlive this clean system: run 'sudo bash cmake/setup.sh' on the machine" \
      "itself first, whose registration serves here too"
  [[ -z $(missing_packages "${emulation_packages[@]}") ]] ||
    install_packages "${emulation_packages[@]}"
  if [[ ! -e $binfmt_dir/register ]]; then
    mount -t binfmt_misc binfmt_misc "$binfmt_dir" ||
      fail "could not mount binfmt_misc at $binfmt_dir"
  fi
  if ! handler_registered; then
    # Registered after qemu is installed: the fix-binary flag pins the
    # interpreter as it is now. Wine's 32-bit loader restarts itself
    # through the kernel, so the registration is needed, not only qemu.
    [[ -x $interpreter ]] || fail "$interpreter is missing (package qemu-user)"
    update-binfmts --package "$project_package" --remove "$handler" "$interpreter" \
      >/dev/null 2>&1 || true
    update-binfmts --package "$project_package" --install "$handler" "$interpreter" \
      --magic "$magic" --mask "$mask" --credentials yes --fix-binary yes ||
      fail "update-binfmts could not register $handler"
  fi
}

missing_subordinate_ids() {
  has_subordinate_ids "$builder" ||
    echo "subordinate ids for $builder (/etc/subuid, /etc/subgid)"
}
make_subordinate_ids() {  # 65536 of each, past every range either file gives
  local file first
  # A fresh system may have neither file, which usermod will not make.
  for file in /etc/subuid /etc/subgid; do
    [[ -e $file ]] || install -m 644 /dev/null "$file" || fail "could not make $file"
  done
  first=$(awk -F: 'BEGIN { end = 100000 } $2 + $3 > end { end = $2 + $3 } END { print end }' \
    /etc/subuid /etc/subgid)
  usermod --add-subuids "$first-$((first + 65535))" \
    --add-subgids "$first-$((first + 65535))" "$builder" ||
    fail "usermod could not give $builder subordinate ids"
}

# Where root builds, unshare must map root's own ranges (common.sh).
missing_root_ids_first() {
  if [[ $builder == root ]] && has_subordinate_ids root && root_ids_behind_others; then
    echo "root's subordinate ids first in /etc/subuid and /etc/subgid, where unshare --map-auto looks for them"
  fi
}
make_root_ids_first() {
  local file
  for file in /etc/subuid /etc/subgid; do
    # root's lines by name or by id, then the others as they were
    if ! { grep -E '^(root|0):' "$file" && { grep -Ev '^(root|0):' "$file" || true; }; } \
      >"$file.new" ||
      ! chmod 644 "$file.new" || ! mv "$file.new" "$file"; then
      fail "could not rewrite $file"
    fi
  done
}

missing_cross_packages() { missing_packages "${cross_packages[@]}"; }
make_cross_packages() { install_packages --no-install-recommends "${cross_packages[@]}"; }

steps=(build_dependencies native_packages)
[[ $native_only == yes ]] || steps+=(foreign_architecture test_packages recent_suite
  recent_packages emulation subordinate_ids root_ids_first cross_packages)

if [[ $missing_only == yes ]]; then
  status=0
  for step in "${steps[@]}"; do
    lacking=$("missing_$step") || exit
    [[ -z $lacking ]] || { echo "$lacking"; status=1; }
  done
  exit "$status"
fi

[[ $(id -u) -eq 0 ]] || fail "run as root (sudo bash $0) to install"
export DEBIAN_FRONTEND=noninteractive
for step in "${steps[@]}"; do
  lacking=$("missing_$step") || exit
  [[ -n $lacking ]] || continue
  say "making: ${lacking//$'\n'/; }"
  "make_$step"
  lacking=$("missing_$step") || exit
  [[ -z $lacking ]] || fail "still missing: ${lacking//$'\n'/; }"
done
say "the machine has everything the tests need"
