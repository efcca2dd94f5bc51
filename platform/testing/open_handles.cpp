// The process's open handles, as each platform counts them.
#include "platform/testing/open_handles.h"

#if defined(_WIN32)
#include <windows.h>

#include <cstdint>
#else
#include <filesystem>
#include <system_error>
#endif

namespace qrv::testing {

long OpenHandleCount() {
#if defined(_WIN32)
  // Handle values are multiples of 4 from 4 up, handed out lowest first; each open one has
  // handle information. (Wine's GetProcessHandleCount reports none at all.)
  constexpr std::uintptr_t kLastHandleValue = 1 << 12;
  long count = 0;
  DWORD flags = 0;
  for (std::uintptr_t value = 4; value <= kLastHandleValue; value += 4) {
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
  }
  return count;
#else
  // Each entry of /proc/self/fd is one open descriptor; the listing's own counts the same in
  // every call.
  std::error_code error;
  long count = 0;
  for (std::filesystem::directory_iterator entry("/proc/self/fd", error), end;
       !error && entry != end; entry.increment(error)) {
    ++count;
  }
  return error ? -1 : count;
#endif
}

}  // namespace qrv::testing
