#!/usr/bin/env bash
# Configures and builds lumbra in build/ (and, with --asan, the sanitizer
# build in build-asan/). Run from anywhere.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

configure() {  # dir, extra cmake args...
  local dir=$1; shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  fi
}

configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
if [ "${1:-}" = "--asan" ]; then
  configure build-asan -DCMAKE_BUILD_TYPE=Debug -DLUMBRA_SANITIZE=ON
  cmake --build build-asan -j "$jobs"
fi
