// The in-memory database library's entries: checks of the caller's numbers, then one copy.
#include "bench/memory_database_library.h"

#include <cstring>

namespace qrv::bench {

std::int16_t MemoryDatabaseLibrary::Start(std::int16_t, std::int16_t, std::int16_t, std::int16_t,
                                          std::uint16_t, const char*, const char*, const char*) {
  return kLibrarySuccess;
}

// Closes the file even without a CloseFile, so a later OpenFile is accepted; the records and the
// list of rewrites stay.
std::int16_t MemoryDatabaseLibrary::End() {
  open_ = false;
  return kLibrarySuccess;
}

// The length check protects the later copies: Read and RewriteRecord move record_length_ bytes to
// or from one PlayerRecord.
std::int16_t MemoryDatabaseLibrary::OpenFile(FileDefinition& definition) {
  if (open_ || definition.record_length != sizeof(PlayerRecord)) return kMemoryLibraryMisuse;
  open_ = true;
  record_length_ = definition.record_length;
  // Until FirstRecord sets a position, NextRecord and RewriteRecord refuse to run.
  current_ = kNone;
  definition.open_file_number = kDataFileNumber;
  return kLibrarySuccess;
}

std::int16_t MemoryDatabaseLibrary::CloseFile(FileDefinition& definition) {
  if (!open_ || definition.open_file_number != kDataFileNumber) return kMemoryLibraryMisuse;
  open_ = false;
  return kLibrarySuccess;
}

std::int16_t MemoryDatabaseLibrary::FirstRecord(std::int16_t index_file_number, void* buffer) {
  if (!open_ || index_file_number != kIndexFileNumber || buffer == nullptr) {
    return kMemoryLibraryMisuse;
  }
  // With no records, position 0 is already past the end, and Read reports no more records.
  current_ = 0;
  return Read(buffer);
}

std::int16_t MemoryDatabaseLibrary::NextRecord(std::int16_t index_file_number, void* buffer) {
  if (!open_ || index_file_number != kIndexFileNumber || buffer == nullptr || current_ == kNone) {
    return kMemoryLibraryMisuse;
  }
  // The position stops at records.size(): with 3 records it goes 0, 1, 2, 3 and stays 3, so
  // further calls keep reporting the end.
  if (current_ < records.size()) ++current_;
  return Read(buffer);
}

// The bound on current_ also catches kNone, the largest size_t. The position does not move, so a
// walk can go on with NextRecord after a rewrite.
std::int16_t MemoryDatabaseLibrary::RewriteRecord(std::int16_t data_file_number, void* buffer) {
  if (!open_ || data_file_number != kDataFileNumber || buffer == nullptr ||
      current_ >= records.size()) {
    return kMemoryLibraryMisuse;
  }
  std::memcpy(&records[current_], buffer, record_length_);
  rewritten.push_back(current_);
  return kLibrarySuccess;
}

// At the end of the records the buffer is left untouched; otherwise it must have room for
// record_length_ bytes.
std::int16_t MemoryDatabaseLibrary::Read(void* buffer) {
  if (current_ >= records.size()) return kLibraryNoMoreRecords;
  std::memcpy(buffer, &records[current_], record_length_);
  return kLibrarySuccess;
}

}  // namespace qrv::bench
