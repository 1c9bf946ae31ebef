#!/bin/sh
# The layer check on small trees: it passes a sound one and names each kind of fault.
set -eu
check="$(cd "$(dirname "$0")" && pwd)/check_layers.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# tree <name> <file>=<included path> ...: a tree whose files each include one path.
tree() {
  dir="$work/$1"; shift
  mkdir -p "$dir"
  for pair in "$@"; do
    file=${pair%%=*}; inc=${pair#*=}
    mkdir -p "$dir/$(dirname "$file")"
    printf '#include "%s"\n' "$inc" >>"$dir/$file"
  done
}

# expect <name> <pass|fail> [text the report must hold]
expect() {
  if out=$(sh "$check" "$work/$1" 2>&1); then got=pass; else got=fail; fi
  if [ "$got" != "$2" ] || { [ $# -gt 2 ] && ! printf '%s' "$out" | grep -qF "$3"; }; then
    echo "FAIL $1: wanted $2 ${3:-}, got $got: $out"
    failures=$((failures + 1))
  fi
}

tree sound ui/a.cpp=textui/b.h textui/b.h=platform/c.h commands/d.h=packet/e.h \
  packet/e.h=settings/f.h nodelist/g.cpp=commands/d.h nodelist/bbs_list.cpp=packet/e.h \
  mailverify/m.cpp=settings/records.h ui/tests/t.cpp=tests/fixtures/x.h tools/k.cpp=app/z.h
expect sound pass
tree upward commands/a.cpp=textui/b.h
expect upward fail "commands/a.cpp: includes textui/b.h from a layer above its own"
tree formats_to_commands nodelist/bbs_list.cpp=nodelist/gc_updates.h
expect formats_to_commands fail "nodelist/bbs_list.cpp: includes nodelist/gc_updates.h"
tree product_uses_tests packet/a.cpp=tests/fixtures/x.h
expect product_uses_tests fail "packet/a.cpp: includes tests/fixtures/x.h"
tree cycle settings/a.cpp=packet/b.h packet/b.h=settings/c.h
expect cycle fail "folders packet and settings include from each other"
tree mailverify mailverify/a.cpp=packet/b.h
expect mailverify fail "mailverify uses only the platform and settings/records.h"

[ "$failures" -eq 0 ] && echo "layer check: all cases as expected"
exit "$failures"
