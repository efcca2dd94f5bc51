// The player file: each operation is one database-library call turned into a small result code.
#include "playerdb/player_file.h"

#include <cstring>
#include <string>

#include "platform/database_library.h"

namespace qrv {
namespace {

// The player index: local_id, a signed 16-bit key where the record keeps it, each value once.
constexpr auto kKeyOffset = static_cast<std::int16_t>(kLocalIdOffset);
constexpr auto kKeyLength = static_cast<std::int16_t>(kLocalIdWidth);
constexpr std::int16_t kUniqueKeys = 0;

// Values of a definition before it describes any file.
constexpr std::uint16_t kInitialRecordLength = 2;
constexpr std::uint16_t kExtent = 4096;  // growth step of the data and index files in bytes
constexpr std::int16_t kOneIndex = 1;
constexpr std::int16_t kOneSegment = 1;

// Start-up arguments of the library: index buffers, files, node sectors, data buffers and the
// profile word.
constexpr std::int16_t kIndexBuffers = 6;
constexpr std::int16_t kFiles = 24;
constexpr std::int16_t kNodeSectors = 4;
constexpr std::int16_t kDataBuffers = 6;
constexpr std::uint16_t kProfileWord = 161;

void ResetKeySegment(KeySegment& segment) {
  segment = KeySegment{};
}

void ResetIndexDefinition(IndexDefinition& index) {
  index = IndexDefinition{};
  index.segment_count = kOneSegment;
}

void ResetFileDefinition(FileDefinition& file) {
  file = FileDefinition{};
  file.data_file_number = kNoFileNumber;
  file.record_length = kInitialRecordLength;
  file.data_extent = kExtent;
  file.index_count = kOneIndex;
  file.index_extent = kExtent;
  file.open_file_number = kNoFileNumber;
}

std::int16_t ReadResult(std::int16_t library_code) {
  if (library_code == kLibrarySuccess) return kFileOk;
  if (library_code == kLibraryNoMoreRecords) return kFileNoMoreRecords;
  return kFileReadError;
}

}  // namespace

PlayerFile::PlayerFile() : path{} {
  ResetKeySegment(key_segment);
  ResetIndexDefinition(index_definition);
  ResetFileDefinition(file_definition);
}

void PlayerFile::Define() {
  ResetKeySegment(key_segment);
  ResetIndexDefinition(index_definition);
  ResetFileDefinition(file_definition);

  key_segment.segment_offset = kKeyOffset;
  key_segment.segment_length = kKeyLength;
  key_segment.segment_mode = kSegmentModeSignedInteger;

  index_definition.key_length = kKeyLength;
  index_definition.duplicates = kUniqueKeys;
  index_definition.segments = &key_segment;

  file_definition.record_length = static_cast<std::uint16_t>(sizeof(PlayerRecord));
  file_definition.indexes = &index_definition;
  file_definition.file_name = path;

  SetName(kPlayerFileName);
}

void PlayerFile::SetName(const char* text) {
  // A name that does not fit is never cut short, which could name another file: path is
  // left empty instead, and the library refuses to open an empty name.
  const std::size_t length = std::strlen(text);
  if (length >= kPlayerPathSize) {
    path[0] = '\0';
    return;
  }
  std::memcpy(path, text, length + 1);
}

std::int16_t PlayerFile::OpenDefined(Access access) {
  const bool exclusive = access == Access::kExclusive;
  if (file_definition.open_file_number != kNoFileNumber) return kFileAlreadyOpen;
  const std::int16_t mode = exclusive ? kOpenExclusive : kOpenReadOnly;
  file_definition.data_mode = mode;
  file_definition.index_mode = mode;
  const std::int16_t code = Installed<DatabaseLibrary>::Current().OpenFile(file_definition);
  if (code == kLibrarySuccess) return kFileOk;
  last_refusal = code;
  return kFileRefused;
}

std::int16_t PlayerFile::First(std::int16_t key_number, PlayerRecord& buffer) {
  if (file_definition.open_file_number == kNoFileNumber) return kFileNotOpen;
  const auto index_file_number =
      static_cast<std::int16_t>(file_definition.open_file_number + key_number);
  return ReadResult(Installed<DatabaseLibrary>::Current().FirstRecord(index_file_number, &buffer));
}

std::int16_t PlayerFile::Next(std::int16_t key_number, PlayerRecord& buffer) {
  if (file_definition.open_file_number == kNoFileNumber) return kFileNotOpen;
  const auto index_file_number =
      static_cast<std::int16_t>(file_definition.open_file_number + key_number);
  return ReadResult(Installed<DatabaseLibrary>::Current().NextRecord(index_file_number, &buffer));
}

std::int16_t PlayerFile::Rewrite(PlayerRecord& buffer) {
  // No open check of its own: on a file that is not open the library refuses file number -1.
  const std::int16_t code = Installed<DatabaseLibrary>::Current().RewriteRecord(
      file_definition.open_file_number, &buffer);
  if (code == kLibrarySuccess) return kFileOk;
  last_refusal = code;
  return kFileRewriteFailed;
}

std::int16_t PlayerFile::Close() {
  if (file_definition.open_file_number == kNoFileNumber) return kFileNotOpen;
  const std::int16_t code = Installed<DatabaseLibrary>::Current().CloseFile(file_definition);
  if (code != kLibrarySuccess) {
    last_refusal = code;
    return kFileRefused;
  }
  file_definition.open_file_number = kNoFileNumber;
  return kFileOk;
}

std::int16_t OpenDatabaseLibrary() {
  return Installed<DatabaseLibrary>::Current().Start(kIndexBuffers, kFiles, kNodeSectors,
                                                     kDataBuffers, kProfileWord, nullptr, nullptr,
                                                     nullptr) == kLibrarySuccess
             ? 1
             : 0;
}

std::int16_t CloseDatabaseLibrary() {
  return Installed<DatabaseLibrary>::Current().End() == kLibrarySuccess ? 1 : 0;
}

}  // namespace qrv
