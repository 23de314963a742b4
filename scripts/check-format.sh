#!/usr/bin/env bash
# Fails when a C++ file of the tree is not as clang-format (with the tree's .clang-format)
# writes it, naming each file and line.   scripts/check-format.sh [ROOT]
# The tree is laid out by the clang-format version its .clang-format names; another version
# lays some lines out otherwise, so with another one nothing is checked and the exit status is
# 77 (a skip).
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
wanted=$(sed -n 's/^# Formatted by clang-format \([0-9][0-9]*\)[^0-9].*/\1/p' .clang-format)
have=$(clang-format --version | sed 's/.*version \([0-9][0-9]*\).*/\1/')
if [ -n "$wanted" ] && [ "$have" != "$wanted" ]; then
  echo "check-format: not checked: the tree is formatted by clang-format $wanted, this is clang-format $have, which lays some lines out otherwise"
  exit 77
fi
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t files < <(find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print | sort)
fi
if clang-format --dry-run -Werror "${files[@]}"; then
  echo "check-format: all ${#files[@]} C++ files are formatted ($(clang-format --version | sed 's/.*version \([0-9.]*\).*/clang-format \1/'))"
else
  echo "check-format: run 'make format' and commit the result" >&2
  exit 1
fi
