// The console seam: whether the program has its console window to itself, as when a player
// starts it from a folder window (a double-click, or a folder dropped on it) rather than from
// a prompt. One implementation per platform (platform/posix/console_posix.cpp,
// platform/win32/console_win32.cpp); a double in platform/testing/fixed_console.h.
#pragma once

#include <cstdio>
#include <string_view>

#include "platform/installed.h"

namespace qrv {

class Console {
 public:
  virtual ~Console() = default;

  // True when no other process shares the program's console: the system opened a console
  // window for this program alone, which it does for a program started from a folder window
  // and never for one started from a prompt (the prompt's own process shares it). False
  // where that cannot be told or the program has no such console (POSIX: always false).
  virtual bool HasConsoleToItself() = 0;

  // Writes `text`, single-byte text in the system's ANSI code page as the game writes its
  // folder names, to `stream` (standard output or error). Where the stream is a console that
  // shows another code page (Windows consoles show the OEM one), the text is converted so that
  // every letter shows as it is; redirected, the bytes are written as they stand.
  virtual void Write(std::FILE* stream, std::string_view text) = 0;
};

// The platform's console.
template <>
Console& Installed<Console>::Default();

}  // namespace qrv
