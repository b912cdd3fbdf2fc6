#!/usr/bin/env bash
# Fails when a source outside core/ reaches the disk itself instead of
# through the disk seam (core/file_services.h, core/atomic_file.h): a call
# of the system's file operations, a C or C++ stream on a file, or a test of
# a status's file type.  Tests, their support code and the benchmarks may
# make their fixtures directly; a line that must call the system itself
# says why with "raw-disk-call:" in a comment.
set -euo pipefail
cd "$(dirname "$0")/.."

calls='open|openat|creat|stat|lstat|fstat|statx|statfs|access|faccessat|rename|renameat|unlink|unlinkat|remove|mkdir|rmdir|opendir|readdir|closedir|utime|utimes|utimensat|futimens|chmod|fchmod|chown|realpath|readlink|symlink|link|truncate|ftruncate|mkstemp|mkstemps|mkostemp|mkdtemp|fopen|fdopen|read|write|pread|pwrite|lseek|close|fsync'
pattern="(^|[^A-Za-z0-9_:])::($calls)[[:space:]]*\\(|std::(fopen|freopen|rename|tmpfile)[[:space:]]*\\(|std::(i|o)?fstream|std::filesystem|S_IS(REG|DIR|LNK)[[:space:]]*\\("
pattern="$pattern|(^|[^A-Za-z0-9_:])(fopen|fdopen|opendir|mkstemp|mkstemps|mkostemp|mkdtemp)[[:space:]]*\\("

# Sources that must call the system themselves: the stack-trace library
# reads the program's own executable and its objects on the way to an
# abort, where neither the allocator nor the seam may be used.
allowed='^compiler/diagnostics/stack-trace/'

# The tracked sources, or every source when the tree is no git checkout.
sources() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files '*.cc' '*.h'
  else
    find . -path './build*' -prune -o -path './.git' -prune -o \( -name '*.cc' -o -name '*.h' \) -print | sed 's|^\./||'
  fi
}

found=$(sources |
  grep -Ev '^(core|bench|tests)/|_test\.cc$|(^|/)[^/]*test_support[^/]*\.h$|_e2e_support\.h$|/message_test_fixture\.h$|/fuzz/' |
  xargs grep -nE "$pattern" | grep -v 'raw-disk-call:' | grep -Ev "$allowed" || true)
if [ -n "$found" ]; then
  echo "check_disk_calls: these reach the disk outside the disk seam (use core/file_services.h):" >&2
  echo "$found" >&2
  exit 1
fi
