// Fuzz target: the engine's open, walk and rewrite over arbitrary data, index and journal
// bytes. Any file the engine accepts must walk in strictly ascending key order through
// exactly its record count, take a rewrite of every record, and open soundly afterwards.
//
// Input: 1 byte of flags (bit 0 clear: the player file's layout, set: 16-byte records keyed
// at offset 2 on 4 bytes; bit 1: recompute the header and journal checksums first, so that
// mutations reach the checks behind them), 4 bytes data length D, 4 bytes index length I (both
// little-endian, cut to what is there), D bytes of BASE.dat, I bytes of BASE.idx, the rest BASE.jnl
// (none when empty; with bit 1 the checksums of each of its entries are recomputed).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "base/little_endian.h"
#include "isam/isam_build.h"
#include "isam/isam_file.h"

namespace {

constexpr qrv::RecordLayout kSmallLayout{16, 2, 4, qrv::kIsamKeyModeSignedInteger};
// Records of the player file's shape: 664 bytes keyed on a 2-byte signed integer at offset 4.
constexpr qrv::RecordLayout kPlayerShapedLayout{664, 4, 2, qrv::kIsamKeyModeSignedInteger};
constexpr std::size_t kPreamble = 9;

void Put(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

std::filesystem::path& Folder() {
  static std::filesystem::path folder;
  return folder;
}

void RemoveFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(Folder(), ignored);
}

// BASE in a private folder, removed when the process ends.
const std::string& Base() {
  static const std::string base = [] {
    std::random_device random;
    Folder() = std::filesystem::temp_directory_path() /
               ("qrv-isam-fuzz-" + std::to_string(random()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(Folder());
    std::atexit(RemoveFolder);
    return (Folder() / "f").string();
  }();
  return base;
}

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// Walks a file opened with `layout` (read-only when `read_only`): strictly ascending keys,
// exactly record_count records, unless a read-only walk meets a damaged record or one whose key
// is not its entry's (true then). Rewrites each record with one opaque byte changed when
// `rewrite` is set.
bool Walk(qrv::IsamFile& file, const qrv::RecordLayout& layout, bool read_only, bool rewrite) {
  std::vector<std::uint8_t> record(layout.record_length);
  std::uint32_t count = 0;
  std::int64_t last = 0;
  qrv::IsamError e;
  for (e = file.First(record.data()); e == qrv::kIsamOk; e = file.Next(record.data())) {
    const std::int64_t key = qrv::RecordKey(layout, record.data());
    Check(count == 0 || key > last);
    last = key;
    ++count;
    if (rewrite) {
      record[layout.key_offset == 0 ? layout.record_length - 1 : 0] ^= 0xA5;
      Check(file.RewriteCurrent(record.data()) == qrv::kIsamOk);
    }
  }
  if ((e == qrv::kIsamRecordDamaged || e == qrv::kIsamIndexDataDisagree) && read_only) {
    return true;
  }
  Check(e == qrv::kIsamNoMoreRecords && count == file.record_count());
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kPreamble) return 0;
  const qrv::RecordLayout& layout = (data[0] & 1) ? kSmallLayout : kPlayerShapedLayout;
  std::size_t rest = size - kPreamble;
  const std::size_t data_length = std::min<std::size_t>(qrv::DecodeU32(data + 1), rest);
  rest -= data_length;
  const std::size_t index_length = std::min<std::size_t>(qrv::DecodeU32(data + 5), rest);
  rest -= index_length;
  std::vector<std::uint8_t> copy(data + kPreamble, data + size);
  std::uint8_t* bytes = copy.data();
  if (data[0] & 2) {
    using namespace qrv::isam_format;
    if (data_length >= kHeaderLength) {
      qrv::EncodeU32(bytes + kHeaderCrcOffset, qrv::Crc32(bytes, kHeaderCrcOffset));
    }
    std::uint8_t* index = bytes + data_length;
    if (index_length >= kHeaderLength) {
      qrv::EncodeU32(index + kHeaderCrcOffset, qrv::Crc32(index, kHeaderCrcOffset));
    }
    std::uint8_t* journal = index + index_length;
    // Each whole entry of the journal (its header and a record), and a last partial one.
    const std::size_t entry = JournalEntryLength(layout);
    for (std::size_t at = 0; at + kJournalHeaderLength <= rest; at += entry) {
      std::uint8_t* header = journal + at;
      const std::size_t image =
          std::min(rest - at - kJournalHeaderLength, std::size_t{layout.record_length});
      qrv::EncodeU32(header + kJournalImageCrcOffset,
                     qrv::Crc32(header + kJournalHeaderLength, image));
      qrv::EncodeU32(header + kJournalHeaderCrcOffset, qrv::Crc32(header, kJournalHeaderCrcOffset));
    }
  }
  const std::string& base = Base();
  Put(base + ".dat", bytes, data_length);
  Put(base + ".idx", bytes + data_length, index_length);
  std::filesystem::remove(base + ".jnl");
  if (rest > 0) Put(base + ".jnl", bytes + data_length + index_length, rest);

  qrv::FileLayer& files = qrv::PlatformFileLayer();
  std::unique_ptr<qrv::IsamFile> file;
  bool damaged = false;
  if (qrv::IsamFile::Open(files, base, layout, qrv::IsamAccess::kReadOnly, &file) == qrv::kIsamOk) {
    damaged = Walk(*file, layout, /*read_only=*/true, /*rewrite=*/false);
  }
  file.reset();
  if (qrv::IsamFile::Open(files, base, layout, qrv::IsamAccess::kExclusive, &file) ==
      qrv::kIsamOk) {
    Check(!damaged);  // what a reader found damaged, the exclusive open refuses
    Walk(*file, layout, /*read_only=*/false, /*rewrite=*/true);
    Check(file->Close() == qrv::kIsamOk);
    file.reset();
    Check(qrv::VerifyIsamFile(files, base, layout, nullptr) == qrv::kIsamOk);
  }
  return 0;
}
