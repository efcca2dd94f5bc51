#!/usr/bin/env python3
"""Checks that CHANGELOG.md's newest release is the project's version, and that the players'
list of changes names the same releases.

    check_changelog.py CHANGELOG VERSION [PLAYERS_CHANGES]

The releases are the headings "## [X.Y.Z] - YYYY-MM-DD", newest first; a heading
"## [Unreleased]" above them is no release. PLAYERS_CHANGES (by default ui/changes.txt beside
CHANGELOG, in the ZIP as zt2019fix-changes.txt) heads each release "Version X.Y.Z, YYYY-MM-DD": it must list exactly
CHANGELOG's releases, in the same order with the same dates, and be a plain text for Notepad
(no Markdown heading, code mark or link). Prints one line for each fault and exits 1 when
there is one.
"""
import pathlib
import re
import sys

RELEASE = re.compile(r"^## \[(\d+\.\d+\.\d+)\] - (\d{4}-\d{2}-\d{2})$")
PLAYERS_RELEASE = re.compile(r"^Version (\d+\.\d+\.\d+), (\d{4}-\d{2}-\d{2})$")
# Markdown that Notepad would show as it is: a heading, a code mark, a link.
MARKDOWN = re.compile(r"^#|`|\]\(")


def releases(lines, pattern):
    return [found.groups() for found in map(pattern.match, lines) if found]


def shown(pairs):
    return ", ".join(f"{version} of {date}" for version, date in pairs) or "none"


def main():
    changelog, version = pathlib.Path(sys.argv[1]), sys.argv[2]
    faults = []
    listed = releases(changelog.read_text(encoding="utf-8").splitlines(), RELEASE)
    if not listed:
        faults.append(f"{changelog}: no release heading \"## [X.Y.Z] - YYYY-MM-DD\"")
    elif listed[0][0] != version:
        faults.append(f"{changelog}: the newest release is {listed[0][0]}, the project's version "
                      f"is {version}")
    players = pathlib.Path(sys.argv[3] if len(sys.argv) > 3 else
                           changelog.parent / "ui" / "changes.txt")
    lines = players.read_text(encoding="ascii").splitlines()
    told = releases(lines, PLAYERS_RELEASE)
    if told != listed:
        faults.append(f"{players}: lists the releases {shown(told)}; {changelog} lists "
                      f"{shown(listed)}")
    for number, line in enumerate(lines, start=1):
        if MARKDOWN.search(line):
            faults.append(f"{players}:{number}: Markdown in a plain text: {line}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
