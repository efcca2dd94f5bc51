// The profile-reading seam: the text of one key of the settings file.
#pragma once

#include <string>

namespace qrv {

class ProfileReader {
 public:
  virtual ~ProfileReader() = default;

  // The whole text of `key` in `section`; empty when the file, the section or the key is
  // missing.
  virtual std::string GetProfileString(const char* section, const char* key) = 0;
};

}  // namespace qrv
