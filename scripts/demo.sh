#!/bin/sh
# The main job.  Until the build tool exists it shows what is built so far:
# the staged programs, the file-name cruncher, and the sample program of
# samples/hello compiled by the stand-in compiler driver, with the library
# file it writes.
set -e
build=${1:-build}
stage="$(cd "$build/stage" && pwd)"
top="$(pwd)"
echo "Programs staged in $build/stage/bin:"
ls "$stage/bin" | sed 's/^/  /'
echo
echo "File names that vornkr gives units:"
for name in ada.text_io.ads hello_world.adb some.very.long.unit_name.ads; do
  printf '  vornkr %-32s -> ' "$name 8"
  "$stage/bin/vornkr" "$name" 8
done
echo
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$top"/samples/hello/*.ad? "$work"
cd "$work"
echo "Compiling samples/hello with the stand-in compiler driver:"
for src in greet.adb hello.adb; do
  echo "  mipsel-linux-qob-zql-14 -c $src"
  PATH="$stage/bin:$PATH" mipsel-linux-qob-zql-14 -c "$src"
done
echo
echo "Library file hello.ali:"
sed 's/^/  /' hello.ali
