#!/usr/bin/env python3
"""The layering check on a small tree: each planted breach is reported once, in production code
and in test helpers (testing/ folders); clean files and test code are not."""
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
    "playerdb/player_walk.cpp": '#include "isam/isam_file.h"\n',
    "corrections/windows.cpp": "#include <windows.h>\n",
    "corrections/uses_helper.cpp": '#include "playerdb/testing/engine_player_file.h"\n',
    "isam/platform_test.h": "#if defined(_WIN32)\n#endif\n",
    # Test helpers stand in the layer of the folder their testing/ folder is in.
    "platform/testing/player_double.h": '#include "platform/messages.h"\n'
                                        '#include "playerdb/player_record.h"\n',
    "corrections/testing/engine_files.h": '#include "isam/isam_build.h"\n',
    "playerdb/testing/layout.h": '#include "tools/qrvdb/commands.h"\n',
    "isam/testing/child_win32.cpp": "#include <windows.h>\n",
    # Allowed: every include within the rules, and test code that reaches across.
    "playerdb/player_file.cpp": '#include "locations/game_settings.h"\n#include "base/crc32.h"\n',
    "playerdb/player_file_layout.h": '#include "isam/engine_library.h"\n#include "isam/isam_build.h"\n',
    "ui/patch_dlg.cpp": '#include "platform/win32/framework/dialog.h"\n#include <windows.h>\n',
    "isam/standin/entries.cpp": '#include "isam/engine_library.h"\n',
    "corrections/correction_passes_test.cpp": '#include "isam/isam_file.h"\n',
    "isam/isam_file_test.cpp": '#include "tools/qrvdb/commands.h"\n',
    "tools/qrvdb/main.cpp": '#include "app/patch_app.h"\n',
    "platform/testing/double.h": '#include "base/crc32.h"\n#include "platform/messages.h"\n'
                                 '#include "platform/testing/library_entry.h"\n',
    "isam/testing/fixtures.h": '#include "isam/isam_file.h"\n'
                               '#include "platform/testing/faulty_file_layer.h"\n',
    "corrections/testing/database.h": '#include "corrections/testing/fixed_selection_list.h"\n'
                                      '#include "platform/testing/temp_folder.h"\n'
                                      '#include "playerdb/player_file_layout.h"\n'
                                      '#include "playerdb/testing/engine_player_file.h"\n',
    "platform/win32/testing/handles_win32.cpp": '#include <windows.h>\n'
                                                '#include "platform/testing/open_handles.h"\n',
}
EXPECTED = [
    "corrections/testing/engine_files.h:1:",
    "corrections/uses_helper.cpp:1:",
    "corrections/windows.cpp:1:",
    "isam/platform_test.h:1:",
    "isam/testing/child_win32.cpp:1:",
    "locations/reach_up.cpp:1:",
    "platform/posix/engine.cpp:2:",
    "platform/testing/player_double.h:2:",
    "playerdb/player_record.h:1:",
    "playerdb/player_walk.cpp:1:",
    "playerdb/testing/layout.h:1:",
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
