# Sourced by setup.sh and in-debian.sh: where this machine gets Debian from.

# Prints the first URI of apt's sources (.sources files, or sources.list)
# that is the Debian archive `archive` (by default `debian`, the releases;
# `debian-security` for their security updates); nothing where there is
# none.
debian_mirror() {
  awk -v archive="${1:-debian}" '
    $1 == "URIs:" || $1 == "deb" {
      for (i = 2; i <= NF; i++)
        if ($i ~ ("/" archive "/?$")) { print $i; exit }
    }' /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null || true
}
