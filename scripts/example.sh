#!/usr/bin/env bash
# Does all set-up, builds lumbra, and runs each of its four reports on the
# bundled example workspace: example/ is a GOPATH that holds the project
# example.com/greeter (a library with in-package and external tests, a
# command, a cgo package, a vendored dependency, a .proto and a .md file).
# The standard library is the Go toolchain's that lumbra was configured with
# (or $GOROOT, when it is set).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# The build log is kept only when the build fails.
log=$(mktemp "${TMPDIR:-/tmp}/lumbra-example-build.XXXXXX")
echo "building lumbra"
if ! bash scripts/build.sh >"$log" 2>&1; then
  cat "$log" >&2
  echo "build failed; its log: $log" >&2
  exit 1
fi
rm -f "$log"
echo
export GOPATH="$PWD/example"
project=example.com/greeter

run() {
  echo "== lumbra $*"
  build/lumbra "$@" || echo "(exit status $?)"
  echo
}

run --package-path "$project" --provided
run --package-path "$project" --provided --show-main
run --package-path "$project" --provided --tests
run --package-path "$project" --imported
run --package-path "$project" --imported --skip-self
run --package-path "$project" --imported --tests --all-deps
run --package-path "$project" --to-install -e .proto -e .md
run --package-path "$project" --json
