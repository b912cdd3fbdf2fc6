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
PATH="$stage/bin:$PATH"
export PATH
# The binder and the link driver of the tool set when they are staged;
# until then, programs that only succeed stand in for them.
if [ -x "$stage/bin/vornbind" ] && [ -x "$stage/bin/vornlink" ]; then
  tools=""
  real=yes
else
  tools="--VORNBIND=true --VORNLINK=true"
  real=no
  echo "(vornbind and vornlink are not built yet: the bind and link steps run 'true')"
fi
echo "Building samples/hello with vornmake:"
echo "  \$ vornmake hello $tools"
vornmake hello $tools 2>&1 | sed 's/^/  /'
if [ $real = yes ]; then
  echo "  \$ ./hello"
  ./hello | sed 's/^/  /'
fi
echo
echo "A change within the two-second stamp tolerance is not seen:"
touch -d "@$(( $(stat -c %Y greet.adb) + 1 ))" greet.adb
echo "  \$ vornmake -c hello"
vornmake -c hello 2>&1 | sed 's/^/  /'
echo
echo "greet.adb a minute newer: exactly that body is compiled again:"
touch -d "@$(( $(stat -c %Y greet.adb) + 60 ))" greet.adb
echo "  \$ vornmake hello $tools"
vornmake hello $tools 2>&1 | sed 's/^/  /'
echo
echo "A third run:"
echo "  \$ vornmake hello $tools"
vornmake hello $tools 2>&1 | sed 's/^/  /'
