#!/usr/bin/env bash
# Prints the URI of the Debian archive that this machine's apt sources name
# ($LUMBRA_DEBIAN_MIRROR when set): the first enabled "deb" entry, one-line
# (sources.list, *.list) or deb822 (*.sources), whose URI ends in /debian or
# that is signed by Debian's archive keyring, and that is not only a security
# suite. Prints nothing when there is none.
set -euo pipefail
if [ -n "${LUMBRA_DEBIAN_MIRROR:-}" ]; then
  echo "$LUMBRA_DEBIAN_MIRROR"
  exit 0
fi
files=()
[ -f /etc/apt/sources.list ] && files+=(/etc/apt/sources.list)
for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] && files+=("$f")
done
[ ${#files[@]} -gt 0 ] || exit 0
awk '
  function consider(types, uris, suites, signed,   n, i, u, s, only_security) {
    if (types !~ /(^|[[:space:]])deb([[:space:]]|$)/) return
    n = split(suites, s, /[[:space:]]+/)
    only_security = 1
    for (i = 1; i <= n; i++) if (s[i] != "" && s[i] !~ /-security$/) only_security = 0
    if (only_security) return
    n = split(uris, u, /[[:space:]]+/)
    for (i = 1; i <= n; i++) {
      if (u[i] == "") continue
      if (u[i] ~ /\/debian\/?$/ || signed ~ /debian-archive-keyring/) {
        sub(/\/$/, "", u[i]); print u[i]; found = 1; exit
      }
    }
  }
  function flush() {
    if (in_stanza && enabled !~ /^(no|false)$/) consider(types, uris, suites, signed)
    in_stanza = 0; types = uris = suites = signed = enabled = ""
  }
  FNR == 1 { flush(); deb822 = FILENAME ~ /\.sources$/ }
  deb822 {
    if ($0 ~ /^[[:space:]]*$/) { flush(); next }
    if ($0 ~ /^#/) next
    in_stanza = 1
    key = tolower($0); sub(/:.*/, "", key)
    val = $0; sub(/^[^:]*:[[:space:]]*/, "", val)
    if (key == "types") types = val
    else if (key == "uris") uris = val
    else if (key == "suites") suites = val
    else if (key == "signed-by") signed = val
    else if (key == "enabled") enabled = tolower(val)
    next
  }
  {
    line = $0; sub(/#.*/, "", line)
    if (line !~ /^[[:space:]]*deb[[:space:]]/) next
    opts = ""
    if (match(line, /\[[^]]*\]/)) {
      opts = substr(line, RSTART, RLENGTH); line = substr(line, 1, RSTART - 1) substr(line, RSTART + RLENGTH)
    }
    n = split(line, w, /[[:space:]]+/)
    j = (w[1] == "") ? 2 : 1
    consider(w[j], w[j + 1], w[j + 2], opts)
    if (found) exit
  }
  END { if (!found) flush() }
' "${files[@]}"

