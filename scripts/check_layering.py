#!/usr/bin/env python3
"""Checks that production code and test helpers include only what their layer may include.

The layers, from the bottom up (README, Layout): base/; the seams' interfaces in platform/*.h
with the portable pieces beside them; their implementations in platform/posix/ and
platform/win32/; the record and the engine; the locations; the player-file layer; the
corrections; the Win32 shell. Each rule below names a path prefix and what a file under it
may include; the longest matching prefix decides.

A testing/ folder holds the test helpers of the folder it is in and stands in that folder's
layer: a file in it may include what the folder may, the test doubles of the seams' interfaces
(platform/testing/) where the folder may include the interfaces, and its own testing/ folder;
the testing/ folders of the other folders it may include come with those folders. Production
code includes no test helper. Tests (*_test.cpp) may reach across for integration tests, and
tools/, tests/, bench/ and fuzz/ stand on top of everything, so none of them is checked.
<windows.h> and tests for Windows appear only in the Windows places, test helpers included.

Prints one line per breach (file:line: the include: the rule) and exits 1 when there is one.
"""
import pathlib
import re
import sys

# A pattern ending in "/" is a folder and everything below it; "platform/*.h" is the seams'
# interfaces, the headers directly in platform/; anything else is one file or a file stem.
INTERFACES = "platform/*.h"
INTERFACE_DOUBLES = "platform/testing/"
TESTING = "testing"
# The project's version (version.h, generated from version.h.in at the top of the tree) is a
# leaf that every layer may include, as it includes nothing.
VERSION = "version.h"
BASE = ["base/", VERSION]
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
    # The player file in the engine's terms, for the tools and tests that make engine files:
    # the one file of playerdb/ that sees the engine, which the utility never includes.
    "playerdb/player_file_layout": BASE + [INTERFACES, "locations/", "playerdb/",
                                           "isam/engine_library.h", "isam/isam_build.h",
                                           "isam/isam_file.h"],
    # Its test helper (playerdb/testing/engine_player_file.h), which reads a whole player file
    # with the engine for the tests, sees the same.
    "playerdb/engine_player_file": BASE + [INTERFACES, "locations/", "playerdb/",
                                           "isam/engine_library.h", "isam/isam_build.h",
                                           "isam/isam_file.h"],
    # The backups of the player files: the names, the note, checking, taking and restoring.
    "backups/": BASE + [INTERFACES, "locations/", "playerdb/", "backups/"],
    "corrections/": BASE + [INTERFACES, "locations/", "playerdb/", "backups/", "corrections/"],
    "ui/": BASE + [INTERFACES, "platform/win32/", "locations/", "playerdb/", "backups/",
                   "corrections/", "ui/"],
    "app/": BASE + [INTERFACES, "platform/win32/", "locations/", "playerdb/", "backups/",
                    "corrections/", "ui/", "app/"],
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


def in_testing(path):
    return TESTING in path.split("/")[:-1]


def is_test(path):
    name = path.rsplit("/", 1)[-1]
    return name.endswith("_test.cpp") or name.endswith("_test.rc")


def is_checked(path):
    return not (path.startswith(ON_TOP) or path.startswith(".") or is_test(path))


def layer_path(path):
    """The path as its layer sees it: a testing/ folder stands in the folder it is in."""
    parts = path.split("/")
    return "/".join([part for part in parts[:-1] if part != TESTING] + parts[-1:])


def allowed(path):
    """The rule's name and the patterns that `path` may include, or None when in no layer."""
    rule = rule_for(layer_path(path))
    if rule is None:
        return None
    patterns = list(RULES[rule])
    if in_testing(path):
        if INTERFACES in patterns:
            patterns.append(INTERFACE_DOUBLES)
        own = path.rsplit("/", 1)[0] + "/"
        if not any(matches(p, own) for p in patterns):
            patterns.append(own)
        return f"{rule} (its {TESTING}/ folder)", patterns
    return rule, patterns


def breaches(root):
    for file in sorted(root.rglob("*")):
        path = file.relative_to(root).as_posix()
        if file.suffix not in SOURCES or not is_checked(path):
            continue
        rule = allowed(path)
        helper = in_testing(path)
        windows_allowed = any(path.startswith(place) for place in WINDOWS_PLACES)
        lines = file.read_text(encoding="latin-1").splitlines()
        for number, line in enumerate(lines, 1):
            found = INCLUDE.match(line)
            if found and found.group(1) == '"':
                target = found.group(2)
                if rule is None:
                    yield f"{path}:{number}: includes \"{target}\": the file is in no layer"
                elif not any(matches(p, target) for p in rule[1]):
                    yield (f"{path}:{number}: includes \"{target}\": {rule[0]} may include "
                           f"{', '.join(rule[1])}")
                elif not helper and in_testing(target):
                    yield (f"{path}:{number}: includes \"{target}\": production code includes "
                           f"no test helper")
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
