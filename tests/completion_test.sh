#!/usr/bin/env bash
# Drives the bash completion function in a real bash, as bash calls it (with
# COMP_WORDS and COMP_CWORD set), on a GOPATH of two entries written to a
# temporary folder, and checks its candidates.
#
#   completion_test.sh COMPLETION_FILE LUMBRA_BINARY
set -uo pipefail
completion=${1:?completion file}
lumbra=${2:?lumbra binary}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
a=$work/a b=$work/b
mkdir -p "$a/src/example.com/greeter/api" "$a/src/example.com/greeter/cmd/greet" \
  "$a/src/example.com/my proj/sub" "$a/src/example.com/.hidden" \
  "$a/src/github.com/acme/colors" "$a/src/glob/a*b" "$a/src/glob/a[1]" "$a/src/glob/ab" \
  "$b/src/example.com/other" "$b/src/example.com/greeter/internal" "$b/src/golang.org/x" \
  "$work/home/go/src/example.net/tool" "$a/src/example.com/greeter/vendor/dep" \
  "$a/src/github.com/acme/colors/vendor/x" "$a/src/vendor/top" "$work/files/sub"
touch "$a/src/example.com/file.go" "$b/src/example.com/notes.md" "$work/files/out.txt" \
  "$work/files/other.log"

# Options that the user's shell may have set must not change the candidates.
shopt -s failglob nocaseglob dotglob
# shellcheck source=/dev/null
source "$completion" || { echo "cannot source $completion"; exit 1; }
complete -p lumbra >/dev/null || { echo "no completion registered for lumbra"; exit 1; }

# compopt works only while bash runs a completion: record what it is asked.
compopt_args=()
compopt() { compopt_args+=("$*"); }

failures=0

# complete WORD...: runs the completion with the cursor in the last WORD and
# prints the sorted candidates, one a line.
complete_words() {
  COMP_WORDS=(lumbra "$@")
  COMP_CWORD=$#
  COMP_LINE="lumbra $*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  compopt_args=()
  _lumbra lumbra "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  if ((${#COMPREPLY[@]} > 0)); then printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort; fi
}

# check NAME EXPECTED WORD...: EXPECTED holds the candidates, one a line.
check() {
  local name=$1 expected=$2 got
  shift 2
  got=$(complete_words "$@")
  if [[ $got != "$expected" ]]; then
    echo "FAIL $name: lumbra $*"
    echo "  want: $(printf '%s' "$expected" | tr '\n' '|')"
    echo "  got:  $(printf '%s' "$got" | tr '\n' '|')"
    failures=$((failures + 1))
  fi
}

# check_space NAME WANT WORD...: whether a space follows the one candidate
# (WANT "space") or not ("nospace").
check_space() {
  local name=$1 want=$2 got=space
  shift 2
  complete_words "$@" >/dev/null
  local arg
  for arg in "${compopt_args[@]}"; do [[ $arg == "-o nospace" ]] && got=nospace; done
  if [[ $got != "$want" ]]; then
    echo "FAIL $name: lumbra $*: want $want, got $got"
    failures=$((failures + 1))
  fi
}

nl=$'\n'
export GOPATH="$a:$b" HOME=$work/home

# Options: exactly the names of the help screen's option table.
help_names=$("$lumbra" --help | sed -n '/^GLOBAL OPTIONS:/,$p' | sed '1d; s/^   //; s/  .*//' |
  grep -oE '(^|[ ,])-{1,2}[a-z][a-z-]*' | tr -d ' ,' | LC_ALL=C sort)
[[ -n $help_names ]] || { echo "FAIL: no options read from lumbra --help"; failures=$((failures + 1)); }
check "every option" "$help_names" -
check "every option on an empty word" "$help_names" ""
check "long option prefix" "--provided" --pro
check "options after an option's value" "--tags${nl}--tests${nl}--to-install" --package-path p --t
check "a value that looks like an option" "--json" --package-path --json --js
check "nothing after a positional argument" "" foo --pro
check "nothing after --" "" -- --pro
check "a value after =" "--show-main" --json=true --show

# Import paths: both GOPATH entries, one element at a time, directories only.
check "first element" "example.com${nl}github.com${nl}glob${nl}golang.org" --package-path ""
check "children of an element" \
  "example.com/greeter${nl}example.com/my proj${nl}example.com/other" --package-path example.com/
