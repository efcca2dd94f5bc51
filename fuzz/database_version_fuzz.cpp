// Version detection over arbitrary version files, read through the in-memory file double:
// the result must be what the VER byte or the PLYR200 banner says, and no file stays open.
//
// Input: byte 0 chooses the files (bit 0: VER exists; bit 1: VER is held by another
// process; bit 2: PLYR200 exists; bit 3: PLYR200's bytes start at the banner offset of a
// long file, else they are the whole file; bits 4-6: a call that fails), byte 1 is VER's
// length, then VER's bytes, then PLYR200's.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "locations/database_version.h"
#include "platform/installed.h"
#include "platform/testing/memory_file_layer.h"

namespace {

using qrv::testing::MemoryFileLayer;

constexpr std::int64_t kBannerOffset = 248390;
constexpr std::int64_t kBannerFileLength = kBannerOffset + 8;
const std::string kFolder = "C:\\Fuzz";

qrv::DatabaseVersion Expected(bool ver, bool ver_locked, const std::string& ver_bytes, bool legacy,
                              std::int64_t legacy_length, const std::string& legacy_tail,
                              MemoryFileLayer::Fail fail) {
  using Fail = MemoryFileLayer::Fail;
  if (ver && !ver_locked) {
    if (ver_bytes.empty() || fail == Fail::kRead) return 0;
    return static_cast<std::int8_t>(ver_bytes[0]);
  }
  if (!legacy || legacy_length < kBannerFileLength || fail != Fail::kNothing) return 0;
  const std::size_t at = static_cast<std::size_t>(
      kBannerOffset - (legacy_length - static_cast<std::int64_t>(legacy_tail.size())));
  const std::string banner = legacy_tail.substr(at, 8);
  if (banner.compare(0, 7, "ver 3.0") != 0) return 2;
  return banner[7] == '4' ? 4 : 3;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const unsigned flags = data[0];
  const std::size_t ver_length = std::min<std::size_t>(data[1], size - 2);
  const std::string ver_bytes(reinterpret_cast<const char*>(data + 2), ver_length);
  const std::string legacy_tail(reinterpret_cast<const char*>(data + 2 + ver_length),
                                size - 2 - ver_length);
  const bool ver = (flags & 1) != 0;
  const bool ver_locked = (flags & 2) != 0;
  const bool legacy = (flags & 4) != 0;
  const std::int64_t legacy_length =
      (flags & 8) != 0 ? kBannerOffset + static_cast<std::int64_t>(legacy_tail.size())
                       : static_cast<std::int64_t>(legacy_tail.size());
  const unsigned fail_code = (flags >> 4) & 7;
  const auto fail = fail_code <= 2 ? static_cast<MemoryFileLayer::Fail>(fail_code)
                                   : MemoryFileLayer::Fail::kNothing;

  MemoryFileLayer files;
  qrv::ScopedUse<qrv::FileLayer> use(files);
  if (ver) files.Add(kFolder + "\\VER", ver_bytes);
  if (ver_locked) files.Lock(kFolder + "\\VER");
  if (legacy) files.Add(kFolder + "\\PLYR200", legacy_tail, legacy_length);
  files.FailCalls(fail);

  const qrv::DatabaseVersion version =
      qrv::GetDatabaseVersion(qrv::Installed<qrv::FileLayer>::Current(), kFolder);
  if (version != Expected(ver, ver_locked, ver_bytes, legacy, legacy_length, legacy_tail, fail)) {
    std::abort();
  }
  if (files.open_count() != 0) std::abort();
  return 0;
}
