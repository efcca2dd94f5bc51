#!/usr/bin/env python3
"""Checks the players' ZIP: reproducible, with the right entries, and programs fit to ship.

    players_zip_test.py WORK SOURCE_DIR BINARY_DIR VERSION -- ZIP_COMMAND... -- PROGRAM...

Makes the ZIP twice with ZIP_COMMAND (cmake/players_zip.py and its fixed arguments), each
time from copies of the programs in a folder of its own whose files have other times, and
expects the same bytes. Then checks the entries (names and order, one fixed time and mode,
no extra fields), SHA256SUMS against the programs (and with sha256sum -c, where there is one),
the texts and SHA256SUMS (every line ended by CR LF and at most 79 columns wide, for Notepad
and an 80-column Command Prompt; the licence, the changes and the notices are their files in
the source; the readme names VERSION and keeps no placeholder), and each program's header: no
link time, no symbol table, no debug sections or debug directory, no manifest resource, and no
build or source folder named in its bytes. One line per failure.
"""
import hashlib
import os
import pathlib
import re
import shutil
import struct
import subprocess
import sys
import zipfile

EPOCH = 1577836800  # 2020-01-01 00:00:00 UTC, given as SOURCE_DATE_EPOCH
EPOCH_DATE_TIME = (2020, 1, 1, 0, 0, 0)
ENTRY_MODE = 0o100644
RT_MANIFEST = 24
DEBUG_DIRECTORY = 6
RESOURCE_DIRECTORY = 2
# The players' texts after the programs, in the ZIP's order; each one's source in the tree
# (None: made by the build). A player unpacks the ZIP into the game folder, so no entry may
# bear a name that the game's own files may have (readme.txt, LICENSE.txt): every text's name
# starts with the utility's.
TEXTS = [("zt2019fix-readme.txt", None), ("zt2019fix-license.txt", "LICENSE"),
         ("zt2019fix-changes.txt", "ui/changes.txt"), ("zt2019fix-notices.txt", "ui/notices.txt")]
README = TEXTS[0][0]
# The widest line of a text: Notepad's window and an 80-column Command Prompt show it whole.
MAX_COLUMNS = 79

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


def make_zip(command, programs, folder, file_time):
    folder.mkdir(parents=True)
    copies = []
    for program in programs:
        copy = folder / program.name
        shutil.copyfile(program, copy)
        os.utime(copy, (file_time, file_time))
        copies.append(str(copy))
    output = folder / "players.zip"
    env = dict(os.environ, SOURCE_DATE_EPOCH=str(EPOCH))
    subprocess.run(command + ["--output", str(output)] + copies, env=env, check=True,
                   stdout=subprocess.DEVNULL)
    return output


class Pe:
    """The parts of a PE image's headers that the checks read."""

    def __init__(self, data):
        header = struct.unpack_from("<I", data, 0x3C)[0]
        if data[:2] != b"MZ" or data[header:header + 4] != b"PE\0\0":
            raise ValueError("not a PE image")
        (_, section_count, self.time_stamp, self.symbol_table, self.symbol_count,
         optional_size, _) = struct.unpack_from("<HHIIIHH", data, header + 4)
        optional = header + 24
        self.os_version = struct.unpack_from("<HH", data, optional + 40)
        self.subsystem_version = struct.unpack_from("<HH", data, optional + 48)
        directory_count = struct.unpack_from("<I", data, optional + 92)[0]
        self.directories = [struct.unpack_from("<II", data, optional + 96 + 8 * i)
                            for i in range(directory_count)]
        self.sections = []
        for i in range(section_count):
            at = optional + optional_size + 40 * i
            name = data[at:at + 8].rstrip(b"\0").decode("latin-1")
            virtual_size, address, raw_size, raw_at = struct.unpack_from("<IIII", data, at + 8)
            self.sections.append((name, address, max(virtual_size, raw_size), raw_at))
        self.data = data

    def offset(self, address):
        for _, start, size, raw_at in self.sections:
            if start <= address < start + size:
                return raw_at + address - start
        raise ValueError(f"address {address:#x} in no section")

    def resource_types(self):
        address, size = self.directories[RESOURCE_DIRECTORY]
        if size == 0:
            return []
        at = self.offset(address)
        named, numbered = struct.unpack_from("<HH", self.data, at + 12)
        entries = [struct.unpack_from("<I", self.data, at + 16 + 8 * i)[0]
                   for i in range(named + numbered)]
        return [e for e in entries if not e & 0x80000000]


