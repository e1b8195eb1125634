#!/usr/bin/env bash
# The side-by-side benchmark behind `scripts/bench.sh compare` (see there):
# lumbra's reports against `go list` on seven large projects of Debian's Go
# libraries: a table of medians and peak memory, and a table of each ratio
# beside its goal. Exits non-zero when a report's output differs from the
# one-thread run's.
#
# The goals: --imported --all-deps and --json at least 15 times as fast as
# go list; --imported --all-deps with GOMAXPROCS=1 within 1.3 times the
# one-thread floor; on two cores (lumbra and go list both pinned with
# taskset -c 0,1) at least 8 times as fast; peak memory below go list's.
#
# The floor: bench/fsfloor_bench replays only the file-system work of the
# listing (read each directory, take each entry's status, read each .go
# file to the end of its imports) for the directories that go list names for
# P/... and its dependencies, on one thread and on one per CPU.
#
# Environment: LUMBRA (the binary; default: built into build-bench/), RUNS
# (hyperfine runs per row, default 5), PROJECTS (space-separated import
# paths, default the seven below), GOROOT (default `go env GOROOT`), CORES
# (the two processors of the two-core runs, default 0,1).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-5}
projects=${PROJECTS:-"github.com/docker/docker github.com/containerd/containerd github.com/aws/aws-sdk-go github.com/Azure/azure-sdk-for-go github.com/aws/aws-sdk-go-v2 go.etcd.io/etcd google.golang.org/grpc"}
packages=(golang-github-docker-docker-dev golang-github-containerd-containerd-dev
  golang-github-aws-aws-sdk-go-dev golang-github-azure-azure-sdk-for-go-dev
  golang-github-aws-aws-sdk-go-v2-dev golang-etcd-server-dev golang-google-grpc-dev)

# as_root CMD...: runs CMD as root, through sudo when needed.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo "$@"
  else
    echo "bench: installing needs root or sudo: $*" >&2
    exit 1
  fi
}

# The workload and the tools, installed where missing.
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
command -v hyperfine >/dev/null 2>&1 || missing+=(hyperfine)
command -v taskset >/dev/null 2>&1 || missing+=(util-linux)
[ -x /usr/bin/time ] || missing+=(time)
command -v go >/dev/null 2>&1 || missing+=(golang-go)
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}" >&2
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >&2
fi

build=$root/build-bench
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMBRA_TESTS=OFF \
    -DLUMBRA_BENCH=ON >/dev/null
fi
cmake -S "$root" -B "$build" -DLUMBRA_BENCH=ON >/dev/null
targets=(fsfloor_bench)
[ -n "${LUMBRA:-}" ] || targets+=(lumbra)
if ! cmake --build "$build" --target "${targets[@]}" -j 4 >"$build/bench-build.log" 2>&1; then
  tail -20 "$build/bench-build.log" >&2
  echo "bench: building ${targets[*]} failed (log: $build/bench-build.log)" >&2
  exit 1
fi
lumbra=${LUMBRA:-$build/lumbra}
floor=$build/bench/fsfloor_bench

export GOROOT=${GOROOT:-$(go env GOROOT)}
export GOPATH=/usr/share/gocode GO111MODULE=off GOFLAGS=
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export GOCACHE=$work/gocache
unset GOMAXPROCS

# median CMD...: hyperfine's median wall time of CMD in milliseconds.
median() {
  hyperfine -N --style none --warmup 1 --runs "$runs" -i --export-json "$work/h.json" \
    -- "$*" >/dev/null 2>&1
  awk -F: '/"median"/ { gsub(/[ ,]/, "", $2); printf "%.0f", $2 * 1000; exit }' "$work/h.json"
}

# peak CMD...: the peak resident memory of one run of CMD in MB.
peak() {
  /usr/bin/time -v "$@" >/dev/null 2>"$work/time" || true
  awk -F: '/Maximum resident set size/ { printf "%.0f", $2 / 1024 }' "$work/time"
}

# same_output P ARGS...: whether lumbra prints the same (and exits the same)
# with and without GOMAXPROCS=1. Pointer addresses in record dumps vary
# from run to run, and are masked.
same_output() {
  local p=$1 rc1=0 rc2=0
  shift
  "$lumbra" --package-path "$p" "$@" >"$work/many.out" 2>"$work/many.err" || rc1=$?
  GOMAXPROCS=1 "$lumbra" --package-path "$p" "$@" >"$work/one.out" 2>"$work/one.err" || rc2=$?
  local f
  for f in many.out many.err one.out one.err; do
    sed -E 's/\(0x[0-9a-f]+\)/(0x)/g' "$work/$f" >"$work/$f.masked"
  done
  [ "$rc1" -eq "$rc2" ] && cmp -s "$work/many.out.masked" "$work/one.out.masked" &&
    cmp -s "$work/many.err.masked" "$work/one.err.masked"
}

# floor_ms P THREADS: the floor's median in milliseconds on THREADS threads.
floor_ms() {
  go list -e -deps -f '{{.Dir}}' "$1/..." 2>/dev/null | grep -v '^$' >"$work/dirs" || true
  "$floor" -j "$2" -n "$runs" - <"$work/dirs" | awk -v t="$2" '$2 == t { print $NF; exit }'
}


ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.1f", a / b; else print "-" }'; }

