#!/bin/sh
# Fails when a source file includes from a layer above its own, or when the include graph of
# the product's folders has a cycle. Usage: tools/check_layers.sh [source-root]
#
# Layers, bottom up:
#   0  platform
#   1  settings, packet, nodelist/bbs_list               the formats
#   2  commands, nodelist (the rest)                     the commands
#   3  textui                                            the kit
#   4  ui                                                the screens
#   5  app                                               the program
# mailverify stands apart: besides itself it uses the platform and settings/records.h only,
# and nothing else includes it. Test code sits on its folder's layer and may also use
# tests/fixtures; tests/ and tools/ are above everything, and no product code includes them.
set -eu

root=${1:-$(dirname "$0")/..}
cd "$root"

dirs=""
for d in platform settings packet nodelist commands textui ui app mailverify tests tools; do
  [ -d "$d" ] && dirs="$dirs $d"
done
[ -n "$dirs" ] || { echo "check_layers: no source folders under $root" >&2; exit 2; }

# One "file<TAB>included path" line per quoted include.
find $dirs -type f \( -name '*.h' -o -name '*.cpp' \) -print | sort |
  while IFS= read -r file; do
    sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file" |
      while IFS= read -r inc; do printf '%s\t%s\n' "$file" "$inc"; done
  done |
  awk -F '\t' '
    function top(p) { sub(/\/.*/, "", p); return p }
    function is_test(p) { return p ~ /^(tests|tools)\// || p ~ /\/tests\// }
    # The layer of a file of the tree; -1 for a path outside the known folders.
    function layer(p, t) {
      if (p ~ /^nodelist\/bbs_list\./) return 1
      t = top(p)
      if (t in rank) return rank[t]
      return -1
    }
    BEGIN {
      rank["platform"] = 0; rank["settings"] = 1; rank["packet"] = 1; rank["nodelist"] = 2
      rank["commands"] = 2; rank["textui"] = 3; rank["ui"] = 4; rank["app"] = 5
      rank["mailverify"] = 6; rank["tests"] = 9; rank["tools"] = 9
      bad = 0; n = 0
    }
    {
      src = $1; inc = $2; s = top(src); i = top(inc)
      if (!(i in rank)) next  # a path relative to the file, or a system header
      if (s == "tests" || s == "tools") next
      if (is_test(src) && inc ~ /^tests\/fixtures\//) next
      if (s == "mailverify") {
        if (i != "mailverify" && i != "platform" && inc != "settings/records.h") {
          printf "%s: includes %s; mailverify uses only the platform and settings/records.h\n", src, inc
          bad = 1
        }
      } else if (layer(inc) > layer(src)) {
        printf "%s: includes %s from a layer above its own\n", src, inc
        bad = 1
      }
      if (!is_test(src) && s != i) {
        if (!((s, i) in edge)) { edge[s, i] = 1; from[++n] = s; to[n] = i }
        folder[s] = 1; folder[i] = 1
      }
    }
    END {
      for (e = 1; e <= n; ++e) reach[from[e], to[e]] = 1
      for (k in folder) for (a in folder) if ((a, k) in reach)
        for (b in folder) if ((k, b) in reach) reach[a, b] = 1
      for (a in folder) for (b in folder)
        if (a < b && (a, b) in reach && (b, a) in reach) {
          printf "folders %s and %s include from each other\n", a, b
          bad = 1
        }
      exit bad
    }'
