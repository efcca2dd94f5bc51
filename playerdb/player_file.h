// The player file: its definitions, its open state, and every access the utility makes to it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "locations/game_folder.h"
#include "platform/file_definition.h"
#include "playerdb/player_record.h"

namespace qrv {

struct GameSettings;

inline constexpr std::size_t kPlayerPathSize = 260;  // at most 259 characters and a NUL
inline constexpr const char kOpenFailedMessage[] = "Unable to open QRVPLYR file";

// Result codes of the file operations.
inline constexpr std::int16_t kFileOk = 1;
inline constexpr std::int16_t kFileRefused = 0;       // the library refused the open or close
inline constexpr std::int16_t kFileAlreadyOpen = -1;  // nothing was done
inline constexpr std::int16_t kFileNotOpen = -2;      // the library was not called
inline constexpr std::int16_t kFileReadError = -4;    // any library error but "no more records"
inline constexpr std::int16_t kFileNoMoreRecords = -5;
inline constexpr std::int16_t kFileRewriteFailed = -7;

// The player index is the data file's first index.
inline constexpr std::int16_t kPlayerIndexKey = 1;

// PlayerFile::last_refusal when Open refused a base path too long for the library: no code of
// the library's, which was not called.
inline constexpr std::int16_t kRefusedPathTooLong = -1;

// One database's player file, one per correction pass. The definitions point into the object
// itself, so it is neither copied nor moved.
struct PlayerFile {
  // How the file is opened: read-only, shared with other readers, or exclusively.
  enum class Access { kReadOnly, kExclusive };

  KeySegment key_segment;
  IndexDefinition index_definition;
  FileDefinition file_definition;
  char path[kPlayerPathSize];
  // The library's code of the last open, rewrite or close it refused (kLibrarySuccess before
  // any), so that the caller can tell the player why.
  std::int16_t last_refusal = 0;

  PlayerFile();
  PlayerFile(const PlayerFile&) = delete;
  PlayerFile& operator=(const PlayerFile&) = delete;

  // Resets the definitions to the player file's and names it "qrvplyr"; not open afterwards.
  void Define();

  // Copies `text` and its NUL into path.
  void SetName(const char* text);

  // Defines the file afresh and opens the player file of `slot`'s folder, exclusively or
  // read-only. 1: open. 0: refused (last_refusal says why); the caller tells the player with
  // kOpenFailedMessage.
  [[nodiscard]] std::int16_t Open(const GameSettings& settings, Access access, int slot);

  // Opens the file that file_definition describes: 1, 0 (refused) or -1 (already open).
  [[nodiscard]] std::int16_t OpenDefined(Access access);

  // Reads the lowest-keyed record of index `key_number` into `buffer`: 1, -2, -4 or -5.
  [[nodiscard]] std::int16_t First(std::int16_t key_number, PlayerRecord& buffer);

  // Reads the record after the current one into `buffer`: 1, -2, -4 or -5.
  [[nodiscard]] std::int16_t Next(std::int16_t key_number, PlayerRecord& buffer);

  // Replaces the current record by all 664 bytes of `buffer`: 1 or -7.
  [[nodiscard]] std::int16_t Rewrite(PlayerRecord& buffer);

  // Closes the file: 1, 0 (refused; still open) or -2 (not open).
  [[nodiscard]] std::int16_t Close();
};

// Starts the database library for the process: 1 when it started, else 0.
std::int16_t OpenDatabaseLibrary();

// Ends the database library for the process: 1 when it ended, else 0.
std::int16_t CloseDatabaseLibrary();

}  // namespace qrv
