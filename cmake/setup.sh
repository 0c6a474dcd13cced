#!/usr/bin/env bash
# Sets up a machine of one of the Debian releases that cmake/common.sh
# names with what the tests need, and what builds the Debian package: the
# package's build dependencies, the compilers and emulators of the other
# platforms, and Debian's packaging tools. Each step is skipped where it is
# in place. Beyond installing packages it changes the machine in the ways
# that the README lists, each listed by --missing before it is made. On a
# release it does not know, it says so and changes nothing.
#   setup.sh [--native]            as root: do what is missing
#   setup.sh --missing [--native]  as anyone: list what is missing, one line
#                                  each; exit 1 when anything is
# --native: only what the builds for this machine need (the `default` and
# `clang` presets, with their shipping checks), not the other platforms,
# the fuzzers, the coverage report, the static analysis or the Debian
# package.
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
recent_suite=""
[[ $release != bookworm ]] || recent_suite=bookworm-backports

# The builds for this machine need what the Debian package's build needs
# (debian/control's Build-Depends, with build-essential: apt-get build-dep
# installs them, dpkg-checkbuilddeps tells which are missing), and besides:
native_packages=(
  clang                           # the build with the other compiler
  libbenchmark-dev                # the console layer's micro-benchmarks
)
# The rest of the test command's.
packages=(
  g++-mingw-w64-i686-posix        # the 32-bit Windows build
  g++-mingw-w64-x86-64-posix      # the 64-bit Windows build
  wine64                          # both Windows builds' programs run under it
  libclang-rt-dev                 # sanitizers and libFuzzer for clang
  afl++                           # fuzzing the programs
  clang-tidy cppcheck shellcheck  # static analysis
  gcovr                           # the coverage report
  stress-ng                       # both cores kept busy, to try the tests so
  git                             # the .zip's time: the last commit's
  mmdebstrap                      # clean systems of either release
  sbuild uidmap passwd            # the Debian package, built in one (usermod:
                                  # its namespaces' subordinate ids)
  devscripts faketime             # git deborig, dch (a snapshot's date), hardening-check
  blhc                            # its build log's flags checked
  piuparts                        # installed, removed and purged in one
)
# The Linux builds for other processors (CMakePresets.json): Debian's cross
# compilers, each with its sysroot; their programs run under qemu-user
# (below), which the tests name before each program (nothing is registered
# with the kernel for them).
mapfile -t cross_packages < <(cross_builds | awk '{ print "g++-" $2 }')
# The architectures whose packages dpkg takes besides the machine's own:
# i386, for 32-bit wine.
foreign_architectures=(i386)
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
# Who builds the Debian packages: the user who called sudo, else whoever
# runs this (a user asking what is missing, or root itself).
builder=${SUDO_USER:-$(id -un)}
backports_source=/etc/apt/sources.list.d/backports.sources

# The kernel's handler for i386 programs (32-bit ELF executables), which
# update-binfmts registers in the project's name.
binfmt_dir=/proc/sys/fs/binfmt_misc
handler=qemu-i386
interpreter=/usr/bin/qemu-i386
magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
binfmt_package=$(release_fact package)

# Whether the package $1 is installed.
installed() {
  [[ $(dpkg-query -W -f='${Status}' "$1" 2>/dev/null) == 'install ok installed' ]]
}

# Whether dpkg takes packages of the architecture $1 beside its own. (A
# grep -q in a pipe would end before dpkg has written every line: under
# pipefail, dpkg's broken pipe then reads as an answer of no.)
foreign_architecture() {
  grep -qx "$1" <<<"$(dpkg --print-foreign-architectures)"
}

# The packages among the arguments that are not installed.
not_installed() {
  local package
  for package in "$@"; do installed "$package" || echo "$package"; done
}

# The build dependencies of debian/control that are not installed, as
# dpkg-checkbuilddeps words them; all of them, in a word, where dpkg-dev,
# which has it, is missing itself.
unmet_build_dependencies() {
  local said
  if ! command -v dpkg-checkbuilddeps >/dev/null; then
    echo "debian/control's Build-Depends"
  elif ! said=$(dpkg-checkbuilddeps "$project/debian/control" 2>&1); then
    sed -n 's/.*Unmet build dependencies: //p' <<<"$said"
  fi
}

