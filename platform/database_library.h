// The database-library seam: the seven library entries that the player-file layer calls.
//
// Every entry returns the library's own signed 16-bit code; of those the system interprets
// 0 (success) and, for the record reads, kLibraryNoMoreRecords. Bindings: the game's
// ctreestd.dll (Windows), our keyed-file engine called directly, and test doubles.
#pragma once

#include <cstdint>

#include "platform/file_definition.h"
#include "platform/installed.h"

namespace qrv {

// The game's library, and the names it gives the data file and the index of a base path, which
// our engine gives them too.
inline constexpr char kGameLibraryFileName[] = "ctreestd.dll";
inline constexpr char kDataFileExtension[] = ".dat";
inline constexpr char kIndexFileExtension[] = ".idx";

inline constexpr std::int16_t kLibrarySuccess = 0;
inline constexpr std::int16_t kLibraryNoMoreRecords = 101;

// The refusals that our engine, and its stand-in of the game's library, tell apart and the
// utility words for the player (isam/isam_error.h holds them among the engine's codes). The
// game's own library gives codes of its own: one that is none of these is told by its number.
inline constexpr std::int16_t kLibraryFileMissing = 206;  // the data or index file
inline constexpr std::int16_t kLibraryFileInUse = 207;    // open elsewhere in a conflicting mode
inline constexpr std::int16_t kLibraryDiskFull = 230;
inline constexpr std::int16_t kLibraryCannotWrite = 231;  // read-only, or a folder in the way
inline constexpr std::int16_t kLibraryDiskFailed = 222;   // any other failure of the disk

class DatabaseLibrary {
 public:
  virtual ~DatabaseLibrary() = default;

  // Starts the library for the process (ordinal 79). 0: started.
  virtual std::int16_t Start(std::int16_t index_buffers, std::int16_t files,
                             std::int16_t node_sectors, std::int16_t data_buffers,
                             std::uint16_t profile, const char* user, const char* password,
                             const char* server) = 0;

  // Ends the library for the process (ordinal 14). 0: ended.
  virtual std::int16_t End() = 0;

  // Opens the data file and indexes that `definition` describes, in its data_mode
  // (ordinal 103). 0: opened, and the data file's number is in definition.open_file_number.
  virtual std::int16_t OpenFile(FileDefinition& definition) = 0;

  // Closes the data file and indexes of `definition` (ordinal 13). 0: closed.
  virtual std::int16_t CloseFile(FileDefinition& definition) = 0;

  // Reads the first record in the order of index `index_file_number` into `buffer`, which
  // holds one whole record (ordinal 56). 0: read; kLibraryNoMoreRecords: no record.
  virtual std::int16_t FirstRecord(std::int16_t index_file_number, void* buffer) = 0;

  // Reads the record after the current one in the same order (ordinal 98). 0: read;
  // kLibraryNoMoreRecords: no further record.
  virtual std::int16_t NextRecord(std::int16_t index_file_number, void* buffer) = 0;

  // Replaces the current record of data file `data_file_number` by `buffer` (ordinal 131).
  // 0: rewritten.
  virtual std::int16_t RewriteRecord(std::int16_t data_file_number, void* buffer) = 0;
};

// A DatabaseLibrary that forwards every entry, arguments and result unchanged, to another
// library: the base of a library that changes some entries (counts them, fails them, keeps
// what they refused) and passes the rest on, so that it overrides only those. The wrapped
// library is not owned and must outlive the wrapper.
class DatabaseLibraryWrapper : public DatabaseLibrary {
 public:
  explicit DatabaseLibraryWrapper(DatabaseLibrary& wrapped) : wrapped_(wrapped) {}

  std::int16_t Start(std::int16_t index_buffers, std::int16_t files, std::int16_t node_sectors,
                     std::int16_t data_buffers, std::uint16_t profile, const char* user,
                     const char* password, const char* server) override {
    return wrapped_.Start(index_buffers, files, node_sectors, data_buffers, profile, user, password,
                          server);
  }
  std::int16_t End() override { return wrapped_.End(); }
  std::int16_t OpenFile(FileDefinition& definition) override {
    return wrapped_.OpenFile(definition);
  }
  std::int16_t CloseFile(FileDefinition& definition) override {
    return wrapped_.CloseFile(definition);
  }
  std::int16_t FirstRecord(std::int16_t index_file_number, void* buffer) override {
    return wrapped_.FirstRecord(index_file_number, buffer);
  }
  std::int16_t NextRecord(std::int16_t index_file_number, void* buffer) override {
    return wrapped_.NextRecord(index_file_number, buffer);
  }
  std::int16_t RewriteRecord(std::int16_t data_file_number, void* buffer) override {
    return wrapped_.RewriteRecord(data_file_number, buffer);
  }

 protected:
  // The library every entry goes to.
  DatabaseLibrary& wrapped() const { return wrapped_; }

 private:
  DatabaseLibrary& wrapped_;
};

// The binding linked into this program: the ctreestd.dll binding on Windows, the engine
// elsewhere. Defined by exactly one binding, an object library, so that a program linking
// two bindings fails to link instead of taking whichever comes first.
template <>
DatabaseLibrary& Installed<DatabaseLibrary>::Default();

}  // namespace qrv