def check_program(name, data, folders):
    pe = Pe(data)
    check(pe.time_stamp == 0, f"{name}: link time {pe.time_stamp} in its header")
    check(pe.symbol_table == 0 and pe.symbol_count == 0, f"{name}: carries a symbol table")
    debug = [s[0] for s in pe.sections if s[0].startswith((".debug", "/"))]
    check(not debug, f"{name}: debug sections {debug}")
    check(pe.directories[DEBUG_DIRECTORY][1] == 0, f"{name}: has a debug directory")
    check(RT_MANIFEST not in pe.resource_types(), f"{name}: has a manifest")
    for folder in folders:
        check(os.fsencode(folder) not in data, f"{name}: names the folder {folder}")
    print(f"{name}: {len(data)} bytes, OS version {pe.os_version[0]}.{pe.os_version[1]}, "
          f"subsystem version {pe.subsystem_version[0]}.{pe.subsystem_version[1]}")


def check_text_lines(name, text):
    """Every line of `text` ends with CR LF and is ASCII, at most MAX_COLUMNS wide."""
    if not check(text.endswith(b"\r\n"), f"{name}: empty, or its last line has no CR LF"):
        return
    check(text.count(b"\n") == text.count(b"\r\n") == text.count(b"\r"),
          f"{name}: not every line ends with CR LF")
    # Notepad before Windows 10 reads a text without a byte order mark in the system's code
    # page: only ASCII shows the same everywhere.
    check(text.isascii(), f"{name}: holds other characters than ASCII")
    for number, line in enumerate(text.split(b"\r\n")[:-1], start=1):
        check(len(line) <= MAX_COLUMNS,
              f"{name}: line {number} is {len(line)} columns wide: {line[:40]!r}...")


def check_sums_tool(folder, files):
    """sha256sum -c, where the machine has it, takes SHA256SUMS with its CR LF as it is."""
    tool = shutil.which("sha256sum")
    if tool is None:
        return
    folder.mkdir(parents=True)
    for name, data in files.items():
        (folder / name).write_bytes(data)
    checked = subprocess.run([tool, "--check", "--strict", "SHA256SUMS"], cwd=folder,
                             capture_output=True, text=True)
    check(checked.returncode == 0,
          f"sha256sum --check refuses SHA256SUMS: {(checked.stdout + checked.stderr).strip()}")


def main():
    arguments = sys.argv[1:]
    first, second = [i for i, a in enumerate(arguments) if a == "--"][:2]
    work, source, binary = (pathlib.Path(a) for a in arguments[:first - 1])
    version = arguments[first - 1]
    command = arguments[first + 1:second]
    programs = [pathlib.Path(p) for p in arguments[second + 1:]]

    shutil.rmtree(work, ignore_errors=True)
    one = make_zip(command, programs, work / "one", 1000000000)
    two = make_zip(command, programs, work / "two", 1500000000)
    check(one.read_bytes() == two.read_bytes(), "two makings of the ZIP differ")

    names = [p.name for p in programs]
    with zipfile.ZipFile(one) as archive:
        infos = archive.infolist()
        check([i.filename for i in infos] == names + [t for t, _ in TEXTS] + ["SHA256SUMS"],
              f"entries {[i.filename for i in infos]}")
        for info in infos:
            check(info.date_time == EPOCH_DATE_TIME, f"{info.filename}: time {info.date_time}")
            check(info.external_attr >> 16 == ENTRY_MODE and info.create_system == 3,
                  f"{info.filename}: mode {info.external_attr >> 16:o}")
            check(info.extra == b"", f"{info.filename}: extra fields {info.extra!r}")
        contents = {i.filename: archive.read(i) for i in infos}

    sums = "".join(f"{hashlib.sha256(contents[n]).hexdigest()}  {n}\r\n" for n in names)
    check(contents.get("SHA256SUMS") == sums.encode(), "SHA256SUMS is not the programs' sums")
    check_sums_tool(work / "sums", {n: contents.get(n, b"") for n in names + ["SHA256SUMS"]})
    for program in programs:
        check(contents.get(program.name) == program.read_bytes(),
              f"{program.name}: not the built program")
        check_program(program.name, contents.get(program.name, b""), [source, binary])
    for name in [t for t, _ in TEXTS] + ["SHA256SUMS"]:
        check_text_lines(name, contents.get(name, b""))
    for name, origin in TEXTS:
        if origin is not None:
            lines = (source / origin).read_bytes().replace(b"\r\n", b"\n")
            text = contents.get(name, b"")
            check(text.replace(b"\r\n", b"\n") == lines, f"{name}: not the source's {origin}")
    readme = contents.get(README, b"")
    check(f"Version {version}".encode() in readme, f"{README}: does not say Version {version}")
    check(not re.search(rb"@[A-Z_]+@", readme), f"{README}: keeps a placeholder")

    for failure in failures:
        print(f"FAIL {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
