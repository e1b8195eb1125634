#!/usr/bin/env bash
# Builds the Go parser's fuzz target with clang and libFuzzer and runs it for
# a bounded time (default 60 seconds) on a seed corpus taken from the Go
# tree's sources. Findings (crash-*, timeout-*) are written to
# $BUILD_DIR/parser-findings/ (BUILD_DIR defaults to build-fuzz).
#
#   scripts/fuzz-parser.sh [SECONDS] [extra libFuzzer flags...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
build=${BUILD_DIR:-build-fuzz}
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DLUMBRA_FUZZ=ON -DLUMBRA_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target parser_fuzz -j 4 >/dev/null

corpus=$build/parser-corpus
findings=$build/parser-findings
mkdir -p "$corpus" "$findings"
if [ -z "$(ls -A "$corpus")" ]; then
  # A sample of the Go tree's files (broken test files included), small ones
  # only so that the fuzzer mutates quickly.
  goroot=$(go env GOROOT 2>/dev/null || echo /usr/lib/go)
  find -L "$goroot/src" "$goroot/test" -name '*.go' -type f -size -12k 2>/dev/null |
    sort | awk 'NR % 25 == 0' | while read -r f; do
      cp "$f" "$corpus/$(echo "$f" | tr '/' '_')"
    done
fi
# A dictionary of Go's tokens helps the fuzzer past the lexer.
dict=$build/parser.dict
for t in break case chan const continue default defer else fallthrough for func go goto \
  if import interface map package range return select struct switch type var \
  '<-' '...' ':=' '&^=' '<<=' '>>=' '&&' '||' '++' '--' '==' '!=' '<=' '>=' '~' \
  '//' '/*' '*/' '//line ' '/*line ' '0x' '0b' '0o' '1e9' '.5' '1i' "'\\u00e9'" '"\\x41"' '`'; do
  printf '"%s"\n' "$(printf '%s' "$t" | sed 's/\\/\\\\/g; s/"/\\"/g')"
done > "$dict"
cd "$findings"
exec ../fuzz/parser_fuzz ../parser-corpus -dict=../parser.dict -max_total_time="$seconds" \
  -max_len=65536 -timeout=10 -rss_limit_mb=4096 "$@"
