#!/bin/sh
# Builds the two programs, and nothing else, then starts the one named:
#   sh cmake/run.sh lightest_woman
#   sh cmake/run.sh random_diagonal
# It needs cmake, a C++20 compiler, and ninja or make; where one is missing
# it says so in one line that names the Debian package to install.
set -eu
cd "$(dirname "$0")/.."

# Stops with one line that says what is missing and where to get it.
missing() {
  echo "run: $1 is missing: install the Debian package $2 (sudo apt-get install $2)" >&2
  exit 1
}

case "${1:-}" in
  lightest_woman | random_diagonal) program=$1 ;;
  *)
    echo "usage: sh cmake/run.sh lightest_woman|random_diagonal" >&2
    exit 2
    ;;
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

# The build's own words go to a log; on failure they are shown.
log=build/programs.log
mkdir -p build
if ! { cmake --preset programs && cmake --build --preset programs; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "run: the build failed; its output is above and in $log" >&2
  exit 1
fi
exec "build/programs/$program"
