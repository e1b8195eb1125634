#!/usr/bin/env bash
# Measures the Go parser against gofmt over the same files: every .go file
# below the Go tree's src folder (or the directories given). Prints files,
# bytes, CPU seconds (and for lumbra MB per CPU second) and peak memory for
# both. Not a test: nothing is checked.
#
#   scripts/bench-parser.sh [DIR...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-bench}
# The benchmark programs are built only with LUMBRA_BENCH on.
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMBRA_TESTS=OFF -DLUMBRA_BENCH=ON >/dev/null
else
  cmake -S . -B "$build" -DLUMBRA_BENCH=ON >/dev/null
fi
cmake --build "$build" --target parser_bench -j 4 >/dev/null

if [ $# -eq 0 ]; then
  set -- "$(go env GOROOT)/src"
fi
list=$(mktemp)
trap 'rm -f "$list"' EXIT
find -L "$@" -name '*.go' -type f | sort > "$list"

echo "== lumbra parser"
"$build/bench/parser_bench" - < "$list"

if command -v gofmt >/dev/null; then
  echo "== gofmt -l -e (one process, the same files)"
  # A single gofmt process, so that its peak memory is comparable.
  /usr/bin/time -f "cpu_seconds %U+%S\npeak_rss_kb %M" \
    xargs -d '\n' -n 1000000 gofmt -l -e < "$list" >/dev/null 2>"$list.err" || true
  grep -E '^(cpu_seconds|peak_rss_kb)' "$list.err" || tail -2 "$list.err"
  rm -f "$list.err"
fi
