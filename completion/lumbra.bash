# bash completion for lumbra                                -*- shell-script -*-
#
# Completes lumbra's options; for --package-path, --ignore-dir and
# --ignore-tree, import paths below the src directories of the GOPATH
# entries (of ~/go when GOPATH is unset or empty), one path element at a
# time (a "/" after the one candidate that has subdirectories; vendor
# directories are no import paths); for --include-extension, common
# extensions; for --format, its values; after "help", the help command's
# topics; after a redirection, file names. Every import path comes from
# listing one directory level per GOPATH entry: nothing walks a tree. With
# the bash-completion package loaded, its _init_completion handles
# redirections (and variable names); without it, the function completes
# file names after a redirection itself.

# The options as `lumbra --help` lists them.
_lumbra_options=(--ignore-dir -d --ignore-tree -t --ignore-regex -r --package-path
  --all-deps --provided --imported --skip-self --tests --show-main --to-install
  --include-extension -e --json --tags --all-platforms --format --help -h --version -v)

# Extensions worth gathering with --include-extension.
_lumbra_extensions=(.proto .md .tmpl .tpl .gotmpl .mod .sum .yaml .yml .json .toml .txt
  .html .css .js .sql .xml .csv .svg .png)

# _lumbra_takes_value NAME: whether the option NAME (dashes and any "=value"
# removed) takes a value.
_lumbra_takes_value() {
  case $1 in
  ignore-dir | d | ignore-tree | t | ignore-regex | r | package-path | include-extension | e | tags | format)
    return 0 ;;
  esac
  return 1
}

