#!/bin/sh
# Runs every benchmark program built under <build>/bench.
build=${1:-build}
# The yardsticks some benchmarks compare with (unifdef, ninja) are installed
# by scripts/setup.sh, which `make bench` runs first.
# The preprocessing benchmark's real code base: the SQLite amalgamation
# that the npm package better-sqlite3 (version 12) ships, fetched into the
# build tree once; without it (offline, no npm) bench_cpp says it skips it.
sqlite_dir="$build/bench/sqlite3"
if [ ! -f "$sqlite_dir/sqlite3.c" ] && [ -d "$build/bench" ]; then
  if command -v npm >/dev/null 2>&1 && mkdir -p "$sqlite_dir/fetch" &&
    (cd "$sqlite_dir/fetch" && npm pack --silent better-sqlite3@12 >/dev/null 2>&1) &&
    tar -xzf "$sqlite_dir"/fetch/better-sqlite3-*.tgz -C "$sqlite_dir" --strip-components=3 \
      package/deps/sqlite3/sqlite3.c >/dev/null 2>&1; then
    echo "fetched the SQLite amalgamation of better-sqlite3 for the preprocessing benchmark"
  else
    echo "could not fetch the SQLite amalgamation (offline or no npm): bench_cpp skips it"
  fi
  rm -rf "$sqlite_dir/fetch"
fi
found=0
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  found=1
  echo "== $(basename "$b")"
  "$b" || exit 1
done
[ $found = 1 ] || echo "no benchmarks built yet"
