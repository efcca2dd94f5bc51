// A database library over records held in memory, for benchmarks that time what the utility
// adds to a library: every read is one copy of a stored record, every rewrite one copy back,
// so that the library itself costs as little as a library can. As a library does, it copies
// the record length the open definition gives, and its entries are compiled apart from their
// callers, so that every caller pays one call per entry and one copy of the same kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/database_library.h"
#include "playerdb/player_record.h"

namespace qrv::bench {

// The code of every call this library refuses: a file number that is not its open file, a
// null buffer, a second open, a definition whose records are not player records, a read or
// rewrite with no current record.
inline constexpr std::int16_t kMemoryLibraryMisuse = 22;

// One file of `records`, in key order, walked by its one index. OpenFile gives the data file
// number 0 and its index 1; Start, End and OpenFile take no notice of their other arguments.
class MemoryDatabaseLibrary final : public DatabaseLibrary {
 public:
  static constexpr std::int16_t kDataFileNumber = 0;
  static constexpr std::int16_t kIndexFileNumber = 1;

  // The file's records in key order; rewrites replace them here.
  std::vector<PlayerRecord> records;
  // The positions of the records rewritten, in the order of the rewrites.
  std::vector<std::size_t> rewritten;

  std::int16_t Start(std::int16_t index_buffers, std::int16_t files, std::int16_t node_sectors,
                     std::int16_t data_buffers, std::uint16_t profile, const char* user,
                     const char* password, const char* server) override;
  std::int16_t End() override;
  std::int16_t OpenFile(FileDefinition& definition) override;
  std::int16_t CloseFile(FileDefinition& definition) override;
  std::int16_t FirstRecord(std::int16_t index_file_number, void* buffer) override;
  std::int16_t NextRecord(std::int16_t index_file_number, void* buffer) override;
  std::int16_t RewriteRecord(std::int16_t data_file_number, void* buffer) override;

 private:
  static constexpr std::size_t kNone = SIZE_MAX;

  std::int16_t Read(void* buffer);

  bool open_ = false;
  std::size_t record_length_ = 0;  // the open definition's, as a library copies it
  std::size_t current_ = kNone;    // position of the record read last; records.size(): past the end
};

}  // namespace qrv::bench