# Whether the suite of recent packages, where set, is among apt's sources.
has_recent_suite() {
  # shellcheck disable=SC2016  # apt's format, not the shell's
  [[ -z $recent_suite ]] ||
    grep -qx "$recent_suite" <<<"$(apt-get indextargets --no-release-info --format '$(RELEASE)')"
}

# Whether the i386 handler is registered with the kernel and enabled.
handler_registered() {
  [[ -r $binfmt_dir/$handler ]] && grep -qx enabled "$binfmt_dir/$handler"
}

# Whether 32-bit wine runs here: natively, or through a registered
# emulator. Only once wine32 is installed can this be told.
runs_32_bit() {
  timeout 120 "$wine32_loader" --version >/dev/null 2>&1
}

# Whether the builder has ranges of subordinate user and group ids.
has_subordinate_ids() {
  grep -qs "^$builder:" /etc/subuid && grep -qs "^$builder:" /etc/subgid
}

# What the recent packages still lack, one line each.
missing_recent() {
  local package
  has_recent_suite || echo "apt source $recent_suite (in $backports_source)"
  for package in $(not_installed "${recent_packages[@]}"); do
    echo "package $package${recent_suite:+ (from $recent_suite)}"
  done
}

# What running 32-bit programs through qemu still lacks, one line each.
missing_emulation() {
  local package
  for package in $(not_installed "${emulation_packages[@]}"); do echo "package $package"; done
  [[ -e $binfmt_dir/register ]] || echo "binfmt_misc mounted at $binfmt_dir"
  handler_registered || echo "binfmt_misc handler $handler: $interpreter for i386 programs"
}

# What is missing, one line each. Emulation is asked for only once wine32
# is installed and the kernel cannot run it.
missing() {
  local package architecture unmet
  unmet=$(unmet_build_dependencies)
  [[ -z $unmet ]] || echo "build dependencies: $unmet"
  for package in $(not_installed "${native_packages[@]}"); do
    echo "package $package"
  done
  [[ $native_only == yes ]] && return
  for package in $(not_installed "${packages[@]}" "${cross_packages[@]}"); do
    echo "package $package"
  done
  missing_recent
  has_subordinate_ids || echo "subordinate ids for $builder (/etc/subuid, /etc/subgid)"
  for architecture in "${foreign_architectures[@]}"; do
    foreign_architecture "$architecture" ||
      echo "the $architecture architecture in dpkg"
  done
  if [[ -n $(not_installed "${i386_packages[@]}") ]]; then
    for package in $(not_installed "${i386_packages[@]}"); do echo "package $package"; done
  elif ! runs_32_bit; then
    echo "32-bit programs do not run: $wine32_loader --version fails"
    missing_emulation
  fi
}

if [[ $missing_only == yes ]]; then
  needed=$(missing)
  [[ -z $needed ]] && exit 0
  echo "$needed"
  exit 1
fi

[[ $(id -u) -eq 0 ]] || fail "run as root (sudo bash $0) to install: $(missing | paste -sd, -)"
export DEBIAN_FRONTEND=noninteractive
updated=no
# apt-get update, once, before the first install.
update_once() {
  [[ $updated == yes ]] && return
  say "apt-get update"
  apt-get update -q || fail "apt-get update failed"
  updated=yes
}

