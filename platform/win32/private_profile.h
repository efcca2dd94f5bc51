// Profile reading on Windows: the platform's own private-profile reading of a settings file.
#pragma once

#include <string>

#include "platform/profile_reader.h"

namespace qrv {

// Reads keys of the settings file `file_name` through GetPrivateProfileStringA. A name
// without a folder is looked up in the Windows folder, as the platform does; ".\name" is
// the current working folder's.
class PrivateProfileReader final : public ProfileReader {
 public:
  explicit PrivateProfileReader(std::string file_name);

  // The whole value, however long: the buffer grows until the value fits. A value that
  // does not fit in kLargestValue bytes reads as missing rather than cut short.
  std::string GetProfileString(const char* section, const char* key) override;

  static constexpr unsigned long kFirstBufferSize = 512;
  static constexpr unsigned long kLargestValue = 64ul << 20;

 private:
  std::string file_name_;
};

}  // namespace qrv
