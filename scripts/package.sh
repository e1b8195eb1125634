#!/usr/bin/env bash
# Makes the Debian source package from this checkout and builds the binary
# package from it, checks both with lintian and the .deb's contents, installs
# the .deb with dpkg -i in a clean Debian root made with debootstrap, and runs
# the installed lumbra there on the bundled example with GOROOT unset. When
# no clean root can be made, the package is installed on this machine
# instead and removed afterwards. Installs what is missing (scripts/setup.sh
# --package); needs root (or sudo) for that, debootstrap, chroot and dpkg -i.
#
#   scripts/package.sh [OUTPUT_DIR]
#
# The source package: the .orig.tar.gz is `git archive` of the checkout's
# tracked files as they are now (uncommitted changes included, untracked
# files not), without debian/, which goes into the .debian.tar.xz; the build
# is dpkg-buildpackage -us -uc in a temporary folder. Everything made (the
# .deb, .dsc, .orig.tar.gz, .debian.tar.xz, .buildinfo and .changes) and the
# log of every step (build.log, lintian.log, debootstrap.log, dpkg.log) is
# left in OUTPUT_DIR (default: a new folder lumbra-package.XXXXXX in $TMPDIR
# or /tmp), which the last line names, also when a step fails.
#
# Environment: JOBS (build parallelism, default 4), DEB_BUILD_OPTIONS (added
# to parallel=JOBS), DEB_BUILD_PROFILES (pkg.lumbra.oracle runs the oracle
# tests too; see debian/rules), LUMBRA_DEBOOTSTRAP_CACHE (an absolute folder
# where debootstrap keeps the packages it downloads, for later runs),
# LUMBRA_MIRROR (default: the Debian mirror of this machine's apt sources,
# scripts/debian-mirror.sh), LUMBRA_NO_CHROOT=1 (install on this machine).
set -euo pipefail
root_dir=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-4}
mirror=${LUMBRA_MIRROR:-$(bash "$root_dir/scripts/debian-mirror.sh")}

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "package.sh: needs root or sudo (debootstrap, chroot, dpkg -i)" >&2
  exit 1
fi
bash "$root_dir/scripts/setup.sh" --package

if [ -n "${1:-}" ]; then
  mkdir -p "$1"
  out_dir=$(cd "$1" && pwd)
else
  out_dir=$(mktemp -d "${TMPDIR:-/tmp}/lumbra-package.XXXXXX")
fi
chmod 755 "$out_dir"

work=$(mktemp -d)
# Tests that run as root drop to the user nobody, who must reach the build.
chmod 755 "$work"
installed_here=""
cleanup() {
  if [ -n "$installed_here" ]; then
    "${sudo[@]}" dpkg -r lumbra >/dev/null || echo "package.sh: could not remove lumbra" >&2
  fi
  "${sudo[@]}" rm -rf --one-file-system "$work"
}
trap cleanup EXIT

fail() {
  echo "package.sh: FAIL: $*" >&2
  echo "package.sh: the logs and what was made are in $out_dir" >&2
  exit 1
}

version=$(dpkg-parsechangelog -l "$root_dir/debian/changelog" -S Version)
upstream=${version%-*}
arch=$(dpkg --print-architecture)
name=lumbra_${version}_${arch}
deb=$out_dir/$name.deb
changes=$out_dir/$name.changes

echo "== the source package (git archive of the checkout)"
# The tracked files as they are now: a commit of the working tree when it has
# changes, else HEAD.
tree=$(git -C "$root_dir" stash create 2>/dev/null || true)
tree=${tree:-HEAD}
orig=$work/lumbra_$upstream.orig.tar.gz
src=$work/lumbra-$upstream
git -C "$root_dir" archive --format=tar --prefix="lumbra-$upstream/" "$tree" -- . ':(exclude)debian' |
  gzip -n -9 >"$orig"
