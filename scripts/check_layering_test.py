#!/usr/bin/env python3
"""The layering check on a small tree: each planted breach is reported once, clean files and
test code are not."""
import pathlib
import subprocess
import sys
import tempfile

CHECK = pathlib.Path(__file__).with_name("check_layering.py")

FILES = {
    # Breaches, each with the line the check must print.
    "locations/reach_up.cpp": '#include "ui/patch_dlg.h"\n',
    "platform/posix/engine.cpp": '#include "platform/file_layer.h"\n#include "isam/isam_file.h"\n',
    "playerdb/player_record.h": '#include "platform/database_library.h"\n',
    "corrections/windows.cpp": "#include <windows.h>\n",
    "isam/platform_test.h": "#if defined(_WIN32)\n#endif\n",
    # Allowed: every include within the rules, and test code that reaches across.
    "playerdb/player_file.cpp": '#include "locations/game_settings.h"\n#include "base/crc32.h"\n',
    "ui/patch_dlg.cpp": '#include "platform/win32/framework/dialog.h"\n#include <windows.h>\n',
    "isam/standin/entries.cpp": '#include "isam/engine_library.h"\n',
    "corrections/correction_passes_test.cpp": '#include "isam/isam_file.h"\n',
    "isam/testing/fixtures.h": '#include "tools/qrvdb/player_layout.h"\n',
    "tools/qrvdb/main.cpp": '#include "app/patch_app.h"\n',
}
EXPECTED = [
    "corrections/windows.cpp:1:",
    "isam/platform_test.h:1:",
    "locations/reach_up.cpp:1:",
    "platform/posix/engine.cpp:2:",
    "playerdb/player_record.h:1:",
]


def main():
    with tempfile.TemporaryDirectory() as root:
        for name, text in FILES.items():
            path = pathlib.Path(root, name)
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        run = subprocess.run([sys.executable, str(CHECK), root], capture_output=True, text=True)
    lines = run.stdout.splitlines()
    reported = [line.split(" ", 1)[0] for line in lines]
    if run.returncode != 1 or reported != EXPECTED:
        print("expected breaches:", *EXPECTED, sep="\n  ")
        print("reported (exit %d):" % run.returncode, *lines, sep="\n  ")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
