#!/usr/bin/env bash
# Does all set-up, builds lumbra, and runs its reports on the bundled example
# workspace (example/, a GOPATH holding the project example.com/greeter).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
export GOROOT="${GOROOT:-$(go env GOROOT)}"
export GOPATH="$PWD/example"
project=example.com/greeter
for report in --provided --imported --to-install --json; do
  echo "== lumbra --package-path $project $report"
  build/lumbra --package-path "$project" "$report" || true
  echo
done
