#!/bin/sh
# Builds the two programs, and nothing else, then starts the one named:
#   sh cmake/run.sh lightest_woman
#   sh cmake/run.sh random_diagonal
# It needs cmake, a C++20 compiler, and ninja or make; where one is missing
# it says so in one line that names the Debian package to install.
set -eu
script=run
project=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=cmake/common.sh
. "$project/cmake/common.sh"
cd "$project"

# Stops with one line that says what is missing and where to get it.
missing() {
  fail "$1 is missing: install the Debian package $2 (sudo apt-get install $2)"
}

case "${1:-}" in
  lightest_woman | random_diagonal) program=$1 ;;
  *) usage "sh cmake/run.sh lightest_woman|random_diagonal" ;;
esac

command -v cmake >/dev/null || missing cmake cmake
command -v "${CXX:-c++}" >/dev/null || command -v g++ >/dev/null ||
  command -v clang++ >/dev/null || missing "a C++ compiler" g++
if [ -z "${CMAKE_GENERATOR:-}" ]; then
  if command -v ninja >/dev/null; then
    export CMAKE_GENERATOR=Ninja
  elif command -v make >/dev/null; then
    export CMAKE_GENERATOR="Unix Makefiles"
  else
    missing "ninja (or make)" ninja-build
  fi
fi

# The build's own words go to a log; on failure, its end is shown.
build_programs() { cmake --preset programs && cmake --build --preset programs; }
log=build/programs.log
mkdir -p build
run_logged "$log" build_programs || fail "the build failed; the end of its output is above, all of it in $log"
exec "build/programs/$program"