check "prefix of an element, with a / as it has subdirectories" "example.com/greeter/" \
  --package-path example.com/gr
check "the children after that /, vendor left out" \
  "example.com/greeter/api${nl}example.com/greeter/cmd${nl}example.com/greeter/internal" \
  --package-path example.com/greeter/
check "a leaf whose only subdirectory is vendor has no /" "github.com/acme/colors" \
  --package-path github.com/acme/c
check "no vendor at the top either" "" --package-path ven
check "a complete element goes one deeper, in both entries" \
  "example.com/greeter${nl}example.com/greeter/api${nl}example.com/greeter/cmd${nl}example.com/greeter/internal" \
  --package-path example.com/greeter
check "nested path" "example.com/greeter/cmd/greet" --package-path example.com/greeter/cmd/g
check "hidden directories only when asked for" "example.com/.hidden" --package-path example.com/.h
check "no match" "" --package-path nosuch.org/
check "escaped space" "example.com/my proj/" --package-path 'example.com/my\ p'
check "quoted space" "example.com/my proj/" --package-path "'example.com/my p"
check "double-quoted space" "example.com/my proj/sub" --package-path '"example.com/my proj"/'
check "glob characters are literal" "glob/a*b" --package-path 'glob/a\*'
check "bracket is literal" "glob/a[1]" --package-path 'glob/a['
check "--ignore-dir" "golang.org/x" -d golang.org/
check "--ignore-tree" "--ignore-tree=golang.org/x" --ignore-tree=golang.org/
check "one dash" "golang.org/x" -package-path golang.org/
check "= as its own word" "example.com/" --package-path = exa
check "= just typed" "example.com${nl}github.com${nl}glob${nl}golang.org" --package-path =
check "--ignore-regex has no candidates" "" --ignore-regex ""
check_space "an element with subdirectories" nospace --package-path example.com/gr
check_space "a leaf" space --package-path github.com/acme/colors
check_space "several candidates" nospace --package-path example.com/

GOPATH="::$b" check "empty GOPATH entries" "example.com/greeter${nl}example.com/other" \
  --package-path example.com/
(failures=0; unset GOPATH; check "~/go when GOPATH is unset" "example.net/tool" --package-path example.net/
  exit $failures) || failures=$((failures + $?))
GOPATH="" check "~/go when GOPATH is empty" "example.net/" --package-path example.n

# Extensions.
check "extensions" ".png${nl}.proto" -e .p
check "extensions, long name" ".yaml${nl}.yml" --include-extension .y
check "extensions, attached" "--include-extension=.md${nl}--include-extension=.mod" \
  --include-extension=.m
check "go.mod and go.sum" ".sql${nl}.sum${nl}.svg" -e .s

# The help command's topics, and nothing after them.
check "help topics" "h${nl}help" help ""
check "help topics after options" "help" --json help he
check "nothing after a topic" "" help help ""
check "nothing after another word" "" foo ""

# Redirections: file names, and the words after them are no arguments.
(cd "$work/files" && failures=0
  check "file names after >" "other.log${nl}out.txt${nl}sub" --json ">" ""
  check "file names after 2>>" "out.txt" --json "2>>" ou
  check "options after a redirection's target" "--provided" ">" out.txt --pro
  exit $failures) || failures=$((failures + $?))
if [[ -r /usr/share/bash-completion/bash_completion ]]; then
  # The same with bash-completion loaded, whose _init_completion takes over.
  (cd "$work/files" && failures=0
    shopt -u failglob nocaseglob dotglob
    # shellcheck source=/dev/null
    source /usr/share/bash-completion/bash_completion
    unset -f compopt
    compopt() { compopt_args+=("$*"); }
    check "file names after > (bash-completion)" "other.log${nl}out.txt${nl}sub" --json ">" ""
    check "options after a redirection's target (bash-completion)" "--provided" ">" out.txt --pro
    check "import paths (bash-completion)" "example.com/greeter/" --package-path example.com/gr
    exit $failures) || failures=$((failures + $?))
else
  echo "bash-completion is not installed: its cases are skipped"
fi

# Output formats.
check "formats" "json${nl}text" --format ""
check "formats, prefix" "json" --format j
check "formats, attached" "--format=text" --format=t
check "after a format, options again" "--provided" --format json --pro

if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "completion: all cases pass"