# goal_min A B GOAL: the ratio A / B beside the goal it must reach.
goal_min() {
  awk -v a="$1" -v b="$2" -v g="$3" 'BEGIN {
    if (b <= 0) { print "-"; exit }
    r = a / b; printf "%.1fx (goal >= %sx: %s)", r, g, (r >= g ? "met" : "not met") }'
}

# goal_max A B GOAL: the ratio A / B beside the bound it must stay within.
goal_max() {
  awk -v a="$1" -v b="$2" -v g="$3" 'BEGIN {
    if (b <= 0) { print "-"; exit }
    r = a / b; printf "%.2fx (goal <= %sx: %s)", r, g, (r <= g ? "met" : "not met") }'
}

# goal_below A B: A / B beside the goal of staying below 1.
goal_below() {
  awk -v a="$1" -v b="$2" 'BEGIN {
    if (b <= 0) { print "-"; exit }
    r = a / b; printf "%.2fx (goal < 1x: %s)", r, (r < 1 ? "met" : "not met") }'
}

cores=${CORES:-0,1}
pin=(taskset -c "$cores")
echo "lumbra: $lumbra"
echo "GOROOT=$GOROOT GOPATH=$GOPATH, $(nproc) CPUs, hyperfine medians of $runs runs (ms), peak memory of one run (MB); two cores: ${pin[*]}"
echo
measured=$work/measured
goals=$work/goals
{
  echo "| project | packages | lumbra --imported --all-deps | --json | --provided | --imported, GOMAXPROCS=1 | go list -e -deps -json | go list, GOMAXPROCS=1 | floor, 1 / $(nproc) threads | two cores: --imported / --json / go list | peak MB --imported / --json / go list |"
  echo "|---|---|---|---|---|---|---|---|---|---|---|"
} >"$measured"
{
  echo "| project | go list / --imported --all-deps | go list / --json | go list / --provided | GOMAXPROCS=1 --imported / one-thread floor | two cores: go list / --imported | two cores: go list / --json | peak memory lumbra / go list |"
  echo "|---|---|---|---|---|---|---|---|"
} >"$goals"
differ=()
for p in $projects; do
  if [ ! -d "$GOPATH/src/$p" ]; then
    echo "| $p | not installed |" | tee -a "$measured" >>"$goals"
    differ+=("$p: not installed")
    continue
  fi
  echo "measuring $p" >&2
  imp=$(median "$lumbra" --package-path "$p" --imported --all-deps)
  json=$(median "$lumbra" --package-path "$p" --json)
  prov=$(median "$lumbra" --package-path "$p" --provided)
  imp1=$(median env GOMAXPROCS=1 "$lumbra" --package-path "$p" --imported --all-deps)
  gl=$(median go list -e -deps -json "$p/...")
  gl1=$(median env GOMAXPROCS=1 go list -e -deps -json "$p/...")
  imp2=$(median "${pin[@]}" "$lumbra" --package-path "$p" --imported --all-deps)
  json2=$(median "${pin[@]}" "$lumbra" --package-path "$p" --json)
  gl2=$(median "${pin[@]}" go list -e -deps -json "$p/...")
  mem_imp=$(peak "$lumbra" --package-path "$p" --imported --all-deps)
  mem_json=$(peak "$lumbra" --package-path "$p" --json)
  mem_gl=$(peak go list -e -deps -json "$p/...")
  mem_lumbra=$((mem_imp > mem_json ? mem_imp : mem_json))
  floor1=$(floor_ms "$p" 1)
  floorn=$(floor_ms "$p" "$(nproc)")
  npkg=$(wc -l <"$work/dirs")
  echo "| $p | $npkg | $imp | $json | $prov | $imp1 | $gl | $gl1 | $floor1 / $floorn | $imp2 / $json2 / $gl2 | $mem_imp / $mem_json / $mem_gl |" >>"$measured"
  echo "| $p | $(goal_min "$gl" "$imp" 15) | $(goal_min "$gl" "$json" 15) | $(ratio "$gl" "$prov")x | $(goal_max "$imp1" "$floor1" 1.3) | $(goal_min "$gl2" "$imp2" 8) | $(goal_min "$gl2" "$json2" 8) | $(goal_below "$mem_lumbra" "$mem_gl") |" >>"$goals"
  for report in "--imported --all-deps" "--imported" "--json" "--provided" "--to-install"; do
    # shellcheck disable=SC2086
    same_output "$p" $report || differ+=("$p $report")
  done
done
echo "Measured (ms; packages: the directories go list names for P/... and its dependencies):"
echo
cat "$measured"
echo
echo "Ratios and goals:"
echo
cat "$goals"
echo
if [ ${#differ[@]} -gt 0 ]; then
  echo "FAILED: output differs from the GOMAXPROCS=1 run (or the project is missing):" >&2
  printf '  %s\n' "${differ[@]}" >&2
  exit 1
fi
echo "every report's output is the same as with GOMAXPROCS=1"
