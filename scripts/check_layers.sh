#!/usr/bin/env bash
# Fails when a library reaches above itself.  The folders' order is the one
# list VORN_FOLDERS of the root CMakeLists.txt, lowest first; the code of a
# folder (a subfolder not listed belongs to its nearest listed parent) may
# include headers of its own folder and of the folders listed before it, and
# its library may link only the libraries of those folders.  Tests
# (*_test.cc, *_test_support.h, *_test_fixture.h, *_e2e_support.h) and fuzz
# targets (a fuzz/ folder) may reach higher.  A folder
# that holds a CMakeLists.txt and is not listed fails too.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files '*.cc' '*.h' '*.inc' 'CMakeLists.txt' '*/CMakeLists.txt' | python3 -c '
import re, sys

root = open("CMakeLists.txt").read()
m = re.search(r"^set\(VORN_FOLDERS\b(.*?)\)", root, re.M | re.S)
if not m:
    sys.exit("check_layers: no set(VORN_FOLDERS ...) in CMakeLists.txt")
folders = re.sub(r"#[^\n]*", "", m.group(1)).split()
rank = {f: i for i, f in enumerate(folders)}

def folder_of(path):
    best = None
    for f in folders:
        if (path == f or path.startswith(f + "/")) and (best is None or len(f) > len(best)):
            best = f
    return best

def is_test(path):
    return re.search(r"(_test\.cc|_test_support\.h|_test_fixture\.h|_e2e_support\.h)$|(^|/)fuzz/", path) is not None

faults = []
files = sys.stdin.read().split()
library_folder = {}
links = []
for path in files:
    if path.endswith("CMakeLists.txt"):
        if path == "CMakeLists.txt":
            continue
        here = path[: -len("/CMakeLists.txt")]
        if here not in rank:
            if not here.startswith(("build", "tests/", "bench/")):
                faults.append(f"{path}: {here} is not in the folder list VORN_FOLDERS of CMakeLists.txt")
            continue
        text = re.sub(r"#[^\n]*", "", open(path).read())
        for call in re.finditer(r"vorn_library\(\s*(\S+)([^)]*)\)", text):
            library_folder[call.group(1)] = here
            deps = re.search(r"\bDEPS\b(.*?)(\bTEST_DEPS\b|$)", call.group(2), re.S)
            if deps:
                links += [(path, here, d) for d in deps.group(1).split()]
        continue
    here = folder_of(path)
    if here is None or is_test(path):
        continue
    try:
        text = open(path, errors="replace").read()
    except FileNotFoundError:
        continue
    for number, line in enumerate(text.splitlines(), 1):
        inc = re.match(r"\s*#\s*include\s+\"([^\"]+)\"", line)
        if not inc:
            continue
        there = folder_of(inc.group(1))
        if there is not None and rank[there] > rank[here]:
            faults.append(f"{path}:{number}: includes {inc.group(1)} of {there}/, listed above {here}/")
for path, here, dep in links:
    there = library_folder.get(dep)
    if there is not None and rank[there] > rank[here]:
        faults.append(f"{path}: {here}/ links {dep} of {there}/, listed above it")

for f in faults:
    print("check_layers: " + f, file=sys.stderr)
if faults:
    sys.exit(1)
print("check_layers: every folder stands on the folders listed before it")
'
