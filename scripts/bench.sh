#!/bin/sh
# Runs every benchmark program built under <build>/bench.
build=${1:-build}
# The preprocessing benchmark's yardstick.
if ! command -v unifdef >/dev/null 2>&1; then
  apt-get install -y -qq unifdef >/dev/null 2>&1 ||
    { apt-get update -qq >/dev/null 2>&1 && apt-get install -y -qq unifdef >/dev/null 2>&1; } ||
    echo "unifdef could not be installed"
fi
# The build tool's benchmark compares with ninja's no-op build.
if ! command -v ninja >/dev/null 2>&1; then
  echo "installing ninja-build for the build tool's benchmark"
  apt-get install -y ninja-build >/dev/null 2>&1 || echo "could not install ninja-build"
fi
found=0
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  found=1
  echo "== $(basename "$b")"
  "$b" || exit 1
done
[ $found = 1 ] || echo "no benchmarks built yet"
