// Helper of walk_ratio.sh: makes a player file of synthetic records, and walks one through
// the database-library seam the way the counting pass does (open read-only, first, next to
// the end, close), reporting its record count and peak resident memory.
//
//   isam_walk_bench make BASE COUNT   a new player file with COUNT records (at most 65,536)
//   isam_walk_bench walk BASE         prints "RECORDS PEAK_KB"
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "isam/engine_library.h"
#include "isam/isam_build.h"
#include "platform/database_library.h"
#include "playerdb/player_file_layout.h"

namespace {

int Make(const std::string& base, long count) {
  if (count < 0 || count > 65536) return 2;
  const std::size_t length = qrv::PlayerFileLayout().record_length;
  std::vector<std::uint8_t> records(static_cast<std::size_t>(count) * length);
  for (long i = 0; i < count; ++i) {
    std::uint8_t* record = &records[static_cast<std::size_t>(i) * length];
    for (std::size_t b = 0; b < length; ++b) record[b] = static_cast<std::uint8_t>(i * 31 + b);
    qrv::EncodeU16(record + qrv::PlayerFileLayout().key_offset,
                   static_cast<std::uint16_t>(i - 32768));
  }
  qrv::FileLayer& files = qrv::PlatformFileLayer();
  qrv::IsamError error = qrv::CreateIsamFile(files, base, qrv::PlayerFileLayout());
  if (error == qrv::kIsamOk) {
    error =
        qrv::LoadIsamRecords(files, base, qrv::PlayerFileLayout(), records.data(), records.size());
  }
  if (error != qrv::kIsamOk)
    std::fprintf(stderr, "%s: %s\n", base.c_str(), qrv::IsamErrorText(error));
  return error == qrv::kIsamOk ? 0 : 1;
}

int Walk(std::string base) {
  qrv::DatabaseLibrary& library = qrv::EngineDatabaseLibrary();
  qrv::KeySegment segment{4, 2, qrv::kSegmentModeSignedInteger};
  qrv::IndexDefinition index{2, 0, 0, 0, 0, 1, &segment, {}};
  qrv::FileDefinition file{base.data(), qrv::kNoFileNumber, 664,    4096, qrv::kOpenReadOnly, 1,
                           4096,        qrv::kOpenReadOnly, &index, {},   qrv::kNoFileNumber};
  if (library.Start(6, 24, 4, 6, 161, nullptr, nullptr, nullptr) != qrv::kLibrarySuccess) return 1;
  if (library.OpenFile(file) != qrv::kLibrarySuccess) return 1;
  std::uint8_t record[664];
  long count = 0;
  std::int16_t code;
  const std::int16_t key = static_cast<std::int16_t>(file.open_file_number + 1);
  for (code = library.FirstRecord(key, record); code == qrv::kLibrarySuccess;
       code = library.NextRecord(key, record)) {
    ++count;
  }
  if (code != qrv::kLibraryNoMoreRecords || library.CloseFile(file) != qrv::kLibrarySuccess)
    return 1;
  library.End();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%ld %ld\n", count, usage.ru_maxrss);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "make") == 0) return Make(argv[2], std::atol(argv[3]));
  if (argc == 3 && std::strcmp(argv[1], "walk") == 0) return Walk(argv[2]);
  std::fputs("usage: isam_walk_bench make BASE COUNT | walk BASE\n", stderr);
  return 2;
}
