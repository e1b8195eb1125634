#!/usr/bin/env bash
# Installs the build into a DESTDIR with `cmake --install` and checks that
# exactly the program, its manual page, its bash completion and the licence
# land there, in the layout the build declares.
#
#   install_test.sh BUILD_DIR SOURCE_DIR VERSION COMPLETION_DIR
set -euo pipefail
build=${1:?build dir} source=${2:?source dir} version=${3:?version} completions=${4:?completion dir}
prefix=/opt/lumbra-install-test

destdir=$(mktemp -d)
trap 'rm -rf "$destdir"' EXIT
DESTDIR=$destdir cmake --install "$build" --prefix "$prefix" >/dev/null

case $completions in
  /*) ;;
  *) completions=$prefix/$completions ;;
esac
expected=$(printf '%s\n' "$prefix/bin/lumbra" "$prefix/share/man/man1/lumbra.1" \
  "$completions/lumbra" "$prefix/share/doc/lumbra/LICENSE" | LC_ALL=C sort)
got=$(cd "$destdir" && find . ! -type d | sed 's/^\.//' | LC_ALL=C sort)
status=0
if [ "$got" != "$expected" ]; then
  echo "FAIL: installed files"
  echo "want:"; echo "$expected"
  echo "got:"; echo "$got"
  status=1
fi

fail() { echo "FAIL: $*"; status=1; }
root=$destdir$prefix
[ -x "$root/bin/lumbra" ] || fail "the program is not executable"
if [ -x "$root/bin/lumbra" ]; then
  line=$("$root/bin/lumbra" --version) || fail "the installed program fails on --version"
  [ "$line" = "lumbra version $version" ] || fail "version line '$line', want 'lumbra version $version'"
fi
head -1 "$root/share/man/man1/lumbra.1" | grep -qF "\"lumbra $version\"" ||
  fail "the manual page's title line does not name version $version"
cmp -s "$destdir$completions/lumbra" "$source/completion/lumbra.bash" ||
  fail "the installed completion differs from completion/lumbra.bash"
cmp -s "$root/share/doc/lumbra/LICENSE" "$source/LICENSE" || fail "the installed licence differs"
[ $status -eq 0 ] && echo "install: exactly the expected files"
exit $status
