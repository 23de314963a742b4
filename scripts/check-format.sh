#!/usr/bin/env bash
# Fails when a C++ file of the tree is not as clang-format (with the tree's .clang-format)
# writes it, naming each file and line.   scripts/check-format.sh [ROOT]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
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
