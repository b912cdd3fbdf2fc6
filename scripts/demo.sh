#!/bin/sh
# The main job: until the build tool exists, show what is built so far.
build=${1:-build}
stage="$build/stage"
echo "Programs staged in $stage/bin:"
ls "$stage/bin" 2>/dev/null | sed 's/^/  /'
if [ -x "$stage/bin/vornkr" ]; then
  for name in ada.text_io hello_world.adb some.very.long.unit_name.ads; do
    printf '  vornkr %-32s -> ' "$name"
    "$stage/bin/vornkr" "$name" 8
  done
fi
