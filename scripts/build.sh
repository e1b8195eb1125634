#!/usr/bin/env bash
# Configures and builds lumbra in build/ (and, with --asan, the sanitizer
# build in build-asan/; with --tsan, the ThreadSanitizer build in
# build-tsan/; with --clang, a build with clang in build-clang/).
# Run from anywhere.
#
#   scripts/build.sh [--asan] [--tsan] [--clang]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

# Whether compiler warnings fail these builds: off for a user's build (another
# compiler release may warn about what these do not), on in CI.
werror=${LUMBRA_WERROR:-OFF}

asan=false
tsan=false
clang=false
for arg in "$@"; do
  case $arg in
    --asan) asan=true ;;
    --tsan) tsan=true ;;
    --clang) clang=true ;;
    *) echo "usage: scripts/build.sh [--asan] [--tsan] [--clang]" >&2; exit 2 ;;
  esac
done

# Configures `dir` when it has not been, or when it was with other options
# (the options of the last configuration are kept beside the build), so that
# a changed option such as LUMBRA_WERROR takes effect on an existing build.
configure() {  # dir, extra cmake args...
  local dir=$1; shift
  local args="-G Ninja -DLUMBRA_WERROR=$werror $*"
  local stamp="$dir/lumbra-configure-options"
  if [ ! -f "$dir/build.ninja" ] || [ "$(cat "$stamp" 2>/dev/null)" != "$args" ]; then
    cmake -S . -B "$dir" -G Ninja -DLUMBRA_WERROR="$werror" "$@" >/dev/null
    printf '%s\n' "$args" > "$stamp"
  fi
}

configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
if $asan; then
  configure build-asan -DCMAKE_BUILD_TYPE=Debug -DLUMBRA_SANITIZE=ON
  cmake --build build-asan -j "$jobs"
fi
if $tsan; then
  # Optimised a little, so that the end-to-end runs stay quick.
  configure build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMBRA_TSAN=ON
  cmake --build build-tsan -j "$jobs"
fi
if $clang; then
  # Unoptimised: it is there to compile the whole tree (benchmarks included)
  # with a second compiler and run the unit tests, quickest without
  # optimisation.
  configure build-clang -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DLUMBRA_BENCH=ON
  cmake --build build-clang -j "$jobs"
fi
