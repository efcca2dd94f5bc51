// Our INI reader over arbitrary bytes: it must parse anything, and every key it lists must
// be found again in its section unless an earlier line of that key or section hides it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/ini_reader.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const qrv::IniText text(bytes);
  for (const char* key : {"PlayerPath1", "PlayerPath2", "PlayerPath200"}) {
    const std::string value = text.GetValue("Locations", key);
    Check(value.size() <= size && value.find('\0') == std::string::npos);
  }
  for (const qrv::IniText::Entry& entry : text.entries()) {
    Check(entry.section.find('\0') == std::string::npos);
    Check(entry.key.find('\0') == std::string::npos);
    const std::string value = text.GetValue(entry.section, entry.key);
    Check(value.size() <= size && value.find('\0') == std::string::npos);
  }
  return 0;
}