# Installs the packages after "--" that are missing, with apt-get's
# options before it.
apt_install() {
  local options=() wanted=()
  while [[ $1 != -- ]]; do
    options+=("$1")
    shift
  done
  shift
  mapfile -t wanted < <(not_installed "$@")
  [[ ${#wanted[@]} -gt 0 ]] || return 0
  update_once
  say "installing ${wanted[*]}"
  apt-get install -y -q "${options[@]}" "${wanted[@]}" ||
    fail "apt-get install of ${wanted[*]} failed"
}

if [[ -n $(unmet_build_dependencies) ]]; then
  update_once
  say "installing the build dependencies of debian/control"
  apt-get build-dep -y -q "$project" || fail "apt-get build-dep of debian/control failed"
fi
apt_install -- "${native_packages[@]}"
if [[ $native_only == yes ]]; then
  say "the machine has everything the builds for it need"
  exit 0
fi

for architecture in "${foreign_architectures[@]}"; do
  if ! foreign_architecture "$architecture"; then
    say "adding the $architecture architecture"
    dpkg --add-architecture "$architecture" ||
      fail "dpkg --add-architecture $architecture failed"
    updated=no
  fi
done

apt_install -- "${packages[@]}" "${i386_packages[@]}"

# Adds the suite of recent packages, where set, to apt's sources, from the
# same mirror as the machine's own Debian sources, and installs the recent
# packages from it, each where missing.
install_recent() {
  local mirror
  if ! has_recent_suite; then
    mirror=$(debian_mirror)
    [[ -n $mirror ]] || fail "found no Debian mirror among apt's sources to take $recent_suite from"
    say "adding $recent_suite from $mirror"
    printf '%s\n' "Types: deb" "URIs: $mirror" "Suites: $recent_suite" \
      "Components: main" \
      "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" \
      >"$backports_source" || fail "could not write $backports_source"
    updated=no
  fi
  apt_install --no-install-recommends ${recent_suite:+-t "$recent_suite"} -- "${recent_packages[@]}"
}

# qemu-user among them, which the registration below needs.
install_recent

if runs_32_bit; then
  say "32-bit programs run here (natively, or through an emulator registered before): nothing to register"
else
  say "$wine32_loader does not run here: running 32-bit programs through qemu"
  [[ $kernel_changes != leave ]] ||
    fail "32-bit programs do not run here, and registering $interpreter for them with the" \
      "kernel would outlive this clean system: run 'sudo bash cmake/setup.sh' on the machine" \
      "itself first, whose registration serves here too"
  apt_install -- "${emulation_packages[@]}"

  if [[ ! -e $binfmt_dir/register ]]; then
    say "mounting binfmt_misc"
    mount -t binfmt_misc binfmt_misc "$binfmt_dir" ||
      fail "could not mount binfmt_misc at $binfmt_dir"
  fi

  if ! handler_registered; then
    # Registered after qemu is installed: the fix-binary flag pins the
    # interpreter as it is now. Wine's 32-bit loader restarts itself through
    # the kernel, so the registration is needed, not only qemu.
    say "registering $interpreter for i386 programs"
    [[ -x $interpreter ]] || fail "$interpreter is missing (package qemu-user)"
    update-binfmts --package "$binfmt_package" --remove "$handler" "$interpreter" \
      >/dev/null 2>&1 || true
    update-binfmts --package "$binfmt_package" --install "$handler" "$interpreter" \
      --magic "$magic" --mask "$mask" --credentials yes --fix-binary yes ||
      fail "update-binfmts could not register $handler"
    handler_registered || fail "binfmt_misc handler $handler is not enabled"
  fi
  runs_32_bit || fail "$wine32_loader still does not run through $interpreter"
fi

if ! has_subordinate_ids; then
  # A fresh system may have neither file, which usermod will not make.
  for file in /etc/subuid /etc/subgid; do
    [[ -e $file ]] || install -m 644 /dev/null "$file" || fail "could not make $file"
  done
  # 65536 of each, past every range that either file gives already.
  first=$(awk -F: 'BEGIN { end = 100000 } $2 + $3 > end { end = $2 + $3 } END { print end }' \
    /etc/subuid /etc/subgid)
  say "giving $builder subordinate ids from $first"
  usermod --add-subuids "$first-$((first + 65535))" \
    --add-subgids "$first-$((first + 65535))" "$builder" ||
    fail "usermod could not give $builder subordinate ids"
fi
apt_install --no-install-recommends -- "${cross_packages[@]}"

say "the machine has everything the tests need"
