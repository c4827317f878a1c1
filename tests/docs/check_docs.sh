#!/usr/bin/env bash
# The documents point at what is there: every relative link and picture of README.md,
# CONTRIBUTING.md and docs/*.md names a file of the tree, every path of the tree that they
# quote (`scripts/…`, `platform/…`, …) exists, and every command of theirs that starts with one
# of the project's scripts names an executable file. A file renamed or removed without its
# documents fails here.
#   check_docs.sh SOURCE_DIR
set -uo pipefail
cd "$1" || exit 2
folders='app|bench|cmake|docs|fuzz|imaging|packaging|platform|res|scripts|sprites|tests|tools|web'
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for doc in README.md CONTRIBUTING.md docs/*.md; do
  dir=$(dirname "$doc")
  # Links and pictures: ](target), without a scheme; an anchor after # is not checked.
  while IFS= read -r target; do
    case $target in *://*|mailto:*|'#'*) continue ;; esac
    [ -e "$dir/${target%%#*}" ] || fail "$doc links to $target, which does not exist"
  done < <(grep -oE '\]\([^)]+\)' "$doc" | sed -E 's/^\]\((.*)\)$/\1/')
  # Paths of the tree in backquotes; those with placeholders (<N>, *, …, FILE) are not paths.
  while IFS= read -r path; do
    [[ $path =~ [\<\*…]|[A-Z]{3,} ]] && continue
    [ -e "$path" ] || fail "$doc names $path, which does not exist"
  done < <(grep -oE "\`($folders)/[^\` ]*\`" "$doc" | tr -d '`' | sed -E 's/[.,:;]$//')
  # Commands in code blocks (indented four spaces, or fenced) that start with a script of ours.
  while IFS= read -r program; do
    [ -x "$program" ] || fail "$doc runs $program, which is not an executable file"
  done < <(grep -oE "^(    |\`\`\`)?[[:space:]]*(($folders)/[^ '\"]+)" "$doc" |
           grep -oE "($folders)/[^ '\"]+$" | sed -E 's/[.,:;]$//' | sort -u)
done
[ "$failures" -eq 0 ] && echo "documents: every link, path and script is there"
[ "$failures" -eq 0 ]
