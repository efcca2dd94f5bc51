#!/usr/bin/env python3
"""Writes the players' ZIP: the programs, their texts, and SHA256SUMS of the programs.

    players_zip.py --output ZIP [--text NAME=FILE]... --source SOURCE_DIR PROGRAM...

Each --text adds FILE as the entry NAME, every line ended by CR LF so that Notepad shows it
as it is meant; SHA256SUMS is written with CR LF too. The archive depends on nothing but the
bytes of its inputs and the source's date, so two builds of the same commit give the same ZIP
byte for byte: the entries stand in a fixed order (the programs as given, the texts as given,
SHA256SUMS), every entry carries the same time and the same permissions, and no build folder,
file time or user appears in it. The time is SOURCE_DATE_EPOCH when it is set, else the time
of the source's last commit, else the earliest time a ZIP entry can carry.
"""
import argparse
import hashlib
import os
import pathlib
import subprocess
import sys
import time
import zipfile

# The earliest time a ZIP entry's MS-DOS date can hold: 1980-01-01 00:00:00.
EARLIEST_ZIP_TIME = 315532800
# Every entry is a plain file readable by all and written by its owner.
ENTRY_MODE = 0o100644
UNIX = 3  # the "made by" system that gives the mode its meaning
COMPRESS_LEVEL = 9


def source_time(source):
    """The archive's time: SOURCE_DATE_EPOCH, the last commit's time, or the earliest."""
    if "SOURCE_DATE_EPOCH" in os.environ:
        return int(os.environ["SOURCE_DATE_EPOCH"])
    try:
        out = subprocess.run(["git", "-C", str(source), "log", "-1", "--format=%ct"],
                             capture_output=True, text=True, check=True).stdout.strip()
        return int(out)
    except (OSError, subprocess.CalledProcessError, ValueError):
        return EARLIEST_ZIP_TIME


def entry(name, when):
    info = zipfile.ZipInfo(name, date_time=time.gmtime(max(when, EARLIEST_ZIP_TIME))[:6])
    info.create_system = UNIX
    info.external_attr = ENTRY_MODE << 16
    info.compress_type = zipfile.ZIP_DEFLATED
    return info


def crlf(text):
    """`text` with every line ended by CR LF, whatever its ends were."""
    lines = text.replace(b"\r\n", b"\n").split(b"\n")
    return b"\r\n".join(lines)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--output", required=True)
    parser.add_argument("--text", action="append", default=[], metavar="NAME=FILE")
    parser.add_argument("--source", required=True)
    parser.add_argument("programs", nargs="+")
    args = parser.parse_args()

    when = source_time(args.source)
    programs = [(pathlib.Path(p).name, pathlib.Path(p).read_bytes()) for p in args.programs]
    # The format sha256sum writes and checks: the digest, two spaces, the name; each line ended
    # by CR LF like the texts, so that every Notepad shows one line per program (sha256sum -c
    # takes the CR LF too).
    sums = "".join(f"{hashlib.sha256(data).hexdigest()}  {name}\r\n" for name, data in programs)
    texts = []
    for text in args.text:
        name, _, file = text.partition("=")
        if not name or not file:
            parser.error(f"--text {text}: not NAME=FILE")
        texts.append((name, crlf(pathlib.Path(file).read_bytes())))
    entries = programs + texts + [("SHA256SUMS", sums.encode("ascii"))]

    # Written beside the target and renamed over it, so a failed run leaves no half a ZIP.
    output = pathlib.Path(args.output)
    partial = output.with_name(output.name + ".partial")
    with zipfile.ZipFile(partial, "w") as archive:
        for name, data in entries:
            archive.writestr(entry(name, when), data, compresslevel=COMPRESS_LEVEL)
    os.replace(partial, output)
    print(f"{output}: " + ", ".join(f"{name} {len(data)} bytes" for name, data in entries))
    return 0


if __name__ == "__main__":
    sys.exit(main())
