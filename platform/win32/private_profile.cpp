// Profile reading through GetPrivateProfileStringA with a buffer that grows to the value.
#include "platform/win32/private_profile.h"

#include <windows.h>
// <windows.h> renames GetProfileString to GetProfileStringA; our member keeps its name.
#undef GetProfileString

#include <utility>
#include <vector>

namespace qrv {

PrivateProfileReader::PrivateProfileReader(std::string file_name)
    : file_name_(std::move(file_name)) {}

std::string PrivateProfileReader::GetProfileString(const char* section, const char* key) {
  // A value cut short comes back as size - 1 characters. A quoted value one character too
  // long for the buffer can come back as size - 2 once its quotes are taken off, so only a
  // result shorter than that is known to be whole.
  for (DWORD size = kFirstBufferSize; size <= kLargestValue; size *= 2) {
    std::vector<char> buffer(size);
    const DWORD length =
        GetPrivateProfileStringA(section, key, "", buffer.data(), size, file_name_.c_str());
    if (length + 2 < size) return std::string(buffer.data(), length);
  }
  return std::string();
}

}  // namespace qrv
