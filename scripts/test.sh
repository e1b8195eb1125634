#!/usr/bin/env bash
# Does all set-up, builds lumbra normally, under AddressSanitizer and
# UndefinedBehaviorSanitizer, under ThreadSanitizer, and with clang, and runs
# every test: all of them on the normal build (the oracle tests once per Go
# release: the installed one and those that setup.sh --toolchains unpacks),
# the unit and end-to-end tests on the two sanitizer builds, the unit tests
# on the clang build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --toolchains
bash scripts/build.sh --asan --tsan --clang
jobs=$(nproc 2>/dev/null || echo 2)
echo "== tests (normal build)"
ctest --test-dir build --output-on-failure -j "$jobs"
echo "== tests (sanitizer build: unit and end-to-end)"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE oracle
echo "== tests (ThreadSanitizer build: unit and end-to-end)"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" -LE oracle
echo "== tests (clang build: unit)"
ctest --test-dir build-clang --output-on-failure -j "$jobs" -L unit