mkdir -p "$src"
tar -xzf "$orig" -C "$work"
git -C "$root_dir" archive --format=tar "$tree" debian | tar -xf - -C "$src"

echo "== dpkg-buildpackage -us -uc (log: $out_dir/build.log)"
log=$out_dir/build.log
if ! (cd "$src" && DEB_BUILD_OPTIONS="parallel=$jobs ${DEB_BUILD_OPTIONS:-}" \
  dpkg-buildpackage -us -uc) >"$log" 2>&1; then
  tail -60 "$log" >&2
  fail "dpkg-buildpackage failed; its full log: $log"
fi
# What the .changes lists (the debug symbols' package among it), and itself.
for f in "$work"/lumbra_"$upstream"* "$work"/lumbra_"$version"* "$work"/lumbra-dbgsym_"$version"*; do
  if [ -f "$f" ]; then cp "$f" "$out_dir/"; fi
done
[ -f "$deb" ] || fail "no $deb was built"
[ -f "$out_dir/lumbra_$version.dsc" ] || fail "no lumbra_$version.dsc was made"
[ -f "$changes" ] || fail "no $changes was made"

echo "== lintian on $name.changes (log: $out_dir/lintian.log)"
# An initial upload closes no bug report: the one tag that must stay.
lintian --fail-on error,warning --suppress-tags initial-upload-closes-no-bugs \
  --display-info "$changes" >"$out_dir/lintian.log" 2>&1 ||
  { cat "$out_dir/lintian.log" >&2; fail "lintian reports errors or warnings"; }
if grep -q '^[EW]: ' "$out_dir/lintian.log"; then
  cat "$out_dir/lintian.log" >&2
  fail "lintian reports errors or warnings"
fi

echo "== checking the package's contents"
contents=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' | LC_ALL=C sort)
expected=$(printf '%s\n' usr/bin/lumbra usr/share/bash-completion/completions/lumbra \
  usr/share/doc/lumbra/README.md.gz usr/share/doc/lumbra/changelog.Debian.gz \
  usr/share/doc/lumbra/copyright usr/share/man/man1/lumbra.1.gz | LC_ALL=C sort)
[ "$contents" = "$expected" ] || fail "the package holds
$contents
instead of
$expected"
dpkg-deb -x "$deb" "$work/unpacked"
if readelf -S "$work/unpacked/usr/bin/lumbra" | grep -q '\.debug_info'; then
  fail "usr/bin/lumbra is not stripped"
fi
depends=$(dpkg-deb -f "$deb" Depends)
[ "$(dpkg-deb -f "$deb" Recommends)" = golang-go ] || fail "Recommends is not golang-go"
[ "$(dpkg-deb -f "$deb" Multi-Arch)" = foreign ] || fail "Multi-Arch is not foreign"
for lib in libre2 libutf8proc libssl libstdc++ libc6; do
  [[ $depends == *"$lib"* ]] || fail "Depends ($depends) names no $lib"
done

# The example as it is in the README: the JSON line and the provided packages.
example_json='{"packages":["example.com/greeter","example.com/greeter/native"],"dependencies":{"example.com/greeter":["github.com/acme/colors"],"example.com/greeter/cmd/greet":["example.com/greeter","example.com/greeter/native"],"example.com/greeter/native":["C"]},"tests":{"example.com/greeter":[]},"main":{"example.com/greeter/cmd/greet/main.go":["example.com/greeter","example.com/greeter/native"]}}'
example_provided=$'example.com/greeter\nexample.com/greeter/native'

