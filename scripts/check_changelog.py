#!/usr/bin/env python3
"""Checks that CHANGELOG.md's newest release is the project's version.

    check_changelog.py CHANGELOG VERSION

The releases are the headings "## [X.Y.Z] - YYYY-MM-DD", newest first; a heading
"## [Unreleased]" above them is no release. Prints one line and exits 1 when the newest
release is not VERSION, or when there is none.
"""
import pathlib
import re
import sys

RELEASE = re.compile(r"^## \[(\d+\.\d+\.\d+)\] - \d{4}-\d{2}-\d{2}$")


def main():
    changelog, version = pathlib.Path(sys.argv[1]), sys.argv[2]
    for line in changelog.read_text(encoding="utf-8").splitlines():
        found = RELEASE.match(line)
        if found:
            if found.group(1) == version:
                return 0
            print(f"{changelog}: the newest release is {found.group(1)}, the project's version "
                  f"is {version}")
            return 1
    print(f"{changelog}: no release heading \"## [X.Y.Z] - YYYY-MM-DD\"")
    return 1


if __name__ == "__main__":
    sys.exit(main())
