#!/usr/bin/env python3
"""Checks that production code includes only what its layer may include.

The layers, from the bottom up (README, Layout): base/; the seams' interfaces in platform/*.h
with the portable pieces beside them; their implementations in platform/posix/ and
platform/win32/; the record and the engine; the locations; the player-file layer; the
corrections; the Win32 shell. Each rule below names a path prefix and what a file under it
may include; the longest matching prefix decides. Tests (*_test.cpp) and testing/ folders may
reach across for integration tests, and tools/, tests/, bench/ and fuzz/ stand on top of
everything, so none of them is checked.

Prints one line per breach (file:line: the include: the rule) and exits 1 when there is one.
"""
import pathlib
import re
import sys

# A pattern ending in "/" is a folder and everything below it; "platform/*.h" is the seams'
# interfaces, the headers directly in platform/; anything else is one file or a file stem.
INTERFACES = "platform/*.h"
BASE = ["base/"]
RULES = {
    "base/": BASE,
    "platform/": BASE + [INTERFACES],
    "platform/posix/": BASE + [INTERFACES, "platform/posix/"],
    "platform/win32/": BASE + [INTERFACES, "platform/win32/"],
    "isam/": BASE + [INTERFACES, "isam/"],
    "isam/standin/": BASE + [INTERFACES, "isam/engine_library.h", "isam/standin/"],
    "locations/": BASE + [INTERFACES, "locations/"],
    "playerdb/player_record": BASE + ["playerdb/player_record"],
    "playerdb/": BASE + [INTERFACES, "locations/", "playerdb/"],
    "corrections/": BASE + [INTERFACES, "locations/", "playerdb/", "corrections/"],
    "ui/": BASE + [INTERFACES, "platform/win32/", "locations/", "playerdb/", "corrections/", "ui/"],
    "app/": BASE + [INTERFACES, "platform/win32/", "locations/", "playerdb/", "corrections/",
                    "ui/", "app/"],
}
# The only places that may see the Windows headers and test for Windows.
WINDOWS_PLACES = ["platform/win32/", "ui/", "app/", "isam/standin/"]
ON_TOP = ("tools/", "tests/", "bench/", "fuzz/", "build/", "cmake/", "scripts/")
SOURCES = (".cpp", ".h", ".S", ".rc")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
WINDOWS_TEST = re.compile(r"\b_WIN(32|64)\b")


def matches(pattern, path):
    if pattern == INTERFACES:
        return path.startswith("platform/") and "/" not in path[len("platform/"):] and \
            path.endswith(".h")
    return path.startswith(pattern)


def rule_for(path):
    best = None
    for prefix in RULES:
        if path.startswith(prefix) and (best is None or len(prefix) > len(best)):
            best = prefix
    return best


def is_production(path):
    parts = path.split("/")
    return not (path.startswith(ON_TOP) or "testing" in parts[:-1] or
                parts[-1].endswith("_test.cpp") or parts[-1].endswith("_test.rc"))


def breaches(root):
    for file in sorted(root.rglob("*")):
        path = file.relative_to(root).as_posix()
        if file.suffix not in SOURCES or not is_production(path) or path.startswith("."):
            continue
        rule = rule_for(path)
        windows_allowed = any(path.startswith(place) for place in WINDOWS_PLACES)
        lines = file.read_text(encoding="latin-1").splitlines()
        for number, line in enumerate(lines, 1):
            found = INCLUDE.match(line)
            if found and found.group(1) == '"':
                target = found.group(2)
                if rule is None:
                    yield f"{path}:{number}: includes \"{target}\": the file is in no layer"
                elif not any(matches(p, target) for p in RULES[rule]):
                    yield (f"{path}:{number}: includes \"{target}\": {rule} may include "
                           f"{', '.join(RULES[rule])}")
            elif found and found.group(2).lower() == "windows.h" and not windows_allowed:
                yield (f"{path}:{number}: includes <windows.h>: only "
                       f"{', '.join(WINDOWS_PLACES)} see the Windows headers")
            elif not found and WINDOWS_TEST.search(line) and not windows_allowed and \
                    line.lstrip().startswith("#"):
                yield (f"{path}:{number}: tests for Windows: only {', '.join(WINDOWS_PLACES)} "
                       f"have Windows-only code")


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    found = list(breaches(root))
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
