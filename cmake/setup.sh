#!/usr/bin/env bash
# Sets up a Debian 12 (bookworm) or 13 (trixie) machine for the tests: the
# packages they need, the cross compilers and qemu-user of the Linux builds
# for other processors, what running 32-bit Windows programs takes (32-bit
# wine), and Debian's tools that build and test the Debian package
# (cmake/debian-packages.sh). Each step is skipped
# when it is already in place. On a release it does not know, it says so
# and changes nothing.
#
# Beyond installing packages, it changes the machine in these ways, each
# listed by --missing before it is made:
# - dpkg takes the i386 architecture (32-bit wine);
# - on Debian 12, apt's sources get bookworm-backports
#   (/etc/apt/sources.list.d/backports.sources), for a qemu-user and an
#   autopkgtest recent enough; Debian 13's own serve;
# - the user who builds the Debian packages (the one who called sudo, else
#   root) gets ranges of subordinate user and group ids (/etc/subuid,
#   /etc/subgid), where it has none, for sbuild's and autopkgtest's
#   namespaces;
# - only where the kernel cannot run a 32-bit program itself, as on virtual
#   machines whose hypervisor refuses 32-bit code, qemu-i386 is registered
#   with the kernel's binfmt_misc for i386 programs (binfmt-support's
#   update-binfmts), and binfmt_misc is mounted if it is not. A machine that
#   runs them natively is left as it is. With SETUP_KERNEL=leave in the
#   environment (cmake/in-debian.sh sets it), nothing is registered: a
#   registration already there serves, and without one, setup stops.
#
#   setup.sh [--native]            as root: do what is missing
#   setup.sh --missing [--native]  as anyone: list what is missing, one line
#                                  each; exit 1 when anything is
# --native: only what the builds for this machine need (the `default` and
# `clang` presets, with their shipping checks), not the other platforms,
# the fuzzers, the coverage report, the static analysis or the Debian
# package.
set -euo pipefail
source "$(dirname "$0")/debian-mirror.sh"

missing_only=no
native_only=no
for argument in "$@"; do
  case $argument in
    --missing) missing_only=yes ;;
    --native) native_only=yes ;;
    *)
      echo "usage: setup.sh [--missing] [--native]" >&2
      exit 2
      ;;
  esac
done

# The release, and where its qemu-user and autopkgtest come from: Debian
# 12's own qemu-user (7.2) ignores the fixed-address mappings that wine asks
# for, and takes some 50 s a run, and its autopkgtest (5.28) has no
# unshare runner; its backports suite has qemu-user 10.0 and autopkgtest
# 5.49, as Debian 13 has itself.
release=$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release 2>/dev/null | tr -d '"')
case $release in
  bookworm) recent_suite=bookworm-backports ;;
  trixie) recent_suite="" ;;
  *)
    echo "setup: this system is '$(sed -n 's/^PRETTY_NAME=//p' /etc/os-release 2>/dev/null | tr -d '"')'," \
      "not Debian 12 (bookworm) or 13 (trixie), the releases this script knows: nothing was changed" >&2
    exit 1
    ;;
esac

# The Debian packages of the builds for this machine, with what each is
# for; the same names in both releases, each release's default versions.
native_packages=(
  cmake ninja-build g++ clang     # the build, with both compilers
  libgtest-dev libgmock-dev       # the tests
  libbenchmark-dev                # the console layer's micro-benchmarks
  man-db                          # the manual pages render
  valgrind                        # memcheck
  locales                         # an ISO-8859-1 locale, made for a test
)
# The rest of the test command's.
packages=(
  g++-mingw-w64-i686-posix        # the 32-bit Windows build
  g++-mingw-w64-x86-64-posix      # the 64-bit Windows build
  wine64                          # both Windows builds' programs run under it
  libclang-rt-dev                 # sanitizers and libFuzzer for clang
  afl++                           # fuzzing the programs
  clang-tidy cppcheck             # static analysis
  gcovr                           # the coverage report
  stress-ng                       # both cores kept busy, to try the tests so
  git                             # the .zip's time: the last commit's
  mmdebstrap                      # clean systems of either release
  dpkg-dev sbuild uidmap          # the Debian package, built in one
  devscripts faketime             # git deborig, dch (a snapshot's date), hardening-check
  blhc                            # its build log's flags checked
  piuparts                        # installed, removed and purged in one
)
# The Linux builds for other processors: Debian's cross compilers, each
# with its sysroot; their programs run under qemu-user (below), which the
# tests name before each program (nothing is registered with the kernel
# for them).
cross_packages=(
  g++-aarch64-linux-gnu g++-arm-linux-gnueabihf g++-i686-linux-gnu
)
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
# Who builds the Debian packages: the user who called sudo, else root.
builder=${SUDO_USER:-root}
backports_source=/etc/apt/sources.list.d/backports.sources

# The kernel's handler for i386 programs (32-bit ELF executables).
binfmt_dir=/proc/sys/fs/binfmt_misc
handler=qemu-i386
interpreter=/usr/bin/qemu-i386
magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

# Stops with a line that says what failed.
fail() {
  echo "setup: $*" >&2
  exit 1
}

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

