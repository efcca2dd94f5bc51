// The console seam on Windows: the processes attached to the program's console. A console
// that a folder window opened for the program holds it alone; a prompt's holds the prompt too.
#include <windows.h>

#include <string>

#include "platform/console.h"

namespace qrv {
namespace {

class Win32Console final : public Console {
 public:
  bool HasConsoleToItself() override {
    // Room for two: the count is all that matters, and a list too small for every process
    // still returns how many there are. 0 (no console, or the call failed) is not "alone".
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1;
  }

  void Write(std::FILE* stream, std::string_view text) override {
    const DWORD which = stream == stderr   ? STD_ERROR_HANDLE
                        : stream == stdout ? STD_OUTPUT_HANDLE
                                           : 0;
    const HANDLE handle = which == 0 ? INVALID_HANDLE_VALUE : GetStdHandle(which);
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr || !GetConsoleMode(handle, &mode) ||
        text.empty() || text.size() > kLongestConsoleWrite) {
      std::fwrite(text.data(), 1, text.size(), stream);
      return;
    }
    // What the stream holds goes first, so that the lines keep their order.
    std::fflush(stream);
    const int size = static_cast<int>(text.size());
    const int wide_size = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(wide_size > 0 ? wide_size : 0), L'\0');
    DWORD written = 0;
    if (wide_size <= 0 ||
        MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), wide_size) != wide_size ||
        !WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide_size), &written, nullptr)) {
      std::fwrite(text.data(), 1, text.size(), stream);
    }
  }

 private:
  // Far beyond any screen; what is longer goes out as bytes.
  static constexpr std::size_t kLongestConsoleWrite = 1 << 20;
};

}  // namespace

template <>
Console& Installed<Console>::Default() {
  static Win32Console console;
  return console;
}

}  // namespace qrv
