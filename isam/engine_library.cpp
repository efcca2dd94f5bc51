// The engine as the database library, one library per process, and the adapter from the
// library's definition records to the engine's record layout.
#include "isam/engine_library.h"

#include "isam/engine_library_class.h"
#include "platform/file_layer.h"

namespace qrv {

// Builds the process's one engine library on the first call and hands the same object back on
// later ones, and separately turns a caller's definition record into the engine's layout, refusing
// what the engine can't express.
DatabaseLibrary& EngineDatabaseLibrary() {
  static EngineLibrary library(PlatformFileLayer());
  return library;
}

IsamError LayoutFromDefinition(const FileDefinition& definition, RecordLayout* layout) {
  // The count and pointer are tested before element 0 is read.
  if (definition.index_count != 1 || definition.indexes == nullptr) return kIsamBadDefinition;
  const IndexDefinition& index = definition.indexes[0];
  if (index.segment_count != 1 || index.segments == nullptr || index.duplicates != 0) {
    return kIsamBadDefinition;
  }
  const KeySegment& segment = index.segments[0];
  // Without the sign test, offset -1 with length 2 would end at 1, pass the end check and be
  // stored as 65535. A key may end exactly at the record's end: offset 662, length 2 fits 664
  // bytes.
  if (segment.segment_mode != kSegmentModeSignedInteger || segment.segment_offset < 0 ||
      segment.segment_length < 0 ||
      !IsValidKeyLength(static_cast<std::uint16_t>(segment.segment_length)) ||
      index.key_length != segment.segment_length || definition.record_length == 0 ||
      segment.segment_offset + segment.segment_length > definition.record_length) {
    return kIsamBadDefinition;
  }
  // Written only after every check, so a refused definition leaves the caller's layout untouched.
  layout->record_length = definition.record_length;
  layout->key_offset = static_cast<std::uint16_t>(segment.segment_offset);
  layout->key_length = static_cast<std::uint16_t>(segment.segment_length);
  layout->key_mode = segment.segment_mode;
  return kIsamOk;
}

}  // namespace qrv
