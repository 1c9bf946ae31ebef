#!/bin/sh
# Checks manual pages the way a reader's man would show them: no formatter warning at all,
# the sections a page is expected to have, and a NAME line that whatis can index.
#
#   check_man_pages.sh PAGE...
#   check_man_pages.sh --installed BUILD_DIR PAGE_NAME...
#       installs the build's man component into a scratch prefix and checks the pages
#       there, so the install rule is covered too.
set -u

fail=0
say() { printf '%s\n' "$*" >&2; }
problem() { say "$1: $2"; fail=1; }

need() {
  command -v "$1" >/dev/null 2>&1 && return 0
  say "$1 not found: install the Debian package $2 (make deps does, as root)"
  exit 1
}
need groff groff-base
need man man-db
need lexgrog man-db

scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT INT TERM HUP

# Runs "$@" and reports anything it writes to standard error, or a failing status.
quiet() {
  what=$1
  shift
  "$@" >"$scratch/out" 2>"$scratch/err"
  status=$?
  if [ -s "$scratch/err" ] || [ "$status" -ne 0 ]; then
    problem "$page" "$what (status $status):"
    sed 's/^/    /' "$scratch/err" >&2
  fi
}

check_page() {
  page=$1
  if [ ! -r "$page" ]; then
    problem "$page" "missing"
    return
  fi
  # Every warning groff knows, in both the terminal encodings a reader may have.
  for device in utf8 ascii; do
    quiet "groff -ww -T$device" groff -ww -man -z -T"$device" "$page"
  done
  # What a reader runs; man-db adds its own preprocessor and macro checks.
  for width in 80 132; do
    quiet "man --warnings at $width columns" \
      env LC_ALL=C.UTF-8 MANWIDTH=$width MANPAGER=cat PAGER=cat man --warnings -l "$page"
  done
  quiet "lexgrog (the NAME line whatis indexes)" lexgrog "$page"

  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES \
    EXAMPLES "SEE ALSO"; do
    grep -qx "\.SH \"*$section\"*" "$page" || problem "$page" "no section $section"
  done
  if grep -n '@[A-Za-z_][A-Za-z_0-9]*@' "$page" >"$scratch/left" 2>/dev/null; then
    problem "$page" "a build variable was not replaced:"
    sed 's/^/    /' "$scratch/left" >&2
  fi
}

if [ "${1-}" = --installed ]; then
  [ $# -ge 3 ] || { say "usage: $0 --installed BUILD_DIR PAGE_NAME..."; exit 2; }
  build=$2
  shift 2
  cmake --install "$build" --prefix "$scratch/prefix" --component man >"$scratch/install" 2>&1 ||
    { cat "$scratch/install" >&2; say "cmake --install of the man pages failed"; exit 1; }
  for name in "$@"; do
    check_page "$scratch/prefix/share/man/man1/$name"
  done
  # The installed tree is what man finds by name through MANPATH.
  for name in "$@"; do
    topic=${name%.1}
    MANPATH="$scratch/prefix/share/man" MANPAGER=cat PAGER=cat LC_ALL=C.UTF-8 \
      man 1 "$topic" >/dev/null 2>&1 || problem "$name" "man 1 $topic does not find it"
  done
else
  [ $# -ge 1 ] || { say "usage: $0 PAGE..."; exit 2; }
  for page in "$@"; do check_page "$page"; done
fi

[ "$fail" -eq 0 ] && echo "manual pages clean: $*"
exit "$fail"
