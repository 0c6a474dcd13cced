#!/usr/bin/env bash
# Runs a command in a minimal, clean system of a Debian release, in a
# fresh clone of this project: by default the README's test command, as on
# a newcomer's machine. mmdebstrap makes the system from the machine's own
# mirror; the system, and every mount and process that the command leaves,
# are thrown away after; the machine's packages and kernel settings are
# left alone. The exit status is the command's.
#   sudo bash cmake/in-debian.sh [--user] RELEASE [COMMAND]
#     --user   run the command as a user who may run anything through sudo
#              (newcomer, with the clone in their home), as the README's
#              test command is most often run; by default, as root
#     RELEASE  one of the releases that cmake/common.sh names
#     COMMAND  run by bash in the clone's folder (default: bash cmake/test.sh)
set -euo pipefail
script=in-debian
project=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=cmake/common.sh
. "$project/cmake/common.sh"

user=root
if [[ ${1:-} == --user ]]; then
  user=newcomer
  shift
fi
if [[ $# -lt 1 || $# -gt 2 ]] || ! is_debian_release "$1"; then
  usage "sudo bash cmake/in-debian.sh [--user] RELEASE [COMMAND]   (RELEASE: ${debian_releases// / or })"
fi
release=$1
command=${2:-bash cmake/test.sh}
[[ $(id -u) -eq 0 ]] || fail "run as root: mmdebstrap makes the system as root"
command -v mmdebstrap >/dev/null ||
  fail "mmdebstrap is missing: apt-get install mmdebstrap (or bash cmake/setup.sh)"

# The mirror of the machine's own sources, for the release and its
# updates.
sources_text=$(debian_sources "$release")
mapfile -t sources <<<"$sources_text"

# The clone, and the command's status, are kept beside the system, in a
# scratch folder of their own.
scratch=$(mktemp -d "${TMPDIR:-/var/tmp}/in-debian.XXXXXX")
trap 'rm -rf --one-file-system "$scratch"' EXIT
# A fresh clone: what is committed, as a newcomer would have it.
git clone --quiet --no-hardlinks "$project" "$scratch/project" ||
  fail "could not clone $project"
echo 1 >"$scratch/status"

say "making a minimal $release, then running there as $user: $command"
started=$SECONDS
# mmdebstrap gives the system the machine's /dev/shm: in the namespace, that
# is a new one, so that nothing the command leaves there outlives it.
# The hooks run in sh, where $1 is the system's folder; the clone's folder,
# the user and the command come in the environment. A user other than root
# is made with a home of their own, which holds the clone, and with sudo's
# leave to run anything, without a password, as a newcomer's own machine
# would give it.
export scratch command user TMPDIR=${TMPDIR:-/var/tmp}
# shellcheck disable=SC2016
unshare --mount --pid --fork --propagation private -- \
  sh -c 'mount -t tmpfs -o mode=1777 tmpfs /dev/shm && exec "$@"' sh \
  mmdebstrap --quiet --mode=root --variant=apt --include=git,ca-certificates,sudo,passwd \
  --customize-hook='set -e
    echo "127.0.1.1 $(hostname)" >>"$1/etc/hosts"  # as a machine names itself
    home=/root
    if [ "$user" != root ]; then
      chroot "$1" useradd --create-home --shell /bin/bash "$user"
      echo "$user ALL=(ALL:ALL) NOPASSWD: ALL" >"$1/etc/sudoers.d/$user"
      chmod 440 "$1/etc/sudoers.d/$user"
      home=/home/$user
    fi
    cp -a "$scratch/project" "$1$home/project"
    chroot "$1" chown -R "$user:" "$home/project"
    echo "$home" >"$scratch/home"' \
  --customize-hook='status=0
    home=$(cat "$scratch/home")
    # The system'"'"'s terminals as a machine has them: mmdebstrap mounts its
    # devpts with uid=5 where gid=5 is meant, so that every new terminal
    # belongs to user 5, and a user other than root cannot open the ones
    # they make (the tests drive the programs through such terminals). A
    # devpts of the right options goes over it while the command runs.
    mount -t devpts -o nosuid,noexec,gid=5,mode=620,ptmxmode=666 devpts "$1/dev/pts" ||
      { echo 1 >"$scratch/status"; exit 1; }
    chroot "$1" runuser -u "$user" -- /usr/bin/env -i HOME="$home" USER="$user" \
      LOGNAME="$user" PATH=/usr/sbin:/usr/bin:/sbin:/bin \
      LANG=C.UTF-8 TERM="${TERM:-dumb}" CI="${CI:-}" SETUP_KERNEL=leave \
      bash -c "cd ~/project && $command" </dev/null || status=$?
    umount "$1/dev/pts"
    echo "$status" >"$scratch/status"' \
  "$release" /dev/null "${sources[@]}" ||
  fail "mmdebstrap could not make $release, or run the command there"
status=$(cat "$scratch/status")
say "the command ended with status $status after $((SECONDS - started)) s in $release, as $user"
exit "$status"
