#!/usr/bin/env bash
# help_matches_page.sh SOURCE_DIR PAGES_DIR BIN_DIR NAME...: every manual page
# says what its program says. For each NAME:
#  - the page's USAGE block is, line for line, the usage text the program
#    prints (with --help; arcex, rastex and sonex, whose command lines take
#    a single argument as a file name, print theirs when run without one);
#  - every option the page's OPTIONS section explains is one the usage text
#    names, or --help and --version, which the program then answers;
#  - the built page renders with man -l without a warning.
set -uo pipefail
src=$1 pages=$2 bin=$3
shift 3
failures=0
fail() { echo "FAIL $name: $*"; failures=$((failures + 1)); }

for name in "$@"; do
  scd="$src/$name.1.scd"
  case $name in
    arcex | rastex | sonex) help=$("$bin/$name" 2>&1) ;;
    *) help=$("$bin/$name" --help 2>&1) || fail "--help ended with status $?" ;;
  esac
  # The block between the fences that follow "# USAGE"; scdoc reads a
  # backslash as an escape even there.
  block=$(awk '/^# USAGE/ { want = 1; next } want && /^```/ { if (inside) exit; inside = 1; next } inside { print }' "$scd" |
    sed 's/\\\\/\\/g')
  [ -n "$block" ] || fail "the page has no USAGE block"
  if [ "$block" != "$help" ]; then
    fail "the page's USAGE block and the program's usage text differ:"
    diff <(printf '%s\n' "$block") <(printf '%s\n' "$help") | sed 's/^/    /'
  fi

  options=$(awk '/^# OPTIONS/ { want = 1; next } /^# / { want = 0 } want && /^\*-/ { print }' "$scd" |
    grep -o '^\*-[-A-Za-z]*' | tr -d '*')
  for option in $options; do
    case $option in
      --help) ;;
      --version)
        version=$("$bin/$name" --version 2>&1)
        [[ $version =~ ^$name\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version printed \"$version\""
        ;;
      *) grep -q -- "$option" <<< "$help" || fail "the page explains $option, which the usage text does not name" ;;
    esac
  done

  warnings=$(MANWIDTH=80 man --warnings -l "$pages/$name.1" 2>&1 > /dev/null)
  [ -z "$warnings" ] || fail "man -l warns: $warnings"
  MANWIDTH=80 man -l "$pages/$name.1" 2> /dev/null | grep -q "^NAME" || fail "man -l shows no NAME section"
done
[ "$failures" -eq 0 ] && echo "all $# pages say what their programs say"
exit $((failures > 0))
