#!/usr/bin/env bash
# The test command: sets up what the machine lacks (cmake/setup.sh, as root:
# directly when run as root, else through sudo), then builds and tests every
# preset and runs the static analysis (cmake/check.cmake) as the user, so
# that the work tree holds no file of root's:
#   bash cmake/test.sh        (or: sudo bash cmake/test.sh)
set -euo pipefail
script="test"
project=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=cmake/common.sh
. "$project/cmake/common.sh"
cd "$project"

if ! bash cmake/setup.sh --missing >/dev/null; then
  if [[ $(id -u) -eq 0 ]]; then
    bash cmake/setup.sh
  elif command -v sudo >/dev/null; then
    say "setting up the machine, as root through sudo"
    sudo bash cmake/setup.sh
  else
    bash cmake/setup.sh --missing >&2 || true
    fail "the machine lacks what the tests need (above), and there is no sudo:" \
      "run 'bash cmake/setup.sh' as root first"
  fi
fi

# Started as root through sudo: the rest runs as the user who called it.
user=$(invoking_user)
[[ $user == "$(id -un)" ]] || { run_as "$user" cmake -P cmake/check.cmake; exit; }
exec cmake -P cmake/check.cmake
