#!/usr/bin/env bash
# Installs, from Debian's packages, everything lumbra needs to build and test.
# Idempotent: installs only what is missing, and is quiet when everything is there.
#
#   scripts/setup.sh [--package] [--archive] [--toolchains [DIR]]
#
# --package adds what scripts/package.sh needs to build the Debian package,
# check it with lintian and make a clean root to install it in.
# --archive adds every Go library package of Debian that installs together
# (scripts/golang-archive-packages.txt), for the oracle tests over the whole
# archive (some minutes, some GB).
# --toolchains unpacks, without installing them, the Go toolchains of the
# other Debian releases (golang-1.N-go and golang-1.N-src for the releases
# below) into DIR (default $LUMBRA_TOOLCHAINS, else
# ${XDG_CACHE_HOME:-$HOME/.cache}/lumbra/toolchains): each GOROOT is then
# DIR/root/usr/lib/go-1.N. The packages come from the Debian mirror that this
# machine's apt sources name (or $LUMBRA_DEBIAN_MIRROR), with a private apt
# configuration under DIR/apt; needs neither root nor a change to the system.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

# The releases that Debian ships besides bookworm's go 1.19, and the suites
# that hold them (bookworm-backports: 1.21-1.23, trixie: 1.24, sid: the
# newest).
toolchain_releases=(1.21 1.22 1.23 1.24 1.26 1.27)
toolchain_suites=(bookworm-backports trixie sid)

want_package=false
want_archive=false
toolchains_dir=""
want_toolchains=false
while [ $# -gt 0 ]; do
  case $1 in
    --package) want_package=true ;;
    --archive) want_archive=true ;;
    --toolchains)
      want_toolchains=true
      if [ $# -gt 1 ] && [[ $2 != --* ]]; then
        toolchains_dir=$2
        shift
      fi
      ;;
    *) echo "usage: scripts/setup.sh [--package] [--archive] [--toolchains [DIR]]" >&2; exit 2 ;;
  esac
  shift
done

packages=(
  build-essential cmake ninja-build pkg-config
  libre2-dev libutf8proc-dev libssl-dev libgtest-dev
  clang libclang-rt-14-dev
  golang-go golang-src
  golang-github-spf13-cobra-dev golang-golang-x-tools-dev
  jq
)
if $want_package; then
  packages+=(dpkg-dev debhelper fakeroot debootstrap lintian)
fi
if $want_archive; then
  mapfile -t archive < <(grep -v '^[[:space:]]*\(#\|$\)' "$here/golang-archive-packages.txt")
  packages+=("${archive[@]}")
fi

install_missing() {
  local installed missing=()
  # One query for all of them: the archive alone names some two thousand.
  installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null |
    awk '$NF == "installed" && $(NF-1) == "ok" { print $1 }' | sort -u) || true
  mapfile -t missing < <(printf '%s\n' "${packages[@]}" | sort -u | comm -23 - <(printf '%s\n' "$installed"))
  [ ${#missing[@]} -eq 0 ] && return 0

  local sudo
  if [ "$(id -u)" -eq 0 ]; then
    sudo=()
  elif command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
  else
    echo "setup: need root or sudo to install: ${missing[*]}" >&2
    exit 1
  fi
  if [ ${#missing[@]} -gt 20 ]; then
    echo "setup: installing ${#missing[@]} packages" >&2
  else
    echo "setup: installing ${missing[*]}" >&2
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq >/dev/null
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Unpacks the toolchains that are not there yet.
unpack_toolchains() {
  local dir=${toolchains_dir:-${LUMBRA_TOOLCHAINS:-${XDG_CACHE_HOME:-$HOME/.cache}/lumbra/toolchains}}
  local need=() r
  for r in "${toolchain_releases[@]}"; do
    local goroot=$dir/root/usr/lib/go-$r
    if [ ! -x "$goroot/bin/go" ] || [ ! -f "$goroot/src/runtime/runtime.go" ]; then
      need+=("$r")
    fi
  done
  [ ${#need[@]} -eq 0 ] && return 0

  local mirror keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  mirror=$(bash "$here/debian-mirror.sh")
  if [ -z "$mirror" ]; then
    echo "setup: no Debian mirror in /etc/apt/sources.list(.d); set LUMBRA_DEBIAN_MIRROR" >&2
    exit 1
  fi
  [ -f "$keyring" ] || { echo "setup: $keyring is missing (package debian-archive-keyring)" >&2; exit 1; }
  echo "setup: unpacking go ${need[*]} into $dir" >&2
  local apt=$dir/apt
  mkdir -p "$apt/etc/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial" "$dir/debs" "$dir/root"
  local s
  for s in "${toolchain_suites[@]}"; do
    echo "deb [signed-by=$keyring] $mirror $s main"
  done >"$apt/etc/sources.list"
  local opts=(
    -o "Dir::Etc::SourceList=$apt/etc/sources.list"
    -o "Dir::Etc::SourceParts=$apt/etc/sources.list.d"
    -o "Dir::Etc::Preferences=/dev/null" -o "Dir::Etc::PreferencesParts=$apt/etc/sources.list.d"
    -o "Dir::State::Lists=$apt/lists" -o "Dir::State::status=/dev/null"
    -o "Dir::Cache=$apt/cache" -o "Debug::NoLocking=1"
    -o "APT::Sandbox::User=$(id -un)" -o "Acquire::Languages=none"
  )
  apt-get "${opts[@]}" -qq update >/dev/null
  local debs=()
  for r in "${need[@]}"; do debs+=("golang-$r-go" "golang-$r-src"); done
  local deb
  for deb in "${debs[@]}"; do rm -f "$dir/debs/${deb}"_*.deb; done
  (cd "$dir/debs" && apt-get "${opts[@]}" -qq download "${debs[@]}" >/dev/null)
  for deb in "${debs[@]}"; do
    dpkg-deb -x "$dir/debs/${deb}"_*.deb "$dir/root"
  done
  for r in "${need[@]}"; do
    "$dir/root/usr/lib/go-$r/bin/go" version >/dev/null ||
      { echo "setup: $dir/root/usr/lib/go-$r/bin/go does not run" >&2; exit 1; }
  done
}

install_missing
if $want_toolchains; then
  unpack_toolchains
fi
