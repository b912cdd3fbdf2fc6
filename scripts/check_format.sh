#!/usr/bin/env bash
# Fails when a C++ source of the tree is not formatted as .clang-format
# says; with --fix, formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
# Generated sources are left as their generators write them.
files=$(git ls-files '*.cc' '*.h' | grep -v -E '^build|^core/snames_data\.h$|^tree/tree_tables\.(h|cc)$')
if [ "${1:-}" = "--fix" ]; then
  echo "$files" | xargs clang-format -i
  exit 0
fi
echo "$files" | xargs clang-format --dry-run --Werror
