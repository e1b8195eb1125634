#!/usr/bin/env bash
# Runs the README's recipes for records as JSON as they are written and
# checks that each prints what the README shows, and that the manual shows
# the same commands.
#
#   recipes_test.sh SOURCE_DIR LUMBRA_BINARY
#
# The recipes run in SOURCE_DIR with GOPATH set to its bundled example, as
# the README says, and lumbra on PATH. In the expected output "/…/" stands
# for any text. Recipes that read Debian's Go libraries run only when the
# project they name is installed; the test is skipped (status 77) without
# jq.
set -uo pipefail
src=${1:?source dir}
lumbra=${2:?lumbra binary}
readme=$src/README.md
manual=$src/doc/lumbra.1

command -v jq >/dev/null || { echo "jq is not installed: skipped"; exit 77; }

bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT
ln -s "$(realpath "$lumbra")" "$bin/lumbra"

# The "### Records as JSON" section's code blocks: a line "    $ CMD", the
# lines indented deeper that continue it, then its output lines, each
# indented by four spaces. Each recipe becomes CMD, a line "\x1f", its
# output and a line "\x1e".
recipes=$(awk '
  /^### Records as JSON/ { on = 1; next }
  on && /^#/ { on = 0 }
  !on { next }
  /^    \$ / { if (cmd) print "\x1e"; cmd = 1; out = 0; print substr($0, 7); next }
  cmd && !out && /^     / { print; next }
  cmd && /^    [^ ]/ { if (!out) print "\x1f"; out = 1; print substr($0, 5); next }
  cmd && /^$/ { if (!out) print "\x1f"; print "\x1e"; cmd = 0; next }
  END { if (cmd) { if (!out) print "\x1f"; print "\x1e" } }
' "$readme")

# The manual's text with roff's escapes and requests undone, lines joined.
manual_text=$(sed -e 's/\\-/-/g' -e 's/\\e/\\/g' -e '/^\./d' "$manual" | tr -s ' \n' '  ')

failures=0 count=0
while IFS= read -r -d $'\x1e' recipe; do
  recipe=${recipe#$'\n'}
  [[ -n $recipe ]] || continue
  cmd=${recipe%%$'\n\x1f'*}
  want=${recipe#*$'\x1f'}
  want=${want#$'\n'}
  want=${want%$'\n'}
  count=$((count + 1))
  if [[ $cmd == *"GOPATH=/usr/share/gocode lumbra --package-path "* ]]; then
    project=${cmd#*--package-path }
    project=${project%% *}
    if [[ ! -d /usr/share/gocode/src/$project ]]; then
      echo "skipped (no $project): $cmd"
      continue
    fi
  fi
  got=$(cd "$src" && GOPATH=$src/example PATH="$bin:$PATH" bash -c "$cmd" 2>&1)
  # "/…/" in the README stands for any text.
  pattern=$want
  pattern=${pattern//\\/\\\\}
  pattern=${pattern//\*/\\*}
  pattern=${pattern//\?/\\?}
  pattern=${pattern//\[/\\[}
  pattern=${pattern//\/…\//\/*\/}
  # shellcheck disable=SC2053
  if [[ $got != $pattern ]]; then
    echo "FAIL: $cmd"
    echo "  want: $want"
    echo "  got:  $got"
    failures=$((failures + 1))
  fi
  # The manual shows the same command (continuation lines joined).
  flat=$(printf '%s' "$cmd" | tr -s ' \n' '  ')
  if [[ $manual_text != *"$flat"* ]]; then
    echo "FAIL: not in the manual: $flat"
    failures=$((failures + 1))
  fi
done <<<"$recipes"

if ((count < 4)); then
  echo "FAIL: only $count recipes found in $readme"
  failures=$((failures + 1))
fi
if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "recipes: all $count pass"
