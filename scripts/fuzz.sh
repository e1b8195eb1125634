#!/usr/bin/env bash
# Builds every libFuzzer target but the parser's (scripts/fuzz-parser.sh has
# that one) with clang and runs each for a bounded time on a small seed
# corpus written here. Findings (crash-*, timeout-*, leak-*) go to
# $BUILD_DIR/findings/TARGET/ (BUILD_DIR defaults to build-fuzz).
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS is per target (default 60); the targets default to all of dirscan,
# cgo, cli, quote, constraint and buildid.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(dirscan cgo cli quote constraint buildid)
build=${BUILD_DIR:-build-fuzz}
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DLUMBRA_FUZZ=ON -DLUMBRA_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j 4 --target "${targets[@]/%/_fuzz}" >/dev/null

# seed DIR NAME TEXT: writes one seed file (TEXT goes through printf %b).
seed() { mkdir -p "$1"; printf '%b' "$3" >"$1/$2"; }

seeds() {
  local d=$1
  case $2 in
  dirscan)
    seed "$d" pkg 'package p\n'
    seed "$d" doc '// Package p is here.\npackage p // import "p"\n\nimport (\n\t"fmt"\n\tx "os"\n)\n'
    seed "$d" cgo '// #cgo CFLAGS: -I${SRCDIR}/inc\n// #include <stdio.h>\nimport "C"\npackage p\n'
    seed "$d" cgo2 'package p\n\n/*\n#cgo linux LDFLAGS: -lm\n*/\nimport "C"\nimport _ "unsafe"\n'
    seed "$d" build '// +build linux,!cgo\n\n//go:build linux && !cgo\n\npackage p\n'
    seed "$d" binonly '//go:binary-only-package\n\npackage p\n'
    seed "$d" ctest '/* comment */\n#include "x.h"\n'
    seed "$d" bad 'package p; import "a\\x00b"; import ( "b" . "c" ) func'
    seed "$d" nul 'package p\n\x00\n'
    seed "$d" main 'package main\nimport "p/../q"\nfunc main() {}\n'
    ;;
  cgo)
    seed "$d" cflags '#cgo CFLAGS: -I inc -DX=1 "-Da b" '"'"'-L lib'"'"'\n'
    seed "$d" cond '#cgo linux,amd64 !windows LDFLAGS: -L${SRCDIR}/lib -lfoo\n'
    seed "$d" pkgconfig '#cgo pkg-config: gtk+-3.0 --static\n#cgo CXXFLAGS: -std=c++11\n#cgo FFLAGS: -O2\n'
    seed "$d" bad '#cgo nosuchverb: x\n#cgo CFLAGS -I\n#cgo CPPFLAGS: `rm`\n'
    seed "$d" escape '#cgo CFLAGS: a\\ b "c\\"d" '"'"'e'"'"'f\n'
    ;;
  cli)
    seed "$d" plain '--package-path\0p\0--json'
    seed "$d" many '-d\0vendor\0--ignore-tree=a/b\0-r\0^x\0--provided\0--imported\0-e\0.md\0--tests=true\0p'
    seed "$d" help 'help\0--json'
    seed "$d" both '-p\0a\0--package-path\0b\0--to-install'
    seed "$d" bad '--nosuch\0--tests=maybe\0-\0--\0-x'
    seed "$d" version '-v'
    seed "$d" regex '--package-path\0p\0--json\0--ignore-regex\0(a'
    ;;
  quote)
    seed "$d" ascii 'hello, "world"\\\n'
    seed "$d" utf8 '\xc3\xa9\xe2\x80\xa8\xf0\x9f\x98\x80\x7f'
    seed "$d" bad '\xff\xc3\x28\xed\xa0\x80\xf4\x90\x80\x80'
    seed "$d" lit '"a\\tb\\u00e9\\U0001F600\\x41\\101"'
    seed "$d" raw '`a\r\nb`'
    seed "$d" rune "'\\\\u00e9'"
    ;;
  constraint)
    seed "$d" plus '// +build linux,amd64 !cgo\n// +build go1.5\n\npackage p\n'
    seed "$d" gobuild '//go:build (linux || darwin) && !arm\n\npackage p\n'
    seed "$d" name 'x_linux_amd64_test.go'
    seed "$d" cgo 'CFLAGS: -I/x'
    ;;
  buildid)
    seed "$d" archive '!<arch>\n__.PKGDEF       0           0     0     644     6513      `\ngo object linux amd64 go1.9 X:framepointer\nbuild id "abc"\n'
    # Executables cut to the fuzzer's length limit: one of the Go tree's
    # (its build identifier note comes first) and one of the system's.
    gofmt=$(go env GOROOT 2>/dev/null || echo /usr/lib/go)/bin/gofmt
    [ -f "$gofmt" ] && head -c 4096 "$gofmt" >"$d/goelf"
    head -c 4096 /bin/true >"$d/elf"
    seed "$d" elf32 '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
    ;;
  esac
}

status=0
for t in "${targets[@]}"; do
  corpus=$build/corpus/$t
  findings=$build/findings/$t
  mkdir -p "$corpus" "$findings"
  [ -n "$(ls -A "$corpus")" ] || seeds "$corpus" "$t"
  echo "== ${t}_fuzz for ${seconds}s"
  (cd "$findings" && "$OLDPWD/$build/fuzz/${t}_fuzz" "$OLDPWD/$corpus" -max_total_time="$seconds" \
    -max_len=4096 -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 2>"$OLDPWD/$build/findings/$t.log") ||
    { status=1; echo "   findings in $findings (log: $build/findings/$t.log)"; }
done
exit $status
