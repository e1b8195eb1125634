#!/usr/bin/env bash
# Installs, from Debian's packages, everything lumbra needs to build and test.
# Idempotent: installs only what is missing, and is quiet when everything is there.
#
#   scripts/setup.sh [--package]
#
# --package adds what scripts/package.sh needs to build the Debian package,
# check it with lintian and make a clean root to install it in.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libre2-dev libutf8proc-dev libssl-dev libgtest-dev
  clang libclang-rt-14-dev
  golang-go golang-src
  golang-github-spf13-cobra-dev golang-golang-x-tools-dev
)
if [ "${1:-}" = "--package" ]; then
  packages+=(dpkg-dev debhelper fakeroot debootstrap lintian)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "setup: need root or sudo to install: ${missing[*]}" >&2
  exit 1
fi

echo "setup: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq >/dev/null
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