# check_runs RUNNER...: runs the installed lumbra through RUNNER (a command
# that takes the program and its arguments, with GOROOT unset and GOPATH the
# example) and compares its reports with the expected ones.
check_runs() {
  local got
  got=$("$@" --version) || fail "lumbra --version failed"
  [ "$got" = "lumbra version $upstream" ] || fail "version line '$got', want 'lumbra version $upstream'"
  got=$("$@" --package-path example.com/greeter --provided) || fail "--provided failed"
  [ "$got" = "$example_provided" ] || fail "--provided printed: $got"
  got=$("$@" --package-path example.com/greeter --json) || fail "--json failed"
  [ "$got" = "$example_json" ] || fail "--json printed: $got"
  got=$("$@" --package-path example.com/greeter --imported --all-deps) || fail "--imported failed"
  grep -q '^info(fmt): ' <<<"$got" || fail "--imported --all-deps lists no standard package fmt"
  echo "   version line, --provided, --json and --imported --all-deps as expected"
}

# A clean root with only the package's dependencies and golang-go, which
# gives the Go tree that the package reads by default.
chroot_ok=""
if [ -z "${LUMBRA_NO_CHROOT:-}" ] && [ -n "$mirror" ] && command -v debootstrap >/dev/null 2>&1; then
  include=$(sed 's/([^)]*)//g; s/|[^,]*//g; s/[[:space:]]//g' <<<"$depends"),golang-go
  echo "== making a clean Debian root (debootstrap --include=$include)"
  cache=()
  if [ -n "${LUMBRA_DEBOOTSTRAP_CACHE:-}" ]; then
    mkdir -p "$LUMBRA_DEBOOTSTRAP_CACHE"
    cache=(--cache-dir="$LUMBRA_DEBOOTSTRAP_CACHE")
  fi
  suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-stable}")
  chroot_dir=$work/root
  if "${sudo[@]}" debootstrap --variant=minbase "${cache[@]}" --include="$include" \
    "$suite" "$chroot_dir" "$mirror" >"$out_dir/debootstrap.log" 2>&1; then
    chroot_ok=1
  else
    tail -5 "$out_dir/debootstrap.log" >&2
    echo "package.sh: no clean root could be made; installing on this machine" >&2
  fi
fi

if [ -n "$chroot_ok" ]; then
  echo "== dpkg -i in the clean root"
  "${sudo[@]}" cp "$deb" "$chroot_dir/tmp/"
  "${sudo[@]}" cp -r "$root_dir/example" "$chroot_dir/tmp/example"
  "${sudo[@]}" chroot "$chroot_dir" dpkg -i "/tmp/${deb##*/}" >"$out_dir/dpkg.log" 2>&1 ||
    { cat "$out_dir/dpkg.log" >&2; fail "dpkg -i failed in the clean root"; }
  [ -x "$chroot_dir/usr/bin/lumbra" ] || fail "no /usr/bin/lumbra after dpkg -i"
  "${sudo[@]}" chroot "$chroot_dir" /bin/bash -c \
    '. /usr/share/bash-completion/completions/lumbra && complete -p lumbra' >/dev/null ||
    fail "the installed completion does not register itself for lumbra"
  echo "== the installed lumbra on the example, GOROOT unset"
  in_root() {
    "${sudo[@]}" chroot "$chroot_dir" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root \
      GOPATH=/tmp/example /bin/sh -c 'cd /tmp/example && exec /usr/bin/lumbra "$@"' lumbra "$@"
  }
  check_runs in_root
else
  if dpkg-query -W -f='${Status}' lumbra 2>/dev/null | grep -q 'install ok installed'; then
    fail "lumbra is already installed on this machine; not replacing it"
  fi
  echo "== dpkg -i on this machine (removed afterwards)"
  installed_here=1
  "${sudo[@]}" dpkg -i "$deb" >"$out_dir/dpkg.log" 2>&1 ||
    { cat "$out_dir/dpkg.log" >&2; fail "dpkg -i failed"; }
  on_host() {
    (cd "$root_dir/example" && env -u GOROOT GOPATH="$root_dir/example" /usr/bin/lumbra "$@")
  }
  check_runs on_host
fi
echo "package.sh: $name.deb builds, passes lintian, installs and runs"
echo "package.sh: the .deb, the source package and the logs are in $out_dir"
