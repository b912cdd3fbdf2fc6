#!/usr/bin/env bash
# Regenerates every generated source from its input and fails when one
# differs from the committed copy:
#   core/snames_data.h      from core/snames.list (gen_snames.py)
#   core/unicode_data.inc   from the Unicode Character Database (gen_unicode_tables.py)
#   compiler/cpp/charset_tables.inc  from scripts/unicode-15.1-charset.txt
#                           (gen_charset_tables.py), which is itself extracted
#                           from the Unicode Character Database and
#                           scripts/unicode-15.1-additions.txt, checked when
#                           the database is here
#   compiler/cpp/charset-ucn_tables.inc  from the Unicode Character Database,
#                           scripts/unicode-15.1-identifier-delta.txt and
#                           scripts/identifier-ucn-ranges.txt (gen_ucn_tables.py)
#   source/uintp_cases.inc  computed afresh (gen_uintp_cases.py)
#   the malformed objects among the ELF fuzz seeds
#                           (compiler/diagnostics/stack-trace/fuzz/elf_seeds,
#                           gen_dwarf_corpus.py)
#   the written streams among the zlib fuzz seeds
#                           (compiler/diagnostics/stack-trace/fuzz/zlib_seeds,
#                           gen_zlib_seeds.py)
# Usage: scripts/check_generated.sh [UCD directory, /usr/share/unicode by default]
set -euo pipefail
cd "$(dirname "$0")/.."
ucd=${1:-/usr/share/unicode}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

compare() {  # committed regenerated
  if ! cmp -s "$1" "$2"; then
    echo "check_generated: $1 differs from what its generator writes:" >&2
    diff -u "$1" "$2" | head -40 >&2 || true
    status=1
  fi
}

python3 scripts/gen_snames.py core/snames.list "$work/snames_data.h"
compare core/snames_data.h "$work/snames_data.h"

python3 scripts/gen_charset_tables.py > "$work/charset_tables.inc"
compare compiler/cpp/charset_tables.inc "$work/charset_tables.inc"

if [ ! -f "$ucd/UnicodeData.txt" ]; then
  echo "check_generated: no Unicode Character Database in $ucd" >&2
  status=1
else
  python3 scripts/gen_unicode_tables.py "$ucd" > "$work/unicode_data.inc"
  compare core/unicode_data.inc "$work/unicode_data.inc"
  python3 scripts/gen_charset_tables.py --extract "$ucd" > "$work/unicode-15.1-charset.txt"
  compare scripts/unicode-15.1-charset.txt "$work/unicode-15.1-charset.txt"
  if python3 scripts/gen_ucn_tables.py "$ucd" > "$work/charset-ucn_tables.inc"; then
    compare compiler/cpp/charset-ucn_tables.inc "$work/charset-ucn_tables.inc"
  else
    status=1
  fi
fi

seeds=compiler/diagnostics/stack-trace/fuzz/elf_seeds
python3 scripts/gen_dwarf_corpus.py "$work/seeds"
for seed in "$work/seeds"/*; do
  compare "$seeds/$(basename "$seed")" "$seed"
done

seeds=compiler/diagnostics/stack-trace/fuzz/zlib_seeds
python3 scripts/gen_zlib_seeds.py "$work/zlib_seeds"
for seed in "$work/zlib_seeds"/*; do
  compare "$seeds/$(basename "$seed")" "$seed"
done

# The cases' generator writes source/uintp_cases.inc below its working
# directory.
mkdir -p "$work/tree/source"
(cd "$work/tree" && python3 "$OLDPWD/scripts/gen_uintp_cases.py")
compare source/uintp_cases.inc "$work/tree/source/uintp_cases.inc"

[ $status -eq 0 ] && echo "check_generated: every generated file is up to date"
exit $status
