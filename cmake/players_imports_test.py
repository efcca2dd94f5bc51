#!/usr/bin/env python3
"""Checks that the players' programs import none of the calls that take over a thread or set
the clock.

    players_imports_test.py OBJDUMP PROGRAM...

Reads each program's import table with OBJDUMP -p (the MinGW objdump) and fails when it
imports SuspendThread, GetThreadContext, SetThreadContext or SetSystemTime: the programs start
no thread and never set the time, and antivirus heuristics score those imports as the marks
of a program that injects code into others. qrvdb, a console program, must not import
MessageBoxA either: a message box would stop a guided session or a command waiting for a click.
Prints every program's imports, one line per library, and one line per failure.
"""
import re
import subprocess
import sys

FORBIDDEN = {"SuspendThread", "GetThreadContext", "SetThreadContext", "SetSystemTime"}
# What one program, by its file name, must not import besides.
FORBIDDEN_IN = {"qrvdb.exe": {"MessageBoxA", "MessageBoxW"}}

LIBRARY = re.compile(r"^\s*DLL Name: (\S+)")
# An import by name: its table address, its hint and its name.
IMPORT = re.compile(r"^\s+[0-9a-fA-F]+\s+\d+\s+([A-Za-z_][A-Za-z0-9_@]*)\s*$")


def imports(objdump, program):
    """{library: [function, ...]} as the program's import table names them."""
    dump = subprocess.run([objdump, "-p", program], capture_output=True, text=True,
                          check=True).stdout
    table = {}
    library = None
    in_imports = False
    for line in dump.splitlines():
        if line.startswith("The Import Tables"):
            in_imports = True
        elif in_imports and not line.startswith((" ", "\t")) and line.strip():
            in_imports = False  # the next part of the dump
        if not in_imports:
            continue
        found = LIBRARY.match(line)
        if found:
            library = found.group(1)
            table[library] = []
            continue
        found = IMPORT.match(line)
        if found and library is not None:
            table[library].append(found.group(1))
    return table


def main():
    objdump, programs = sys.argv[1], sys.argv[2:]
    failures = []
    for program in programs:
        table = imports(objdump, program)
        if not table:
            failures.append(f"{program}: no import table found")
        for library, functions in sorted(table.items()):
            print(f"{program}: {library}: {' '.join(functions)}")
            forbidden = FORBIDDEN | FORBIDDEN_IN.get(re.split(r"[\\/]", program)[-1], set())
            for function in functions:
                if function in forbidden:
                    failures.append(f"{program}: imports {function} from {library}")
    for failure in failures:
        print(f"FAIL {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
