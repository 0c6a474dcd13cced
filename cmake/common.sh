# shellcheck shell=sh
# What the project's shell scripts share: the Debian releases and the
# architectures that the project is built for, who builds its Debian
# packages, the machine's Debian mirror, and how a script runs a command
# into a log, reports and stops. A script sets
# `script`, its name in what it says, and `project`, the project's folder,
# then sources this file (POSIX sh, for the scripts run by sh and by bash
# alike):
#   script=setup
#   project=$(cd "$(dirname "$0")/.." && pwd)
#   . "$project/cmake/common.sh"

# Given by the script that sources this file.
script=${script:?the script that sources common.sh names itself in script}
project=${project:?the script that sources common.sh names the project in project}

# The Debian releases that the project is built and tested on, oldest
# first, each with its number, as its backports name it (~bpo12). The
# newest takes the package as Debian's unstable has it, the others a
# backport of it.
debian_release_numbers="bookworm=12 trixie=13"
debian_releases=$(echo "$debian_release_numbers" | sed 's/=[0-9]*//g')

# The number of the Debian release $1.
debian_release_number() {
  case " $debian_release_numbers " in
    *" $1="*) number=${debian_release_numbers#*"$1="} && echo "${number%% *}" ;;
    *) return 1 ;;
  esac
}

# The suite of recent packages that the release $1 takes some of the
# tests' packages from (setup.sh says which, and why), or nothing.
recent_suite_of() {
  case $1 in
    bookworm) echo bookworm-backports ;;
  esac
}

# The release's $1 (package, version or date), as cmake/release.cmake
# records it.
release_fact() {
  sed -n "s/^set(release_$1 \\([^)]*\\))\$/\\1/p" "$project/cmake/release.cmake"
}

# Runs the command after $1, its output into the log $1; where it fails,
# shows the log's last lines on standard error, and gives its status.
run_logged() {
  run_logged_log=$1
  shift
  "$@" >"$run_logged_log" 2>&1 && return 0
  run_logged_status=$?
  tail -n 40 "$run_logged_log" >&2
  return "$run_logged_status"
}

# Says what the script is doing, on a line of its own.
say() { printf '%s: %s\n' "$script" "$*"; }

# Stops with a line on standard error that says what failed.
fail() {
  printf '%s: %s\n' "$script" "$*" >&2
  exit 1
}

# Stops with how the script is called, status 2.
usage() {
  printf 'usage: %s\n' "$*" >&2
  exit 2
}

# Whether $1 is one of the releases.
is_debian_release() {
  case " $debian_releases " in
    *" $1 "*) [ -n "$1" ] ;;
    *) return 1 ;;
  esac
}

# Who the script works for, and who builds the Debian packages: run as root
# through sudo, the user who called it; else whoever runs this.
invoking_user() {
  if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ]; then echo "$SUDO_USER"; else id -un; fi
}

# Runs the command after $1 as the user $1, as root does for that user: with
# their HOME, USER and LOGNAME.
run_as() {
  run_as_user=$1
  shift
  runuser -u "$run_as_user" -- env HOME="$(getent passwd "$run_as_user" | cut -d: -f6)" \
    USER="$run_as_user" LOGNAME="$run_as_user" "$@"
}

# Whether the user $1 has ranges of subordinate user and group ids, which
# sbuild, mmdebstrap and autopkgtest need for namespaces of their own, as
# getsubids (package uidmap) finds them.
has_subordinate_ids() {
  getsubids "$1" >/dev/null 2>&1 && getsubids -g "$1" >/dev/null 2>&1
}

# Whether unshare --map-auto, through which those tools map ids, fails to
# map root's ranges for root because another user's line comes first in
# /etc/subuid or /etc/subgid: Debian 12's (util-linux 2.38) takes the first
# line for root, whoever's it is, which newuidmap then refuses.
root_ids_behind_others() {
  ! unshare --map-auto --map-root-user true >/dev/null 2>&1 &&
    ! { sed -n 1p /etc/subuid | grep -qE '^(root|0):' &&
      sed -n 1p /etc/subgid | grep -qE '^(root|0):'; }
}

# This machine's Debian release (its code name), or nothing.
machine_release() {
  sed -n 's/^VERSION_CODENAME=//p' /etc/os-release 2>/dev/null | tr -d '"'
}

# The Linux builds for other processors, as CMakePresets.json has them: a
# preset linux-ARCH (ARCH as Debian names it) whose toolchain file is
# cmake/toolchains/TRIPLET.cmake (the GNU triplet of Debian's cross
# compiler, g++-TRIPLET). Prints "ARCH TRIPLET" for each.
cross_builds() {
  awk -F'"' '
    $2 == "name" { name = $4 }
    $2 == "toolchainFile" && name ~ /^linux-/ {
      triplet = $4
      sub(/.*\//, "", triplet)
      sub(/\.cmake$/, "", triplet)
      print substr(name, 7), triplet
    }' "$project/CMakePresets.json"
}

# The Debian architectures that the project is built for, this machine's
# first, then those of the builds for other processors: a word each.
debian_architectures() (
  machine=$(dpkg --print-architecture)
  echo "$machine"
  cross_builds | awk -v machine="$machine" '$1 != machine { print $1 }'
)

# Prints the first URI among apt's sources (as apt-get indextargets reports
# them: enabled entries alone) of the Debian archive $1 (by default debian,
# the releases; debian-security for their security updates); nothing where
# there is none.
debian_mirror() {
  # shellcheck disable=SC2016  # apt's format, not the shell's
  apt-get indextargets --no-release-info --format '$(REPO_URI)' \
    'Created-By: Packages' | awk -v archive="${1:-debian}" '
      $0 ~ ("/" archive "/?$") && first == "" { first = $0 }
      END { if (first != "") print first }'
}

# Prints the apt sources of the release $1 from this machine's mirrors, a
# line each, as mmdebstrap takes them: the release, its updates and, where
# the machine has a mirror of them, its security updates. Stops the script
# where the machine has no Debian mirror.
debian_sources() (
  mirror=$(debian_mirror)
  security=$(debian_mirror debian-security)
  [ -n "$mirror" ] || fail "found no Debian mirror among apt's sources"
  echo "deb $mirror $1 main"
  echo "deb $mirror $1-updates main"
  [ -z "$security" ] || echo "deb $security $1-security main"
)