# Whether the suite of recent packages, where set, is among apt's sources.
has_recent_suite() {
  [[ -z $recent_suite ]] ||
    grep -rqsE "^[^#]*[[:space:]]$recent_suite([[:space:]]|$)" \
      /etc/apt/sources.list /etc/apt/sources.list.d/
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

# What the recent packages still lack, one line each.
missing_recent() {
  local package
  has_recent_suite || echo "apt source $recent_suite (in $backports_source)"
  for package in $(not_installed "${recent_packages[@]}"); do
    echo "package $package${recent_suite:+ (from $recent_suite)}"
  done
}

# Whether the builder has ranges of subordinate user and group ids.
has_subordinate_ids() {
  grep -qs "^$builder:" /etc/subuid && grep -qs "^$builder:" /etc/subgid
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
  local package architecture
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
  echo "setup: apt-get update"
  apt-get update -q || fail "apt-get update failed"
  updated=yes
}

wanted=$(not_installed "${native_packages[@]}")
if [[ -n $wanted ]]; then
  update_once
  echo "setup: installing" $wanted
  # shellcheck disable=SC2086  # one package a word
  apt-get install -y -q $wanted || fail "apt-get install of $(echo $wanted) failed"
fi
if [[ $native_only == yes ]]; then
  echo "setup: the machine has everything the builds for it need"
  exit 0
fi

for architecture in "${foreign_architectures[@]}"; do
  if ! foreign_architecture "$architecture"; then
    echo "setup: adding the $architecture architecture"
    dpkg --add-architecture "$architecture" ||
      fail "dpkg --add-architecture $architecture failed"
    updated=no
  fi
done

wanted=$(not_installed "${packages[@]}" "${i386_packages[@]}")
if [[ -n $wanted ]]; then
  update_once
  echo "setup: installing" $wanted
  # shellcheck disable=SC2086  # one package a word
  apt-get install -y -q $wanted || fail "apt-get install of $(echo $wanted) failed"
fi

# Adds the suite of recent packages, where set, to apt's sources, from the
# same mirror as the machine's own Debian sources, and installs the recent
# packages from it, each where missing.
install_recent() {
  if ! has_recent_suite; then
    mirror=$(debian_mirror)
    [[ -n $mirror ]] || fail "found no Debian mirror among apt's sources to take $recent_suite from"
    echo "setup: adding $recent_suite from $mirror"
    printf '%s\n' "Types: deb" "URIs: $mirror" "Suites: $recent_suite" \
      "Components: main" \
      "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" \
      >"$backports_source" || fail "could not write $backports_source"
    updated=no
  fi
  wanted=$(not_installed "${recent_packages[@]}")
  if [[ -n $wanted ]]; then
    update_once
    echo "setup: installing" $wanted "${recent_suite:+from $recent_suite}"
    # shellcheck disable=SC2086
    apt-get install -y -q --no-install-recommends ${recent_suite:+-t "$recent_suite"} $wanted ||
      fail "apt-get install of $(echo $wanted) ${recent_suite:+from $recent_suite} failed"
  fi
}

# qemu-user among them, which the registration below needs.
install_recent

if runs_32_bit; then
  echo "setup: 32-bit programs run here (natively, or through an emulator registered before): nothing to register"
else
  echo "setup: $wine32_loader does not run here: running 32-bit programs through qemu"
  [[ $kernel_changes != leave ]] ||
    fail "32-bit programs do not run here, and registering $interpreter for them with the" \
      "kernel would outlive this clean system: run 'sudo bash cmake/setup.sh' on the machine" \
      "itself first, whose registration serves here too"
  wanted=$(not_installed "${emulation_packages[@]}")
  if [[ -n $wanted ]]; then
    update_once
    echo "setup: installing" $wanted
    # shellcheck disable=SC2086
    apt-get install -y -q $wanted || fail "apt-get install of $(echo $wanted) failed"
  fi

  if [[ ! -e $binfmt_dir/register ]]; then
    echo "setup: mounting binfmt_misc"
    mount -t binfmt_misc binfmt_misc "$binfmt_dir" ||
      fail "could not mount binfmt_misc at $binfmt_dir"
  fi

  if ! handler_registered; then
    # Registered after qemu is installed: the fix-binary flag pins the
    # interpreter as it is now. Wine's 32-bit loader restarts itself through
    # the kernel, so the registration is needed, not only qemu.
    echo "setup: registering $interpreter for i386 programs"
    [[ -x $interpreter ]] || fail "$interpreter is missing (package qemu-user)"
    update-binfmts --package console-programs --remove "$handler" "$interpreter" \
      >/dev/null 2>&1 || true
    update-binfmts --package console-programs --install "$handler" "$interpreter" \
      --magic "$magic" --mask "$mask" --credentials yes --fix-binary yes ||
      fail "update-binfmts could not register $handler"
    handler_registered || fail "binfmt_misc handler $handler is not enabled"
  fi
  runs_32_bit || fail "$wine32_loader still does not run through $interpreter"
fi

if ! has_subordinate_ids; then
  # 65536 of each, past every range that either file gives already.
  first=$(cat /etc/subuid /etc/subgid 2>/dev/null |
    awk -F: 'BEGIN { end = 100000 } $2 + $3 > end { end = $2 + $3 } END { print end }')
  echo "setup: giving $builder subordinate ids from $first"
  usermod --add-subuids "$first-$((first + 65535))" \
    --add-subgids "$first-$((first + 65535))" "$builder" ||
    fail "usermod could not give $builder subordinate ids"
fi
wanted=$(not_installed "${cross_packages[@]}")
if [[ -n $wanted ]]; then
  update_once
  echo "setup: installing" $wanted
  # shellcheck disable=SC2086
  apt-get install -y -q --no-install-recommends $wanted ||
    fail "apt-get install of $(echo $wanted) failed"
fi

echo "setup: the machine has everything the tests need"
