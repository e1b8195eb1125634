#!/usr/bin/env bash
# Times lumbra against `go list` on the same workload and prints wall time,
# CPU time and peak memory of each run.
#
#   scripts/bench.sh [generated [N] | chain [N] | gocode PROJECT | compare]
#
# generated (the default): a workspace of N packages (default 2000) in one
#   project, written to a temporary GOPATH: packages in groups of 50, each
#   importing two or three packages of earlier groups, a few standard
#   packages and, for one package in five, a package of the project's vendor
#   tree; every package has an in-package test.
# chain: a project of N packages (default 3000) in one import chain, p0
#   importing p1 importing p2 and so on, each also importing fmt: every
#   listing reaches the rest of the chain, so the work of a package's
#   dependencies and staleness must stay in proportion to what it reaches.
# gocode PROJECT: a project of Debian's Go libraries under /usr/share/gocode,
#   e.g. github.com/spf13/cobra.
# compare: the side-by-side tables on seven large projects of Debian's Go
#   libraries (docker, containerd, aws-sdk-go, the Azure SDK, aws-sdk-go-v2,
#   etcd, grpc). Installs what is missing of them, of hyperfine and of GNU
#   time with apt-get (as root or through sudo), builds lumbra (Release, in
#   build-bench/) unless LUMBRA names a binary, then times with hyperfine,
#   for each project: lumbra --imported --all-deps, --json and --provided,
#   --imported --all-deps with GOMAXPROCS=1, and `go list -e -deps -json
#   P/...` (GO111MODULE=off) with and without GOMAXPROCS=1; the same
#   --imported --all-deps, --json and go list on two cores (taskset -c 0,1);
#   takes the peak memory of one run of each with /usr/bin/time -v, and
#   prints a table of medians and of the floor (only the file-system work of
#   the listing, on one thread and on one per CPU; bench/fsfloor_bench), then
#   a table of the ratios, each beside its goal. It fails when any lumbra
#   report differs from the same report run with GOMAXPROCS=1 (output and
#   exit status; the addresses that record dumps print for pointers differ
#   from run to run and are left out).
#   RUNS (default 5) sets hyperfine's runs.
#
# Environment: LUMBRA (the binary; default build/lumbra), GOROOT (default
# `go env GOROOT`), RUNS (repetitions of each measurement, default 3; the
# fastest is shown). Build first with scripts/build.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-generated}
if [ "$mode" = compare ]; then
  exec "$root/scripts/bench-compare.sh"
fi
lumbra=${LUMBRA:-$root/build/lumbra}
runs=${RUNS:-3}

if [ ! -x "$lumbra" ]; then
  echo "bench.sh: no lumbra binary at $lumbra (run scripts/build.sh)" >&2
  exit 1
fi
if ! command -v go >/dev/null 2>&1; then
  echo "bench.sh: the go command is needed for the comparison" >&2
  exit 1