# _lumbra_option_name WORD: prints WORD without its one or two leading dashes
# and without what follows its first "=".
_lumbra_option_name() {
  local name=${1#-}
  name=${name#-}
  printf '%s' "${name%%=*}"
}

# _lumbra_dequote WORD: sets REPLY to WORD as the shell would read it:
# backslash escapes and single and double quotes removed (an unclosed quote
# runs to the end). Nothing is expanded or evaluated.
_lumbra_dequote() {
  local in=$1 out="" quote="" c i
  for ((i = 0; i < ${#in}; i++)); do
    c=${in:i:1}
    if [[ $quote == "'" ]]; then
      if [[ $c == "'" ]]; then quote=""; else out+=$c; fi
    elif [[ $quote == '"' ]]; then
      if [[ $c == '"' ]]; then
        quote=""
      elif [[ $c == '\' && $((i + 1)) -lt ${#in} && ${in:i+1:1} == [\"\\\$\`] ]]; then
        out+=${in:i+1:1}
        ((i++))
      else
        out+=$c
      fi
    elif [[ $c == '\' ]]; then
      ((i++))
      out+=${in:i:1}
    elif [[ $c == "'" || $c == '"' ]]; then
      quote=$c
    else
      out+=$c
    fi
  done
  REPLY=$out
}

# _lumbra_import_paths PREFIX: prints, each followed by a NUL byte, "space"
# or "nospace" and then the import paths that begin with PREFIX: the
# directories of the path element that PREFIX ends in, in every GOPATH
# entry's src directory. When PREFIX names one directory and nothing else
# matches, its subdirectories follow it, so that completion goes on one
# element deeper. "space" means the one candidate has no subdirectory.
# Runs in a subshell of its own, with the globbing options it needs.
_lumbra_import_paths() (
  shopt -s nullglob
  shopt -u dotglob failglob nocaseglob nocasematch extglob 2>/dev/null
  local cur=$1 gopath=${GOPATH:-${HOME-}/go} entry parent base
  local -a entries=() found=()
  local -A seen=()
  IFS=: read -r -a entries <<<"$gopath"

  # _list PARENT BASE: adds the directories PARENT/BASE* of every entry.
  _list() {
    local parent=$1 base=$2 dir path name
    for entry in "${entries[@]}"; do
      [[ -n $entry ]] || continue
      dir=$entry/src${parent:+/$parent}
      [[ -d $dir ]] || continue
      # The quoted part of the pattern is matched literally.
      for path in "$dir/$base"*; do
        name=${path##*/}
        [[ $name == . || $name == .. ]] && continue
        [[ $name == .* && $base != .* ]] && continue
        [[ $name == vendor ]] && continue
        [[ -d $path ]] || continue
        name=${parent:+$parent/}$name
        [[ -n ${seen[$name]+x} ]] && continue
        seen[$name]=1
        found+=("$name")
      done
    done
  }

  # _has_subdir PATH: whether PATH has a subdirectory other than vendor in
  # some entry.
  _has_subdir() {
    local d
    for entry in "${entries[@]}"; do
      [[ -n $entry ]] || continue
      for d in "$entry/src/$1"/*/; do
        [[ $d == */vendor/ ]] || return 0
      done
    done
    return 1
  }

  if [[ $cur == */* ]]; then
    parent=${cur%/*}
    base=${cur##*/}
  else
    parent=""
    base=$cur
  fi
  _list "$parent" "$base"
  if [[ ${#found[@]} -eq 1 && ${found[0]} == "$cur" && -n $cur ]]; then
    _list "$cur" ""
  fi
  if ((${#found[@]} == 1)); then
    if _has_subdir "${found[0]}"; then
      found[0]+=/
      printf 'nospace\0'
    else
      printf 'space\0'
    fi
  else
    printf 'nospace\0'
  fi
  ((${#found[@]} == 0)) || printf '%s\0' "${found[@]}"
)

# _lumbra_complete_value OPTION VALUE PREFIX: the candidates for the value
# VALUE of the option OPTION (its name without dashes), each preceded by
# PREFIX.
_lumbra_complete_value() {
  local option=$1 prefix=$3 spacing c
  local -a list=()
  case $option in
  package-path | ignore-dir | d | ignore-tree | t)
    _lumbra_dequote "$2"
    mapfile -t -d '' list < <(_lumbra_import_paths "$REPLY")
    spacing=${list[0]:-nospace}
    list=("${list[@]:1}")
    compopt -o filenames 2>/dev/null
    [[ $spacing == nospace ]] && compopt -o nospace 2>/dev/null
    for c in "${list[@]}"; do COMPREPLY+=("$prefix$c"); done
    ;;
  include-extension | e)
    _lumbra_dequote "$2"
    for c in "${_lumbra_extensions[@]}"; do
      [[ $c == "$REPLY"* ]] && COMPREPLY+=("$prefix$c")
    done
    ;;
  format)
    _lumbra_dequote "$2"
    for c in text json; do
      [[ $c == "$REPLY"* ]] && COMPREPLY+=("$prefix$c")
    done
    ;;
  esac
}

# _lumbra_is_redirection WORD: whether WORD is a redirection operator, as
# bash splits a command line into words (">", "2>>", "&>", "<", "<<<", ...).
_lumbra_is_redirection() {
  [[ $1 =~ ^([0-9]*|&)(\>|\>\>|\>\||\>\&|\<|\<\>|\<\&|\<\<\<)$ ]]
}

_lumbra() {
  COMPREPLY=()
  # After a redirection: file names. bash-completion, when loaded, completes
  # them (and variable names) itself and then returns non-zero.
  if declare -F _init_completion >/dev/null 2>&1; then
    local cur prev words cword split
    _init_completion -n = || return 0
  fi
  local cword=$COMP_CWORD cur=${COMP_WORDS[COMP_CWORD]} prev="" option="" i w positional=0
  ((cword > 0)) && prev=${COMP_WORDS[cword - 1]}
  if _lumbra_is_redirection "$prev"; then
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    return 0
  fi

  # The words before the one completed: after "--" or the first positional
  # argument nothing is an option any more; redirections and their targets
  # are no arguments at all. A first positional "help" (or "h") takes the
  # name of a command.
  for ((i = 1; i < cword; i++)); do
    w=${COMP_WORDS[i]}
    if _lumbra_is_redirection "$w"; then
      ((i++))
      continue
    fi
    if [[ $w == "=" ]]; then
      ((i++))
      continue
    fi
    if [[ $w == -- || $w == - ]]; then
      return 0
    fi
    if [[ $w != -* ]]; then
      ((positional++))
      if ((positional == 1)) && [[ $w == help || $w == h ]]; then
        continue
      fi
      return 0
    fi
    if ((positional > 0)); then
      return 0
    fi
    if [[ $w != *=* ]] && _lumbra_takes_value "$(_lumbra_option_name "$w")"; then
      [[ ${COMP_WORDS[i + 1]-} == "=" ]] && ((i++))
      ((i++))
    fi
  done

  # The value of an option: "--opt value", "--opt=value" as one word, or the
  # words "--opt" "=" "value" that bash makes of it when "=" breaks words.
  if [[ $cur == "=" && $prev == -* ]]; then
    option=$(_lumbra_option_name "$prev")
    _lumbra_takes_value "$option" && _lumbra_complete_value "$option" "" ""
    return 0
  fi
  if [[ $prev == "=" ]] && ((cword >= 2)) && [[ ${COMP_WORDS[cword - 2]} == -* ]]; then
    option=$(_lumbra_option_name "${COMP_WORDS[cword - 2]}")
    _lumbra_takes_value "$option" && _lumbra_complete_value "$option" "$cur" ""
    return 0
  fi
  if [[ $prev == -* && $prev != *=* ]] && _lumbra_takes_value "$(_lumbra_option_name "$prev")"; then
    _lumbra_complete_value "$(_lumbra_option_name "$prev")" "$cur" ""
    return 0
  fi
  if [[ $cur == -*=* ]]; then
    option=$(_lumbra_option_name "$cur")
    _lumbra_takes_value "$option" && _lumbra_complete_value "$option" "${cur#*=}" "${cur%%=*}="
    return 0
  fi

  local c
  if ((positional > 0)); then
    for c in help h; do
      [[ $c == "$cur"* ]] && COMPREPLY+=("$c")
    done
    return 0
  fi
  if [[ -z $cur || $cur == -* ]]; then
    for c in "${_lumbra_options[@]}"; do
      [[ $c == "$cur"* ]] && COMPREPLY+=("$c")
    done
  fi
  return 0
}

complete -F _lumbra lumbra
