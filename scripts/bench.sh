#!/bin/sh
# Runs every benchmark program built under <build>/bench.
build=${1:-build}
# The yardsticks some benchmarks compare with (unifdef, ninja) are installed
# by scripts/setup.sh, which `make bench` runs first.
found=0
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  found=1
  echo "== $(basename "$b")"
  "$b" || exit 1
done
[ $found = 1 ] || echo "no benchmarks built yet"
