#!/bin/sh
# The set-up's checks of what is missing stop where a tool that they ask
# fails, and show that tool's words: no failure is taken for an answer
# ("nothing missing"). Each tool that the checks ask is replaced in turn by
# a stand-in, first on PATH, that says so on standard error and exits 100,
# as apt does; `setup.sh --missing` must then exit non-zero, with the
# stand-in's words on its standard error. Each tool must be asked, but for
# apt-get on a release that takes no suite of recent packages: it is asked
# only for apt's list of suites.
#   setup_test.sh PROJECT_DIR
set -u
script=setup_test
project=$1
# shellcheck source=cmake/common.sh
. "$project/cmake/common.sh"
release=$(machine_release)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failures=0
for tool in dpkg-checkbuilddeps dpkg-query dpkg apt-get apt-cache; do
  stand_ins=$scratch/$tool
  mkdir "$stand_ins"
  cat >"$stand_ins/$tool" <<STAND_IN
#!/bin/sh
touch "$stand_ins/asked"
echo "E: the stand-in for $tool failed" >&2
exit 100
STAND_IN
  chmod +x "$stand_ins/$tool"
  status=0
  PATH="$stand_ins:$PATH" bash "$project/cmake/setup.sh" --missing \
    >"$stand_ins/out" 2>"$stand_ins/err" </dev/null || status=$?
  if [ ! -e "$stand_ins/asked" ]; then
    if [ "$tool" = apt-get ] && [ -z "$(recent_suite_of "$release")" ]; then
      echo "--   $tool: not asked on $release, which takes no suite of recent packages"
    else
      echo "FAIL $tool failing: setup.sh --missing did not ask it" >&2
      failures=$((failures + 1))
    fi
  elif [ "$status" -eq 0 ] || ! grep -q "the stand-in for $tool failed" "$stand_ins/err"; then
    echo "FAIL $tool failing: setup.sh --missing exited $status, saying on standard error:" >&2
    cat "$stand_ins/err" >&2
    failures=$((failures + 1))
  else
    echo "ok   $tool failing: exit $status, its words shown: $(tail -n 1 "$stand_ins/err")"
  fi
done
[ "$failures" -eq 0 ]
