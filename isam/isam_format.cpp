// The keyed files' codecs: keys, record checksums, headers, index entries, journal entries
// and file names, as the tables in isam_format.h lay them out.
#include "isam/isam_format.h"

#include <algorithm>
#include <cstring>

#include "base/crc32.h"
#include "base/little_endian.h"
#include "platform/database_library.h"

namespace qrv {

// Builds the key least significant byte first, so the result depends on neither the machine's byte
// order nor the key's alignment. It relies on key_length being 1, 2, 4 or 8 and on the key lying
// inside the record; neither is checked here.
std::int64_t RecordKey(const RecordLayout& layout, const std::uint8_t* record) {
  const std::uint8_t* key = record + layout.key_offset;
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < layout.key_length; ++i)
    bits |= static_cast<std::uint64_t>(key[i]) << (8 * i);
  const unsigned width = 8u * layout.key_length;
  // Copies the sign bit into the bits above the key. The 2-byte key FE FF gives bits 0xFFFE and
  // width 16; bit 15 is set, so the upper 48 bits are filled and the result is -2. An 8-byte key
  // is full already, and shifting by 64 would be undefined.
  if (width < 64 && (bits >> (width - 1)) & 1) bits |= ~std::uint64_t{0} << width;
  return static_cast<std::int64_t>(bits);
}

