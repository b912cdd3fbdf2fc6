#!/bin/sh
# Runs every fuzz target of the fuzz build ($1, made with VORN_FUZZ; its
# fuzz/targets.txt lists a target and its seeds' directory a line) for $2
# seconds each over a temporary copy of its seeds, with a temporary
# directory of its own as TMPDIR.  A failure ends the run with the fuzzer's
# status; its input is kept as $1/fuzz/<target>-crash-...  A file
# <target>.options beside the seeds' directory adds the fuzzer switches on
# its one line (a bound on the runs of a target whose library keeps what it
# read, for one); a file <target>.dict there is the fuzzer's dictionary of
# the input's tokens.
set -e
build=${1:-build-fuzz}
seconds=${2:-60}
while read -r name seeds; do
  work=$(mktemp -d)
  mkdir "$work/corpus" "$work/tmp"
  cp "$seeds"/* "$work/corpus"/
  options=$(dirname "$seeds")/$name.options
  extra=
  [ -f "$options" ] && extra=$(cat "$options")
  dictionary=$(dirname "$seeds")/$name.dict
  [ -f "$dictionary" ] && extra="$extra -dict=$dictionary"
  status=0
  # shellcheck disable=SC2086
  TMPDIR="$work/tmp" "$build/fuzz/$name" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="$build/fuzz/$name-" -print_final_stats=1 \
    $extra "$work/corpus" </dev/null || status=$?
  rm -rf "$work"
  [ "$status" = 0 ] || exit "$status"
done <"$build/fuzz/targets.txt"
