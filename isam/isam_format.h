// The on-disk format of our keyed files: the layout of each file as an OFFSET / SIZE / MEANING
// table beside the constants that name its fields, and the codecs that write and read them.
//
// A keyed file with base path BASE is three files: BASE.dat (header and records), BASE.idx
// (header and the sorted index) and, only while an exclusive open has rewritten records or
// after one was cut short, BASE.jnl (the rollback journal, isam_journal.h). While a bulk load
// replaces the pair, and after one was cut short, its new pair stands beside them as
// BASE-new.dat and BASE-new.idx, laid out as BASE.dat and BASE.idx (isam_build.h); they are
// named outside BASE.* so that nothing that takes every BASE.* for the file's own takes them
// for part of it. All integers are little-endian, encoded and decoded byte by byte.
//
// BASE.dat
//   OFFSET  SIZE  MEANING
//        0     8  magic "QRVISAMD": tells our data file from any other file
//        8     2  format version, kIsamFormatVersion; another value is our file in a layout
//                 this build cannot read, refused as kIsamWrongVersion
//       10     2  header length, 64
//       12     2  record length in bytes (>= 1)
//       14     2  0
//       16     4  record count N
//       20     4  pair stamp: the same in BASE.idx, so a data file and an index of two
//                 different files are never taken for a pair
//       24    36  0
//       60     4  CRC-32 of bytes 0..59
//       64 N*(L+4) the records, slot 0 first (bulk loading writes them in key order), each
//                 followed by 4 bytes RecordChecksum of its L bytes
//
// BASE.idx
//   OFFSET  SIZE  MEANING
//        0     8  magic "QRVISAMI"
//        8     2  format version, kIsamFormatVersion
//       10     2  header length, 64
//       12     2  key offset in the record
//       14     2  key length: 1, 2, 4 or 8
//       16     2  key mode: 8, a signed little-endian integer
//       18     2  entry length, 12
//       20     4  entry count, equal to the data file's record count
//       24     4  record length, equal to the data file's
//       28     4  pair stamp, equal to the data file's
//       32    28  0
//       60     4  CRC-32 of bytes 0..59
//       64  N*12  entries in strictly ascending key order, each: 8 bytes the key widened to a
//                 signed 64-bit integer, 4 bytes the record's slot in BASE.dat
//
// BASE.jnl: entries of E = 32 + L bytes at offsets 0, E, 2E, ..., each the image one record
// had when the file was opened. Room for 128 entries is added at a time, zeros until used.
// The complete entries are the ones before the first entry whose magic or CRCs fail (torn, or
// zeros). Each entry:
//   OFFSET  SIZE  MEANING
//        0     8  magic "QRVISAMJ"
//        8     2  format version
//       10     2  record length L
//       12     4  slot of the record
//       16     4  pair stamp of the file
//       20     4  CRC-32 of the old image
//       24     4  CRC-32 of bytes 0..23
//       28     4  0
//       32     L  the record's image when the file was opened
//
// Invariants, checked by every open before anything is written (each breach has its own
// error), from the headers and the index alone: exact file lengths for the counts, slots in
// range and each used once, keys strictly ascending (sorted and unique). Every record's key
// bytes equal its entry's key and its checksum matches its bytes; an exclusive open checks
// both for every record before it writes anything, a read-only open as it reads each record
// (isam_file.h). A complete journal entry names a slot of the file, carries its stamp and
// record length, and its image has the record's key.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "isam/isam_error.h"

