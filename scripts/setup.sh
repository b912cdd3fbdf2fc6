#!/bin/sh
# The packages the builds, the demo, the tests, the benchmarks and the fuzz
# build use, installed when they are missing: run by every build of the
# Makefile and by .ci/run.
#
#   scripts/setup.sh           install what is missing (as root: apt-get
#                              update once, then apt-get install); without
#                              root, name what is missing and fail
#   scripts/setup.sh --check   only name what is missing; status 1 when
#                              something is
#   scripts/setup.sh --list    print the list, one package a line
#
# Nothing is fetched outside the package manager.
set -eu

# One package a line: its name, then what needs it.
packages='
cmake                 the build
make                  the front door of the build (the Makefile)
g++                   the compiler of the tree
ninja-build           the build tool CMake drives; the build tool benchmark compares with it
libgtest-dev          the unit and end-to-end tests (GoogleTest)
libgmock-dev          the unit and end-to-end tests (GoogleMock)
python3               the generators of the committed tables and their check
python3-jsonschema    the SARIF tests validate the logs against the schema
unicode-data          the Unicode tables tests and the generated-file check read the database
zstd                  the stack-trace decoders tests make Zstandard frames with it
xz-utils              the stack-trace decoders tests make xz streams with it
clang-format          the format check
clang                 the clang and fuzz builds; the symbolizer tests compile their fixtures with it
clang-14              the preprocessor tests compare with the reference preprocessor
llvm-14               the symbolizer tests compare with llvm-symbolizer, llvm-dwarfdump, llvm-objcopy, llvm-readelf
libclang-rt-14-dev    the sanitizers and libFuzzer of the clang and fuzz builds
valgrind              the start-up test runs every program under memcheck
unifdef               the preprocessing benchmark yardstick
'

names() {
  echo "$packages" | awk 'NF { print $1 }'
}

case "${1:-}" in
  --list)
    names
    exit 0
    ;;
  --check | "") ;;
  *)
    echo "usage: scripts/setup.sh [--check | --list]" >&2
    exit 2
    ;;
esac

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "setup: no dpkg-query here, so nothing is checked; the tree needs these" \
    "Debian packages or their equivalents: $(names | tr '\n' ' ')" >&2
  exit 0
fi

missing=
for p in $(names); do
  case "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)" in
    installed) ;;
    *) missing="$missing $p" ;;
  esac
done
[ -z "$missing" ] && exit 0

if [ "${1:-}" = --check ]; then
  echo "setup: missing:$missing"
  exit 1
fi
if [ "$(id -u)" != 0 ]; then
  echo "setup: these packages are missing:$missing" >&2
  echo "setup: install them as root (apt-get install$missing), then run this again" >&2
  exit 1
fi
echo "setup: installing$missing"
export DEBIAN_FRONTEND=noninteractive
# Other builds of a shared machine may be installing too: wait for them.
apt-get -o DPkg::Lock::Timeout=600 update -qq
# shellcheck disable=SC2086
apt-get -o DPkg::Lock::Timeout=600 -o Dpkg::Use-Pty=0 install -y -qq $missing
