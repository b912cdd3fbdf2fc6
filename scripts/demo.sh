#!/bin/sh
# The main job: samples/hello built from its sources with vornmake from the
# staged tree, the stand-in compiler driver, the binder and the link driver,
# in a fresh directory; then run, rebuilt after a change and found up to date.
set -e
build=${1:-build}
stage="$(cd "$build/stage" && pwd)"
top="$(pwd)"
work=$(mktemp -d)
out=$(mktemp)
trap 'rm -rf "$work" "$out"' EXIT
cp "$top"/samples/hello/*.ad? "$work"
cd "$work"
PATH="$stage/bin:$PATH"
export PATH

# Shows a command, runs it, shows its output indented; a failure ends the
# demo with the command's status.
run() {
  echo "  \$ $*"
  status=0
  "$@" >"$out" 2>&1 || status=$?
  sed 's/^/    /' "$out"
  return $status
}
# Moves a file's modification time SECONDS forward.
later() {
  touch -d "@$(( $(stat -c %Y "$1") + $2 ))" "$1"
}

echo "samples/hello, copied to a fresh directory, built with the staged tools:"
ls | sed 's/^/    /'
run vornmake hello
run ./hello
echo
echo "greet.adb one second newer, within the two-second stamp tolerance: not seen."
later greet.adb 1
run vornmake hello
echo
echo "greet.adb a minute newer: exactly that body is compiled, then bound and linked."
later greet.adb 60
run vornmake hello
run ./hello
echo
echo "A third run:"
run vornmake hello
