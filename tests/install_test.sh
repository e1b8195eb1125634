#!/usr/bin/env bash
# Installs the build into a DESTDIR with `cmake --install` and checks that
# exactly the program, its manual page, its bash completion and the licence
# land there, in the layout the build declares.
#
#   install_test.sh BUILD_DIR SOURCE_DIR VERSION BINDIR MANDIR COMPLETION_DIR DOCDIR
#
# The four folders are the build's install destinations: absolute, or
# relative to the prefix.
set -euo pipefail
build=${1:?build dir} source=${2:?source dir} version=${3:?version}
prefix=/opt/lumbra-install-test
# under_prefix DIR: DIR, with the prefix before it when it is relative.
under_prefix() {
  case $1 in
    /*) printf '%s' "$1" ;;
    *) printf '%s' "$prefix/$1" ;;
  esac
}
bindir=$(under_prefix "${4:?bindir}")
mandir=$(under_prefix "${5:?mandir}")
completions=$(under_prefix "${6:?completion dir}")
docdir=$(under_prefix "${7:?docdir}")

destdir=$(mktemp -d)
trap 'rm -rf "$destdir"' EXIT
DESTDIR=$destdir cmake --install "$build" --prefix "$prefix" >/dev/null

expected=$(printf '%s\n' "$bindir/lumbra" "$mandir/man1/lumbra.1" \
  "$completions/lumbra" "$docdir/LICENSE" | LC_ALL=C sort)
got=$(cd "$destdir" && find . ! -type d | sed 's/^\.//' | LC_ALL=C sort)
status=0
if [ "$got" != "$expected" ]; then
  echo "FAIL: installed files"
  echo "want:"; echo "$expected"
  echo "got:"; echo "$got"
  status=1
fi

fail() { echo "FAIL: $*"; status=1; }
program=$destdir$bindir/lumbra
[ -x "$program" ] || fail "the program is not executable"
if [ -x "$program" ]; then
  line=$("$program" --version) || fail "the installed program fails on --version"
  [ "$line" = "lumbra version $version" ] || fail "version line '$line', want 'lumbra version $version'"
fi
head -1 "$destdir$mandir/man1/lumbra.1" | grep -qF "\"lumbra $version\"" ||
  fail "the manual page's title line does not name version $version"
cmp -s "$destdir$completions/lumbra" "$source/completion/lumbra.bash" ||
  fail "the installed completion differs from completion/lumbra.bash"
cmp -s "$destdir$docdir/LICENSE" "$source/LICENSE" || fail "the installed licence differs"
[ $status -eq 0 ] && echo "install: exactly the expected files"
exit $status