fi
export GOROOT=${GOROOT:-$(go env GOROOT)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# generate DIR N: writes N packages of the project bench.example/proj into
# the GOPATH tree DIR.
generate() {
  local gopath=$1 n=$2 proj=bench.example/proj
  local src=$gopath/src/$proj
  local std=(fmt strings sort os io bytes errors strconv sync time net/http encoding/json)
  mkdir -p "$src/vendor"
  for v in 0 1 2 3 4; do
    mkdir -p "$src/vendor/vend.example/lib$v"
    printf 'package lib%d\n\nimport "strings"\n\nvar X = strings.ToUpper("v")\n' "$v" \
      >"$src/vendor/vend.example/lib$v/lib.go"
  done
  local i g dir imports j k
  for ((i = 0; i < n; i++)); do
    g=$((i / 50))
    dir=$src/g$g/p$i
    mkdir -p "$dir"
    imports="\t\"${std[i % ${#std[@]}]}\"\n\t\"${std[(i * 7 + 3) % ${#std[@]}]}\"\n"
    if ((g > 0)); then
      for k in 1 2 3; do
        ((k == 3 && i % 2 == 0)) && continue
        j=$(((i * 31 + k * 17) % (g * 50)))
        imports+="\t\"$proj/g$((j / 50))/p$j\"\n"
      done
    fi
    ((i % 5 == 0)) && imports+="\t\"vend.example/lib$((i % 5))\"\n"
    printf "// Package p%d is generated.\npackage p%d\n\nimport (\n$imports)\n" "$i" "$i" >"$dir/p.go"
    printf 'package p%d\n\nimport "testing"\n\nfunc TestX(t *testing.T) {}\n' "$i" >"$dir/p_test.go"
  done
}

# generate_chain DIR N: writes the chain of N packages of the project
# chain.example/proj into the GOPATH tree DIR.
generate_chain() {
  local src=$1/src/chain.example/proj n=$2 i
  for ((i = 0; i < n; i++)); do
    mkdir -p "$src/p$i"
    if ((i + 1 < n)); then
      printf '// Package p%d is generated.\npackage p%d\n\nimport (\n\t"fmt"\n\t"chain.example/proj/p%d"\n)\n\nvar _ = p%d.X\n\nvar X = fmt.Sprint(%d)\n' \
        "$i" "$i" $((i + 1)) $((i + 1)) "$i" >"$src/p$i/p.go"
    else
      printf '// Package p%d is generated.\npackage p%d\n\nimport "fmt"\n\nvar X = fmt.Sprint(%d)\n' \
        "$i" "$i" "$i" >"$src/p$i/p.go"
    fi
  done
}

case $mode in
  generated)
    n=${2:-2000}
    gopath=$work/gopath
    echo "generating $n packages..." >&2
    generate "$gopath" "$n"
    project=bench.example/proj
    ;;
  chain)
    n=${2:-3000}
    gopath=$work/gopath
    echo "generating a chain of $n packages..." >&2
    generate_chain "$gopath" "$n"
    project=chain.example/proj
    ;;
  gocode)
    gopath=/usr/share/gocode
    project=${2:?"usage: bench.sh gocode PROJECT"}
    ;;
  *)
    echo "usage: bench.sh [generated [N] | chain [N] | gocode PROJECT | compare]" >&2
    exit 2
    ;;
esac
export GOPATH=$gopath GO111MODULE=off GOFLAGS= GOCACHE=$work/gocache

# measure LABEL CMD...: runs CMD $runs times and prints the fastest run.
measure() {
  local label=$1 best="" line wall
  shift
  for ((r = 0; r < runs; r++)); do
    if [ -x /usr/bin/time ]; then
      /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$@" >"$work/out" 2>"$work/err" || true
      read -r wall user sys rss <"$work/time"
      line=$(printf '%-44s %7.2fs wall %7.2fs cpu %8d KB peak RSS' "$label" "$wall" \
        "$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')" "$rss")
    else
      local start end
      start=$(date +%s.%N)
      "$@" >"$work/out" 2>"$work/err" || true
      end=$(date +%s.%N)
      wall=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
      line=$(printf '%-44s %7.2fs wall' "$label" "$wall")
    fi
    if [ -z "$best" ] || awk -v w="$wall" -v b="$best" 'BEGIN { exit !(w < b) }'; then
      best=$wall
      best_line=$line
    fi
  done
  echo "$best_line  ($(wc -l <"$work/out") lines out)"
  if [ -s "$work/err" ]; then
    echo "    stderr: $(head -c 300 "$work/err")"
  fi
}

echo "workload: $project in $GOPATH (GOROOT $GOROOT)"
measure "lumbra --to-install" "$lumbra" --package-path "$project" --to-install
measure "lumbra --imported" "$lumbra" --package-path "$project" --imported
measure "lumbra --imported --all-deps" "$lumbra" --package-path "$project" --imported --all-deps
measure "go list -e -json $project/..." go list -e -json "$project/..."
