// The definition records through which the database library learns a file's layout.
//
// The library reads them in place, so on 32-bit Windows they have the library's layout: the
// fields in the order below, natural alignment, 4-byte pointers. The offsets are asserted
// for that build.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qrv {

// One segment of an index key.
struct KeySegment {
  std::int16_t segment_offset;  // offset of the key bytes in the record
  std::int16_t segment_length;  // number of key bytes
  std::int16_t
      segment_mode;  // how the bytes compare; kSegmentModeSignedInteger for the player file
};

// Segment mode of a signed little-endian integer key.
inline constexpr std::int16_t kSegmentModeSignedInteger = 8;

// One index of a data file.
struct IndexDefinition {
  std::int16_t key_length;
  std::int16_t key_type;
  std::int16_t duplicates;  // 0: each key value occurs once
  std::int16_t null_key;
  std::int16_t empty_char;
  std::int16_t segment_count;
  KeySegment* segments;
  void* optional_references[4];  // unused by this system, always null
};

// A data file with its indexes. The library writes the data file's number into
// open_file_number when it opens the file; its first index is number open_file_number + 1.
struct FileDefinition {
  char* file_name;  // base path, without extension
  std::int16_t data_file_number;
  std::uint16_t record_length;
  std::uint16_t data_extent;
  std::int16_t data_mode;
  std::int16_t index_count;
  std::uint16_t index_extent;
  std::int16_t index_mode;
  IndexDefinition* indexes;
  char* optional_names[2];  // unused by this system, always null
  std::int16_t open_file_number;
};

// Open modes, written into both data_mode and index_mode.
inline constexpr std::int16_t kOpenExclusive = 2;
inline constexpr std::int16_t kOpenReadOnlyBit = 8;
inline constexpr std::int16_t kOpenReadOnly = 10;

inline constexpr std::int16_t kNoFileNumber = -1;

// The library's layout, checked wherever pointers are 4 bytes wide (the Windows build that
// hands these records to ctreestd.dll); elsewhere only the engine reads them.
constexpr bool HasLibraryLayout() {
  return sizeof(KeySegment) == 6 && offsetof(IndexDefinition, segment_count) == 10 &&
         offsetof(IndexDefinition, segments) == 12 &&
         offsetof(IndexDefinition, optional_references) == 16 && sizeof(IndexDefinition) == 32 &&
         offsetof(FileDefinition, data_file_number) == 4 &&
         offsetof(FileDefinition, record_length) == 6 &&
         offsetof(FileDefinition, data_extent) == 8 && offsetof(FileDefinition, data_mode) == 10 &&
         offsetof(FileDefinition, index_count) == 12 &&
         offsetof(FileDefinition, index_extent) == 14 &&
         offsetof(FileDefinition, index_mode) == 16 && offsetof(FileDefinition, indexes) == 20 &&
         offsetof(FileDefinition, optional_names) == 24 &&
         offsetof(FileDefinition, open_file_number) == 32 && sizeof(FileDefinition) == 36;
}
static_assert(sizeof(void*) != 4 || HasLibraryLayout(),
              "the definition records must have the database library's 32-bit layout");

}  // namespace qrv
