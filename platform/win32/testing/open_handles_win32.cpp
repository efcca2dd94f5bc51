// The process's open handles on Windows, counted handle by handle.
#include <windows.h>

#include <cstdint>

#include "platform/testing/open_handles.h"

namespace qrv::testing {

long OpenHandleCount() {
  // Handle values are multiples of 4 from 4 up, handed out lowest first; each open one has
  // handle information. (Wine's GetProcessHandleCount reports none at all.)
  constexpr std::uintptr_t kLastHandleValue = 1 << 12;
  long count = 0;
  DWORD flags = 0;
  for (std::uintptr_t value = 4; value <= kLastHandleValue; value += 4) {
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
  }
  return count;
}

}  // namespace qrv::testing
