# shellcheck shell=bash
# Sourced by the scripts beside it: where this machine gets Debian from.

# Prints the first URI of apt's sources (.sources files, or sources.list)
# that is the Debian archive `archive` (by default `debian`, the releases;
# `debian-security` for their security updates); nothing where there is
# none.
debian_mirror() {
  local file files=()
  # Only those there: awk stops at the first file that it cannot open, as
  # the pattern itself is where no .sources file exists.
  for file in /etc/apt/sources.list.d/*.sources /etc/apt/sources.list; do
    [[ -r $file ]] && files+=("$file")
  done
  [[ ${#files[@]} -gt 0 ]] || return 0
  awk -v archive="${1:-debian}" '
    $1 == "URIs:" || $1 == "deb" {
      for (i = 2; i <= NF; i++)
        if ($i ~ ("/" archive "/?$")) { print $i; exit }
    }' "${files[@]}"
}

# Prints the apt sources of the release $1 (bookworm, trixie) from this
# machine's mirrors, one line each, as mmdebstrap takes them: the release,
# its updates and, where the machine has a mirror of them, its security
# updates. Nothing where the machine has no Debian mirror.
debian_sources() {
  local mirror security
  mirror=$(debian_mirror)
  security=$(debian_mirror debian-security)
  [[ -n $mirror ]] || return 0
  echo "deb $mirror $1 main"
  echo "deb $mirror $1-updates main"
  [[ -z $security ]] || echo "deb $security $1-security main"
}
