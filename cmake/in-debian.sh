#!/usr/bin/env bash
# Makes a minimal, clean system of a Debian release in a scratch folder,
# puts a fresh clone of this project into it, and runs a command there: by
# default the README's test command, which sets that system up as it would
# a newcomer's machine and then builds and tests everything. Use it before
# a change that touches what the tests install or how the programs are
# built, to see it on the release that the machine does not run.
#   sudo bash cmake/in-debian.sh RELEASE [COMMAND]
#     RELEASE  bookworm (Debian 12) or trixie (Debian 13)
#     COMMAND  run by bash in the clone's folder (default: bash cmake/test.sh)
# Debian's mmdebstrap makes the system, from the mirror of the machine's
# own apt sources; the machine's own packages are left alone. The command
# runs as root in a mount and process namespace of its own: its /proc, its
# terminals and its /dev/shm go when it ends, together with every process
# it left. The folder goes at the end too, whatever happened. The exit
# status is the command's. The kernel is the machine's: setup.sh there
# changes none of its settings (SETUP_KERNEL=leave). Where 32-bit programs
# need qemu registered with the kernel's binfmt_misc (cmake/setup.sh says
# when), the registration that setup.sh made on the machine itself serves;
# without one, setup.sh says so and stops.
set -euo pipefail

fail() {
  echo "in-debian: $*" >&2
  exit 1
}

case "${1:-}" in
  bookworm | trixie) release=$1 ;;
  *) fail "usage: sudo bash cmake/in-debian.sh bookworm|trixie [COMMAND]" ;;
esac
command=${2:-bash cmake/test.sh}
[[ $(id -u) -eq 0 ]] || fail "run as root: mmdebstrap makes the system as root"
command -v mmdebstrap >/dev/null ||
  fail "mmdebstrap is missing: apt-get install mmdebstrap (or bash cmake/setup.sh)"
project=$(cd "$(dirname "$0")/.." && pwd)
source "$project/cmake/debian-mirror.sh"

# The mirror of the machine's own sources, for the release and its
# updates.
mapfile -t sources < <(debian_sources "$release")
[[ ${#sources[@]} -gt 0 ]] || fail "found no Debian mirror among apt's sources"

scratch=$(mktemp -d "${TMPDIR:-/var/tmp}/in-debian.XXXXXX")
trap 'rm -rf --one-file-system "$scratch"' EXIT
root=$scratch/root

start=$SECONDS
echo "in-debian: making a minimal $release in $root"
# In a mount namespace of its own: what it mounts while it works goes with
# it, even if it is stopped halfway.
unshare --mount --propagation private -- \
  mmdebstrap --quiet --mode=root --variant=apt --include=git,ca-certificates \
  "$release" "$root" "${sources[@]}" ||
  fail "mmdebstrap could not make $release"
echo "in-debian: $release made in $((SECONDS - start)) s"

# A fresh clone: what is committed, as a newcomer would have it.
git clone --quiet --no-hardlinks "$project" "$root/project" ||
  fail "could not clone $project"

echo "in-debian: running in $release: $command"
start=$SECONDS
status=0
unshare --mount --pid --fork --propagation private -- \
  env root="$root" command="$command" bash -c '
    set -e
    mount -t proc proc "$root/proc"
    mount -t sysfs sysfs "$root/sys"
    mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$root/dev/pts"
    rm -f "$root/dev/ptmx"
    ln -s pts/ptmx "$root/dev/ptmx"
    mkdir -p "$root/dev/shm"
    mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
    exec chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin \
      LANG=C.UTF-8 TERM="${TERM:-dumb}" CI="${CI:-}" SETUP_KERNEL=leave \
      bash -c "cd /project && $command"' </dev/null || status=$?
echo "in-debian: the command ended with status $status after $((SECONDS - start)) s in $release"
exit "$status"
