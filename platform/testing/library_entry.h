// Names for the seven database-library entries, shared by the test doubles.
#pragma once

namespace qrv::testing {

// Values run from 0 without gaps because RecordingDatabaseLibrary casts them to int to index its
// queues of scripted codes.
enum class LibraryEntry {
  kStart,
  kEnd,
  kOpenFile,
  kCloseFile,
  kFirstRecord,
  kNextRecord,
  kRewriteRecord,
};

// Sizes that queue array, so it must grow with the enum; kRewriteRecord is index 6, the last slot.
inline constexpr int kLibraryEntryCount = 7;

inline const char* LibraryEntryName(LibraryEntry entry) {
  switch (entry) {
    case LibraryEntry::kStart:
      return "Start";
    case LibraryEntry::kEnd:
      return "End";
    case LibraryEntry::kOpenFile:
      return "OpenFile";
    case LibraryEntry::kCloseFile:
      return "CloseFile";
    case LibraryEntry::kFirstRecord:
      return "FirstRecord";
    case LibraryEntry::kNextRecord:
      return "NextRecord";
    case LibraryEntry::kRewriteRecord:
      return "RewriteRecord";
  }
  // Reached only for a value that matches no enumerator, such as a cast 7.
  return "?";
}

}  // namespace qrv::testing