// The result is stored in the data file, so changing a constant, the lane order or the mixing
// steps makes the records of existing files fail their check.
std::uint32_t RecordChecksum(const std::uint8_t* record, std::size_t length) {
  // Four lanes of 64-bit sums over the record's little-endian words, each lane also summing
  // its running sums (so a word's position counts), then a 64-bit finalizing mix. A change in
  // any one word always changes its lane; the lanes keep the work small next to copying the
  // record, which matters because every read checks it.
  auto word = [](const std::uint8_t* p) {
    return std::uint64_t{p[0]} | std::uint64_t{p[1]} << 8 | std::uint64_t{p[2]} << 16 |
           std::uint64_t{p[3]} << 24 | std::uint64_t{p[4]} << 32 | std::uint64_t{p[5]} << 40 |
           std::uint64_t{p[6]} << 48 | std::uint64_t{p[7]} << 56;
  };
  std::uint64_t sum[4] = {0x9E3779B97F4A7C15u, 0xC2B2AE3D27D4EB4Fu, 0x165667B19E3779F9u,
                          0x27D4EB2F165667C5u};
  std::uint64_t weighted[4] = {0, 0, 0, 0};
  std::size_t i = 0;
  for (; i + 32 <= length; i += 32) {
    for (int k = 0; k < 4; ++k) {
      sum[k] += word(record + i + 8 * k);
      // Two words swapped within a lane leave sum as it was but not this. From a start s, words 1
      // then 2 add up to (s+1)+(s+3) = 2s+4, words 2 then 1 to 2s+5.
      weighted[k] += sum[k];
    }
  }
  // Whole words that fill no 32-byte block all go to lane 0. A 60-byte record has one block, three
  // words here and 4 bytes left for `last`.
  for (; i + 8 <= length; i += 8) {
    sum[0] += word(record + i);
    weighted[0] += sum[0];
  }
  std::uint64_t last = 0;  // the bytes after the last whole word
  for (std::size_t k = length; k > i; --k) last = (last << 8) | record[k - 1];
  // Starting from the length tells apart tails that differ only in trailing zero bytes, which give
  // the same `last`.
  std::uint64_t h = length;
  for (int k = 0; k < 4; ++k) {
    h = (h ^ sum[k]) * 0x9E3779B97F4A7C15u;
    h = (h ^ weighted[k]) * 0xC2B2AE3D27D4EB4Fu;
  }
  h = (h ^ last) * 0x9E3779B97F4A7C15u;
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDu;
  h ^= h >> 33;
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

namespace isam_format {
namespace {

// What a load's new pair adds to the base path: it takes the names outside BASE.*, and its
// four characters keep a load's longest path at BASE.dat plus four.
constexpr char kLoadSuffix[] = "-new";

bool AllZero(const std::uint8_t* bytes, std::size_t size) {
  return std::all_of(bytes, bytes + size, [](std::uint8_t b) { return b == 0; });
}

// The fields every header of either kind starts with, and its CRC over what comes before it.
Header FramedHeader(const std::uint8_t* magic) {
  // Starts from all zeros, so the reserved bytes that the encoders never set pass the
  // reserved_zero tests of the decoders.
  Header h{};
  std::memcpy(h.data(), magic, kMagicLength);
  EncodeU16(&h[kVersionOffset], kIsamFormatVersion);
  EncodeU16(&h[kHeaderLengthOffset], kHeaderLength);
  return h;
}

// Must come after every field is set: a byte below kHeaderCrcOffset changed later no longer
// matches the CRC.
void SealHeader(Header& h) {
  EncodeU32(&h[kHeaderCrcOffset], Crc32(h.data(), kHeaderCrcOffset));
}

}  // namespace

std::string DataPath(const std::string& base) {
  return base + kDataFileExtension;
}
std::string IndexPath(const std::string& base) {
  return base + kIndexFileExtension;
}
std::string JournalPath(const std::string& base) {
  return base + ".jnl";
}
std::string LoadDataPath(const std::string& base) {
  return base + kLoadSuffix + kDataFileExtension;
}
std::string LoadIndexPath(const std::string& base) {
  return base + kLoadSuffix + kIndexFileExtension;
}

// The key's offset, length and mode are not stored here, only in the index header, so the data
// file alone does not tell where its key is.
Header EncodeDataHeader(const RecordLayout& layout, std::uint32_t count, std::uint32_t stamp) {
  Header h = FramedHeader(kDataMagic);
  EncodeU16(&h[kDataRecordLengthOffset], layout.record_length);
  EncodeU32(&h[kDataCountOffset], count);
  EncodeU32(&h[kDataStampOffset], stamp);
  SealHeader(h);
  return h;
}

Header EncodeIndexHeader(const RecordLayout& layout, std::uint32_t count, std::uint32_t stamp) {
  Header h = FramedHeader(kIndexMagic);
  EncodeU16(&h[kIndexKeyOffsetOffset], layout.key_offset);
  EncodeU16(&h[kIndexKeyLengthOffset], layout.key_length);
  EncodeU16(&h[kIndexKeyModeOffset], static_cast<std::uint16_t>(layout.key_mode));
  EncodeU16(&h[kIndexEntryLengthOffset], kEntryLength);
  EncodeU32(&h[kIndexCountOffset], count);
  // This field is 32 bits wide here but 16 in the data header, so the two can't be compared as raw
  // bytes.
  EncodeU32(&h[kIndexRecordLengthOffset], layout.record_length);
  EncodeU32(&h[kIndexStampOffset], stamp);
  SealHeader(h);
  return h;
}

// The version is tested before the full length and the CRC, so a file of another version is
// reported as such even if its header is shorter or sealed differently. With our magic, a file cut
// to 9 bytes is a bad header; one cut to 4 bytes is not ours.
IsamError CheckHeaderFrame(const Header& header, std::size_t have, const std::uint8_t* magic) {
  if (have < kMagicLength || std::memcmp(header.data(), magic, kMagicLength) != 0) {
    return kIsamNotOurFile;
  }
  if (have < kVersionOffset + 2) return kIsamBadHeader;
  if (DecodeU16(&header[kVersionOffset]) != kIsamFormatVersion) return kIsamWrongVersion;
  if (have < kHeaderLength) return kIsamBadHeader;
  if (DecodeU32(&header[kHeaderCrcOffset]) != Crc32(header.data(), kHeaderCrcOffset) ||
      DecodeU16(&header[kHeaderLengthOffset]) != kHeaderLength) {
    return kIsamBadHeader;
  }
  return kIsamOk;
}

DataHeader DecodeDataHeader(const Header& header) {
  DataHeader fields;
  fields.record_length = DecodeU16(&header[kDataRecordLengthOffset]);
  fields.count = DecodeU32(&header[kDataCountOffset]);
  fields.stamp = DecodeU32(&header[kDataStampOffset]);
  // Two tests, because the count and the stamp lie between the reserved ranges, bytes 14..15 and
  // 24..59.
  fields.reserved_zero = DecodeU16(&header[kDataReservedOffset]) == 0 &&
                         AllZero(&header[kDataZeroOffset], kHeaderCrcOffset - kDataZeroOffset);
  return fields;
}

IndexHeader DecodeIndexHeader(const Header& header) {
  IndexHeader fields;
  fields.key_offset = DecodeU16(&header[kIndexKeyOffsetOffset]);
  fields.key_length = DecodeU16(&header[kIndexKeyLengthOffset]);
  fields.key_mode = DecodeU16(&header[kIndexKeyModeOffset]);
  fields.entry_length = DecodeU16(&header[kIndexEntryLengthOffset]);
  fields.count = DecodeU32(&header[kIndexCountOffset]);
  fields.record_length = DecodeU32(&header[kIndexRecordLengthOffset]);
  fields.stamp = DecodeU32(&header[kIndexStampOffset]);
  fields.reserved_zero = AllZero(&header[kIndexZeroOffset], kHeaderCrcOffset - kIndexZeroOffset);
  return fields;
}

// The key is split through its unsigned form: -2 is stored as the low half FFFFFFFE, then
// FFFFFFFF. Stored low byte first, entries sort by their decoded keys, not by their raw bytes.
void EncodeEntry(std::uint8_t* entry, std::int64_t key, std::uint32_t slot) {
  const auto bits = static_cast<std::uint64_t>(key);
  EncodeU32(entry + kEntryKeyOffset, static_cast<std::uint32_t>(bits));
  EncodeU32(entry + kEntryKeyOffset + 4, static_cast<std::uint32_t>(bits >> 32));
  EncodeU32(entry + kEntrySlotOffset, slot);
}

std::int64_t DecodeEntryKey(const std::uint8_t* entry) {
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  const std::uint64_t bits =
      DecodeU32(entry + kEntryKeyOffset) |
      (static_cast<std::uint64_t>(DecodeU32(entry + kEntryKeyOffset + 4)) << 32);
  return static_cast<std::int64_t>(bits);
}

std::uint32_t DecodeEntrySlot(const std::uint8_t* entry) {
  return DecodeU32(entry + kEntrySlotOffset);
}

void EncodeJournalEntry(std::uint8_t* entry, const RecordLayout& layout, std::uint32_t slot,
                        std::uint32_t stamp, const std::uint8_t* image) {
  const std::size_t length = layout.record_length;
  // Also clears bytes 28..31, which no later line sets and neither CRC covers; otherwise whatever
  // the buffer held would reach the journal.
  std::memset(entry, 0, kJournalHeaderLength);
  std::memcpy(entry, kJournalMagic, kMagicLength);
  EncodeU16(&entry[kVersionOffset], kIsamFormatVersion);
  EncodeU16(&entry[kJournalRecordLengthOffset], layout.record_length);
  EncodeU32(&entry[kJournalSlotOffset], slot);
  EncodeU32(&entry[kJournalStampOffset], stamp);
  std::memcpy(&entry[kJournalHeaderLength], image, length);
  // The image's CRC goes in before the header's, which covers bytes 0..23 and so this field too.
  EncodeU32(&entry[kJournalImageCrcOffset], Crc32(&entry[kJournalHeaderLength], length));
  EncodeU32(&entry[kJournalHeaderCrcOffset], Crc32(entry, kJournalHeaderCrcOffset));
}

JournalEntryHeader DecodeJournalEntry(const std::uint8_t* entry, const RecordLayout& layout) {
  JournalEntryHeader fields;
  // The magic is compared first, so preallocated zeros are turned down without computing a CRC.
  // The image's CRC runs over the caller's record length, not the stored one, so a damaged length
  // field can't lead the read past the entry.
  fields.complete =
      std::memcmp(entry, kJournalMagic, kMagicLength) == 0 &&
      DecodeU16(&entry[kVersionOffset]) == kIsamFormatVersion &&
      DecodeU32(&entry[kJournalHeaderCrcOffset]) == Crc32(entry, kJournalHeaderCrcOffset) &&
      DecodeU32(&entry[kJournalImageCrcOffset]) ==
          Crc32(&entry[kJournalHeaderLength], layout.record_length);
  fields.record_length = DecodeU16(&entry[kJournalRecordLengthOffset]);
  fields.slot = DecodeU32(&entry[kJournalSlotOffset]);
  fields.stamp = DecodeU32(&entry[kJournalStampOffset]);
  return fields;
}

}  // namespace isam_format
}  // namespace qrv