namespace qrv {

inline constexpr std::uint16_t kIsamFormatVersion = 1;

// The one key mode the engine knows: a signed little-endian integer.
inline constexpr std::int16_t kIsamKeyModeSignedInteger = 8;

// What the engine needs to know of a file: its record length and its one key.
struct RecordLayout {
  std::uint16_t record_length = 0;
  std::uint16_t key_offset = 0;
  std::uint16_t key_length = 0;  // 1, 2, 4 or 8
  std::int16_t key_mode = kIsamKeyModeSignedInteger;
};

// Tells whether the engine can key on an integer of `length` bytes.
constexpr bool IsValidKeyLength(std::uint16_t length) {
  return length == 1 || length == 2 || length == 4 || length == 8;
}

// The key of `record` under `layout`, sign-extended.
std::int64_t RecordKey(const RecordLayout& layout, const std::uint8_t* record);

// The checksum stored after each record in the data file; not cryptographic, it finds damage.
std::uint32_t RecordChecksum(const std::uint8_t* record, std::size_t length);

// The names of the tables above, and their codecs. Used by the engine's own files only.
namespace isam_format {

inline constexpr std::size_t kMagicLength = 8;
inline constexpr std::uint8_t kDataMagic[kMagicLength] = {'Q', 'R', 'V', 'I', 'S', 'A', 'M', 'D'};
inline constexpr std::uint8_t kIndexMagic[kMagicLength] = {'Q', 'R', 'V', 'I', 'S', 'A', 'M', 'I'};
inline constexpr std::uint8_t kJournalMagic[kMagicLength] = {'Q', 'R', 'V', 'I',
                                                             'S', 'A', 'M', 'J'};

// Fields at the same place in the data and index headers (and, the version, in a journal
// entry).
inline constexpr std::size_t kHeaderLength = 64;
inline constexpr std::size_t kVersionOffset = 8;
inline constexpr std::size_t kHeaderLengthOffset = 10;
inline constexpr std::size_t kHeaderCrcOffset = 60;

// BASE.dat's header.
inline constexpr std::size_t kDataRecordLengthOffset = 12;
inline constexpr std::size_t kDataReservedOffset = 14;
inline constexpr std::size_t kDataCountOffset = 16;
inline constexpr std::size_t kDataStampOffset = 20;
inline constexpr std::size_t kDataZeroOffset = 24;
// Each record in BASE.dat is followed by its checksum.
inline constexpr std::size_t kChecksumLength = 4;

// BASE.idx's header and its entries.
inline constexpr std::size_t kIndexKeyOffsetOffset = 12;
inline constexpr std::size_t kIndexKeyLengthOffset = 14;
inline constexpr std::size_t kIndexKeyModeOffset = 16;
inline constexpr std::size_t kIndexEntryLengthOffset = 18;
inline constexpr std::size_t kIndexCountOffset = 20;
inline constexpr std::size_t kIndexRecordLengthOffset = 24;
inline constexpr std::size_t kIndexStampOffset = 28;
inline constexpr std::size_t kIndexZeroOffset = 32;
inline constexpr std::size_t kEntryLength = 12;
inline constexpr std::size_t kEntryKeyOffset = 0;
inline constexpr std::size_t kEntrySlotOffset = 8;

// A BASE.jnl entry's header; the record's image follows it.
inline constexpr std::size_t kJournalHeaderLength = 32;
inline constexpr std::size_t kJournalRecordLengthOffset = 10;
inline constexpr std::size_t kJournalSlotOffset = 12;
inline constexpr std::size_t kJournalStampOffset = 16;
inline constexpr std::size_t kJournalImageCrcOffset = 20;
inline constexpr std::size_t kJournalHeaderCrcOffset = 24;

using Header = std::array<std::uint8_t, kHeaderLength>;

// The three files of the keyed file with base path `base`.
std::string DataPath(const std::string& base);
std::string IndexPath(const std::string& base);
std::string JournalPath(const std::string& base);
// The new pair of a bulk load of the keyed file with base path `base`: BASE-new.dat and
// BASE-new.idx.
std::string LoadDataPath(const std::string& base);
std::string LoadIndexPath(const std::string& base);

// One record as stored in BASE.dat: its bytes and its checksum.
constexpr std::size_t RecordStride(const RecordLayout& layout) {
  return std::size_t{layout.record_length} + kChecksumLength;
}

// Where the record in `slot` starts in BASE.dat; for slot N, the data file's exact length.
constexpr std::uint64_t RecordOffset(const RecordLayout& layout, std::uint32_t slot) {
  return kHeaderLength + static_cast<std::uint64_t>(slot) * RecordStride(layout);
}

// Where the entry at index position `position` starts in BASE.idx.
constexpr std::uint64_t EntryOffset(std::uint32_t position) {
  return kHeaderLength + static_cast<std::uint64_t>(position) * kEntryLength;
}

// The exact length of BASE.idx for `count` entries.
constexpr std::uint64_t IndexFileLength(std::uint32_t count) {
  return EntryOffset(count);
}

// The headers of a file of `count` records under `layout`, CRC included.
Header EncodeDataHeader(const RecordLayout& layout, std::uint32_t count, std::uint32_t stamp);
Header EncodeIndexHeader(const RecordLayout& layout, std::uint32_t count, std::uint32_t stamp);

// Checks what makes a header one of ours at all, from the first `have` bytes of the file
// (the rest of `header` zeros): `magic` (else kIsamNotOurFile), the version (else
// kIsamWrongVersion), then the whole 64 bytes with their length field and CRC (else
// kIsamBadHeader). The header's own fields mean something only after kIsamOk.
IsamError CheckHeaderFrame(const Header& header, std::size_t have, const std::uint8_t* magic);

// BASE.dat's header fields as stored.
struct DataHeader {
  std::uint16_t record_length = 0;
  std::uint32_t count = 0;
  std::uint32_t stamp = 0;
  bool reserved_zero = false;  // bytes 14..15 and 24..59 are 0
};
DataHeader DecodeDataHeader(const Header& header);

// BASE.idx's header fields as stored.
struct IndexHeader {
  std::uint16_t key_offset = 0;
  std::uint16_t key_length = 0;
  std::uint16_t key_mode = 0;
  std::uint16_t entry_length = 0;
  std::uint32_t count = 0;
  std::uint32_t record_length = 0;
  std::uint32_t stamp = 0;
  bool reserved_zero = false;  // bytes 32..59 are 0
};
IndexHeader DecodeIndexHeader(const Header& header);

// One index entry of kEntryLength bytes.
void EncodeEntry(std::uint8_t* entry, std::int64_t key, std::uint32_t slot);
std::int64_t DecodeEntryKey(const std::uint8_t* entry);
std::uint32_t DecodeEntrySlot(const std::uint8_t* entry);

// One journal entry: its header and the image of one record under `layout`.
constexpr std::size_t JournalEntryLength(const RecordLayout& layout) {
  return kJournalHeaderLength + layout.record_length;
}

// Writes the entry for the record in `slot`, whose image is `image`, of the file with
// `stamp` into the JournalEntryLength(layout) bytes at `entry`, both CRCs included.
void EncodeJournalEntry(std::uint8_t* entry, const RecordLayout& layout, std::uint32_t slot,
                        std::uint32_t stamp, const std::uint8_t* image);

// A journal entry's header fields as stored. `complete`: magic, version and both CRCs hold
// (the image's CRC over layout.record_length bytes), so the entry was written whole; the other
// fields mean something only then.
struct JournalEntryHeader {
  bool complete = false;
  std::uint16_t record_length = 0;
  std::uint32_t slot = 0;
  std::uint32_t stamp = 0;
};
JournalEntryHeader DecodeJournalEntry(const std::uint8_t* entry, const RecordLayout& layout);

// The image in a journal entry.
inline const std::uint8_t* JournalEntryImage(const std::uint8_t* entry) {
  return entry + kJournalHeaderLength;
}

}  // namespace isam_format
}  // namespace qrv
