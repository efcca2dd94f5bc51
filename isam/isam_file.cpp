// The keyed-file engine: open-time checks, walking in key order, crash-safe rewrites,
// creation and bulk loading. The format is documented in isam_file.h.
#include "isam/isam_file.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <numeric>

#include "base/crc32.h"
#include "base/little_endian.h"

namespace qrv {
namespace {

constexpr std::size_t kMagicLength = 8;
constexpr std::uint8_t kDataMagic[kMagicLength] = {'Q', 'R', 'V', 'I', 'S', 'A', 'M', 'D'};
constexpr std::uint8_t kIndexMagic[kMagicLength] = {'Q', 'R', 'V', 'I', 'S', 'A', 'M', 'I'};
constexpr std::uint8_t kJournalMagic[kMagicLength] = {'Q', 'R', 'V', 'I', 'S', 'A', 'M', 'J'};

// Header fields shared by the data and index headers.
constexpr std::size_t kHeaderLength = 64;
constexpr std::size_t kVersionOffset = 8;
constexpr std::size_t kHeaderLengthOffset = 10;
constexpr std::size_t kHeaderCrcOffset = 60;

// Data header.
constexpr std::size_t kDataRecordLengthOffset = 12;
constexpr std::size_t kDataReservedOffset = 14;
constexpr std::size_t kDataCountOffset = 16;
constexpr std::size_t kDataStampOffset = 20;
constexpr std::size_t kDataZeroOffset = 24;

// Index header.
constexpr std::size_t kIndexKeyOffsetOffset = 12;
constexpr std::size_t kIndexKeyLengthOffset = 14;
constexpr std::size_t kIndexKeyModeOffset = 16;
constexpr std::size_t kIndexEntryLengthOffset = 18;
constexpr std::size_t kIndexCountOffset = 20;
constexpr std::size_t kIndexRecordLengthOffset = 24;
constexpr std::size_t kIndexStampOffset = 28;
constexpr std::size_t kIndexZeroOffset = 32;
constexpr std::size_t kEntryLength = 12;
constexpr std::size_t kEntrySlotOffset = 8;

// Journal entry header.
constexpr std::size_t kJournalHeaderLength = 32;
constexpr std::size_t kJournalRecordLengthOffset = 10;
constexpr std::size_t kJournalSlotOffset = 12;
constexpr std::size_t kJournalStampOffset = 16;
constexpr std::size_t kJournalImageCrcOffset = 20;
constexpr std::size_t kJournalHeaderCrcOffset = 24;

// Mapped windows of the data file; each view also carries one record's length past the
// window, so every record that starts in a window lies wholly in its view.
constexpr std::uint64_t kWindowSize = 64 * kMapAlignment;
// Index entries are read in chunks of this many.
constexpr std::size_t kEntryChunk = 4096;
// Room for this many journal entries is added to the journal at a time.
constexpr std::uint32_t kJournalGrowth = 128;

using Header = std::array<std::uint8_t, kHeaderLength>;

bool AllZero(const std::uint8_t* bytes, std::size_t size) {
  return std::all_of(bytes, bytes + size, [](std::uint8_t b) { return b == 0; });
}

IsamError FromFileResult(FileResult result) {
  switch (result) {
    case FileResult::kOk:
      return kIsamOk;
    case FileResult::kNotFound:
      return kIsamNotFound;
    case FileResult::kExists:
      return kIsamExists;
    case FileResult::kLocked:
      return kIsamOpenConflict;
    case FileResult::kFailed:
      break;
  }
  return kIsamIoError;
}

// Each record in the data file is followed by its checksum.
constexpr std::size_t kChecksumLength = 4;

std::uint64_t RecordOffset(const RecordLayout& layout, std::uint32_t slot) {
  return kHeaderLength +
         static_cast<std::uint64_t>(slot) * (layout.record_length + kChecksumLength);
}

Header EncodeDataHeader(const RecordLayout& layout, std::uint32_t count, std::uint32_t stamp) {
  Header h{};
  std::memcpy(h.data(), kDataMagic, kMagicLength);
  EncodeU16(&h[kVersionOffset], kIsamFormatVersion);
  EncodeU16(&h[kHeaderLengthOffset], kHeaderLength);
  EncodeU16(&h[kDataRecordLengthOffset], layout.record_length);
  EncodeU32(&h[kDataCountOffset], count);
  EncodeU32(&h[kDataStampOffset], stamp);
  EncodeU32(&h[kHeaderCrcOffset], Crc32(h.data(), kHeaderCrcOffset));
  return h;
}

Header EncodeIndexHeader(const RecordLayout& layout, std::uint32_t count, std::uint32_t stamp) {
  Header h{};
  std::memcpy(h.data(), kIndexMagic, kMagicLength);
  EncodeU16(&h[kVersionOffset], kIsamFormatVersion);
  EncodeU16(&h[kHeaderLengthOffset], kHeaderLength);
  EncodeU16(&h[kIndexKeyOffsetOffset], layout.key_offset);
  EncodeU16(&h[kIndexKeyLengthOffset], layout.key_length);
  EncodeU16(&h[kIndexKeyModeOffset], static_cast<std::uint16_t>(layout.key_mode));
  EncodeU16(&h[kIndexEntryLengthOffset], kEntryLength);
  EncodeU32(&h[kIndexCountOffset], count);
  EncodeU32(&h[kIndexRecordLengthOffset], layout.record_length);
  EncodeU32(&h[kIndexStampOffset], stamp);
  EncodeU32(&h[kHeaderCrcOffset], Crc32(h.data(), kHeaderCrcOffset));
  return h;
}

void EncodeEntry(std::uint8_t* entry, std::int64_t key, std::uint32_t slot) {
  const auto bits = static_cast<std::uint64_t>(key);
  EncodeU32(entry, static_cast<std::uint32_t>(bits));
  EncodeU32(entry + 4, static_cast<std::uint32_t>(bits >> 32));
  EncodeU32(entry + kEntrySlotOffset, slot);
}

std::int64_t DecodeKey(const std::uint8_t* entry) {
  const std::uint64_t bits =
      DecodeU32(entry) | (static_cast<std::uint64_t>(DecodeU32(entry + 4)) << 32);
  return static_cast<std::int64_t>(bits);
}

// Reads and checks a header of either kind up to its own fields: magic, version, length, CRC.
IsamError ReadHeader(FileLayer& files, FileHandle handle, std::uint64_t file_size,
                     const std::uint8_t* magic, Header* header) {
  const std::size_t have =
      static_cast<std::size_t>(std::min<std::uint64_t>(file_size, kHeaderLength));
  header->fill(0);
  if (have > 0 && files.ReadAt(handle, 0, header->data(), have) != FileResult::kOk) {
    return kIsamIoError;
  }
  if (have < kMagicLength || std::memcmp(header->data(), magic, kMagicLength) != 0) {
    return kIsamNotOurFile;
  }
  if (have < kVersionOffset + 2) return kIsamBadHeader;
  if (DecodeU16(&(*header)[kVersionOffset]) != kIsamFormatVersion) return kIsamWrongVersion;
  if (have < kHeaderLength) return kIsamBadHeader;
  if (DecodeU32(&(*header)[kHeaderCrcOffset]) != Crc32(header->data(), kHeaderCrcOffset) ||
      DecodeU16(&(*header)[kHeaderLengthOffset]) != kHeaderLength) {
    return kIsamBadHeader;
  }
  return kIsamOk;
}

std::string DataPath(const std::string& base) {
  return base + ".dat";
}
std::string IndexPath(const std::string& base) {
  return base + ".idx";
}
std::string JournalPath(const std::string& base) {
  return base + ".jnl";
}

std::uint32_t NewStamp() {
  static std::uint32_t counter = 0;
  const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  std::uint8_t seed[12];
  EncodeU32(seed, static_cast<std::uint32_t>(now));
  EncodeU32(seed + 4, static_cast<std::uint32_t>(static_cast<std::uint64_t>(now) >> 32));
  EncodeU32(seed + 8, ++counter);
  return Crc32(seed, sizeof seed);
}

}  // namespace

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
      weighted[k] += sum[k];
    }
  }
  for (; i + 8 <= length; i += 8) {
    sum[0] += word(record + i);
    weighted[0] += sum[0];
  }
  std::uint64_t last = 0;  // the bytes after the last whole word
  for (std::size_t k = length; k > i; --k) last = (last << 8) | record[k - 1];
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

const char* IsamErrorText(std::int16_t code) {
  switch (code) {
    case kIsamOk:
      return "done";
    case kIsamNoMoreRecords:
      return "no more records";
    case kIsamNotStarted:
      return "the database library is not started";
    case kIsamAlreadyStarted:
      return "the database library is already started";
    case kIsamBadDefinition:
      return "the file definition asks for something the engine cannot honour";
    case kIsamTooManyFiles:
      return "no free file numbers left";
    case kIsamNoSuchFile:
      return "no open file has that number";
    case kIsamNotFound:
      return "the data or index file does not exist";
    case kIsamOpenConflict:
      return "another process or handle has the file open";
    case kIsamNotOurFile:
      return "not a keyed file of this engine";
    case kIsamWrongVersion:
      return "a keyed file of an unsupported format version";
    case kIsamBadHeader:
      return "a file header is damaged";
    case kIsamRecordLengthMismatch:
      return "the record length differs from the definition's";
    case kIsamKeyMismatch:
      return "the index key differs from the definition's";
    case kIsamNotAPair:
      return "the data and index files do not belong together";
    case kIsamTruncated:
      return "a file is shorter or longer than its header says";
    case kIsamIndexOutOfRange:
      return "an index entry points outside the data or twice at one record";
    case kIsamIndexUnsorted:
      return "the index keys are out of order";
    case kIsamIndexDuplicate:
      return "a key occurs twice in the index";
    case kIsamIndexDataDisagree:
      return "a record's key differs from its index entry";
    case kIsamNoCurrentRecord:
      return "there is no current record";
    case kIsamKeyChanged:
      return "the rewrite would change the record's key";
    case kIsamReadOnlyFile:
      return "the file is open read-only";
    case kIsamIoError:
      return "an operating-system call failed";
    case kIsamRecoveryBlocked:
      return "an interrupted rewrite must be rolled back, but the file is in use";
    case kIsamBadJournal:
      return "the rollback journal does not belong to this file";
    case kIsamExists:
      return "the file exists already";
    case kIsamPartialRecord:
      return "the input is not a whole number of records";
    case kIsamDuplicateKey:
      return "a key occurs twice";
    case kIsamBadPath:
      return "the base path is empty";
    case kIsamRecordDamaged:
      return "a record's bytes do not match its checksum";
    default:
      return "unknown error";
  }
}

std::int64_t RecordKey(const RecordLayout& layout, const std::uint8_t* record) {
  const std::uint8_t* key = record + layout.key_offset;
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < layout.key_length; ++i)
    bits |= static_cast<std::uint64_t>(key[i]) << (8 * i);
  const unsigned width = 8u * layout.key_length;
  if (width < 64 && (bits >> (width - 1)) & 1) bits |= ~std::uint64_t{0} << width;
  return static_cast<std::int64_t>(bits);
}

// ---- IsamFile ----

IsamFile::IsamFile(FileLayer& files, const std::string& base, const RecordLayout& layout,
                   bool read_only)
    : files_(files), base_(base), layout_(layout), read_only_(read_only) {}

IsamFile::~IsamFile() {
  Close();
}

IsamError IsamFile::Open(FileLayer& files, const std::string& base, const RecordLayout& layout,
                         bool read_only, std::unique_ptr<IsamFile>* file) {
  file->reset();
  if (base.empty()) return kIsamBadPath;
  if (layout.record_length == 0 || !IsValidKeyLength(layout.key_length) ||
      layout.key_mode != kIsamKeyModeSignedInteger ||
      layout.key_offset + layout.key_length > layout.record_length) {
    return kIsamBadDefinition;
  }
  std::unique_ptr<IsamFile> opened(new IsamFile(files, base, layout, read_only));
  IsamError error = opened->OpenChecked();
  if (error == kIsamRecoveryBlocked && read_only) {
    // A reader cannot roll back under its shared lock: take the file exclusively for the
    // rollback, then open it for reading again.
    opened->CloseHandles();
    std::unique_ptr<IsamFile> repair;
    error = Open(files, base, layout, false, &repair);
    if (error == kIsamOpenConflict) return kIsamRecoveryBlocked;
    if (error != kIsamOk) return error;
    error = repair->Close();
    if (error != kIsamOk) return error;
    opened.reset(new IsamFile(files, base, layout, read_only));
    error = opened->OpenChecked();
  }
  if (error != kIsamOk) {
    opened->CloseHandles();
    return error;
  }
  *file = std::move(opened);
  return kIsamOk;
}

IsamError IsamFile::OpenChecked() {
  const FileAccess access = read_only_ ? FileAccess::kReadShared : FileAccess::kReadWriteExclusive;
  IsamError error = FromFileResult(files_.Open(DataPath(base_).c_str(), access, &data_));
  if (error != kIsamOk) return error;
  error = FromFileResult(files_.Open(IndexPath(base_).c_str(), access, &index_));
  if (error != kIsamOk) return error;

  std::uint64_t index_size = 0;
  if (files_.Size(data_, &data_size_) != FileResult::kOk ||
      files_.Size(index_, &index_size) != FileResult::kOk) {
    return kIsamIoError;
  }
  Header dh, ih;
  if ((error = ReadHeader(files_, data_, data_size_, kDataMagic, &dh)) != kIsamOk) return error;
  if ((error = ReadHeader(files_, index_, index_size, kIndexMagic, &ih)) != kIsamOk) return error;
  if (DecodeU16(&dh[kDataReservedOffset]) != 0 ||
      !AllZero(&dh[kDataZeroOffset], kHeaderCrcOffset - kDataZeroOffset) ||
      DecodeU16(&dh[kDataRecordLengthOffset]) == 0 ||
      DecodeU16(&ih[kIndexEntryLengthOffset]) != kEntryLength ||
      !AllZero(&ih[kIndexZeroOffset], kHeaderCrcOffset - kIndexZeroOffset)) {
    return kIsamBadHeader;
  }
  if (DecodeU16(&dh[kDataRecordLengthOffset]) != layout_.record_length) {
    return kIsamRecordLengthMismatch;
  }
  if (DecodeU16(&ih[kIndexKeyOffsetOffset]) != layout_.key_offset ||
      DecodeU16(&ih[kIndexKeyLengthOffset]) != layout_.key_length ||
      DecodeU16(&ih[kIndexKeyModeOffset]) != static_cast<std::uint16_t>(layout_.key_mode)) {
    return kIsamKeyMismatch;
  }
  const std::uint32_t count = DecodeU32(&dh[kDataCountOffset]);
  stamp_ = DecodeU32(&dh[kDataStampOffset]);
  if (DecodeU32(&ih[kIndexRecordLengthOffset]) != layout_.record_length ||
      DecodeU32(&ih[kIndexCountOffset]) != count || DecodeU32(&ih[kIndexStampOffset]) != stamp_) {
    return kIsamNotAPair;
  }
  if (data_size_ != RecordOffset(layout_, count) ||
      index_size != kHeaderLength + static_cast<std::uint64_t>(count) * kEntryLength) {
    return kIsamTruncated;
  }

  // The index: slots in range and each used once, keys strictly ascending.
  keys_.resize(count);
  slots_.resize(count);
  std::vector<std::uint32_t> position_of(count, UINT32_MAX);
  std::vector<std::uint8_t> chunk(kEntryChunk * kEntryLength);
  for (std::uint32_t first = 0; first < count; first += kEntryChunk) {
    const std::uint32_t n = std::min<std::uint32_t>(kEntryChunk, count - first);
    if (files_.ReadAt(index_, kHeaderLength + static_cast<std::uint64_t>(first) * kEntryLength,
                      chunk.data(), n * kEntryLength) != FileResult::kOk) {
      return kIsamIoError;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::uint32_t pos = first + i;
      const std::uint8_t* entry = &chunk[i * kEntryLength];
      keys_[pos] = DecodeKey(entry);
      slots_[pos] = DecodeU32(entry + kEntrySlotOffset);
      if (slots_[pos] >= count || position_of[slots_[pos]] != UINT32_MAX)
        return kIsamIndexOutOfRange;
      position_of[slots_[pos]] = pos;
      if (pos > 0 && keys_[pos] < keys_[pos - 1]) return kIsamIndexUnsorted;
      if (pos > 0 && keys_[pos] == keys_[pos - 1]) return kIsamIndexDuplicate;
    }
  }

  // A journal left by an interrupted open is read first (and applied last), so that the
  // records it restores are not taken for damage.
  std::vector<std::uint32_t> journaled;  // the slot of each complete entry, in journal order
  if ((error = ReadJournal(position_of, &journaled)) != kIsamOk) return error;

  // An exclusive open checks every record's key bytes against its entry and its checksum
  // (a record the journal restores may be torn, so only its key is checked), through mapped
  // windows so the data is not copied: nothing is ever written to a damaged file. A read-only
  // open writes nothing, so it leaves both checks to the reads, and each record is read once.
  if (!read_only_) {
    std::vector<bool> restored(count, false);
    for (const std::uint32_t slot : journaled) restored[slot] = true;
    for (std::uint32_t slot = 0; slot < count; ++slot) {
      const std::uint8_t* record = nullptr;
      if ((error = View(slot, &record)) != kIsamOk) return error;
      if (RecordKey(layout_, record) != keys_[position_of[slot]]) return kIsamIndexDataDisagree;
      if (!read_only_ && !restored[slot] &&
          RecordChecksum(record, layout_.record_length) !=
              DecodeU32(record + layout_.record_length)) {
        return kIsamRecordDamaged;
      }
    }
    ReleaseView();
  }

  if (!journaled.empty()) {
    if (read_only_) return kIsamRecoveryBlocked;  // Open takes the file exclusively for this
    return RollBack(journaled.size());
  }
  // An incomplete first entry was written before the data file was touched: it is dropped.
  if (journal_ != kNoFileHandle && files_.Truncate(journal_, 0) != FileResult::kOk) {
    return kIsamIoError;
  }
  return kIsamOk;
}

std::size_t IsamFile::JournalEntryLength() const {
  return kJournalHeaderLength + layout_.record_length;
}

IsamError IsamFile::ReadJournal(const std::vector<std::uint32_t>& position_of,
                                std::vector<std::uint32_t>* journaled) {
  journaled->clear();
  std::uint64_t journal_size = 0;
  const FileResult probe = files_.Probe(JournalPath(base_).c_str(), &journal_size);
  if (probe == FileResult::kNotFound || (probe == FileResult::kOk && journal_size == 0)) {
    return kIsamOk;
  }
  if (probe != FileResult::kOk) return kIsamIoError;
  const FileAccess access = read_only_ ? FileAccess::kReadShared : FileAccess::kReadWriteExclusive;
  FileHandle journal = kNoFileHandle;
  IsamError error = FromFileResult(files_.Open(JournalPath(base_).c_str(), access, &journal));
  if (error != kIsamOk) return error;
  if (!read_only_) journal_ = journal;  // kept: the rollback and later rewrites use it

  // The complete entries are a prefix of the journal: each is synced before the next is
  // written, so the first incomplete one (torn, or preallocated zeros) ends the journal.
  const std::size_t length = JournalEntryLength();
  const std::uint64_t whole_entries = journal_size / length;
  std::vector<std::uint8_t> entry(length);
  for (std::uint64_t i = 0; i < whole_entries; ++i) {
    if (files_.ReadAt(journal, i * length, entry.data(), length) != FileResult::kOk) {
      error = kIsamIoError;
      break;
    }
    const bool whole = std::memcmp(entry.data(), kJournalMagic, kMagicLength) == 0 &&
                       DecodeU16(&entry[kVersionOffset]) == kIsamFormatVersion &&
                       DecodeU32(&entry[kJournalHeaderCrcOffset]) ==
                           Crc32(entry.data(), kJournalHeaderCrcOffset) &&
                       DecodeU32(&entry[kJournalImageCrcOffset]) ==
                           Crc32(&entry[kJournalHeaderLength], layout_.record_length);
    if (!whole) break;
    const std::uint32_t slot = DecodeU32(&entry[kJournalSlotOffset]);
    if (DecodeU16(&entry[kJournalRecordLengthOffset]) != layout_.record_length ||
        DecodeU32(&entry[kJournalStampOffset]) != stamp_ || slot >= position_of.size() ||
        RecordKey(layout_, &entry[kJournalHeaderLength]) != keys_[position_of[slot]]) {
      error = kIsamBadJournal;
      break;
    }
    journaled->push_back(slot);
  }
  if (read_only_) files_.Close(journal);
  if (error != kIsamOk) journaled->clear();
  return error;
}

IsamError IsamFile::RollBack(std::size_t entries) {
  // Newest first, so that a record named twice ends with its oldest image.
  const std::size_t length = JournalEntryLength();
  std::vector<std::uint8_t> entry(length);
  std::vector<std::uint8_t> old(Stride());
  for (std::size_t i = entries; i-- > 0;) {
    if (files_.ReadAt(journal_, i * length, entry.data(), length) != FileResult::kOk) {
      return kIsamIoError;
    }
    std::memcpy(old.data(), &entry[kJournalHeaderLength], layout_.record_length);
    EncodeU32(&old[layout_.record_length], RecordChecksum(old.data(), layout_.record_length));
    const std::uint32_t slot = DecodeU32(&entry[kJournalSlotOffset]);
    if (files_.WriteAt(data_, RecordOffset(layout_, slot), old.data(), old.size()) !=
        FileResult::kOk) {
      return kIsamIoError;
    }
  }
  // The old images are durable before the journal is emptied; a crash in between rolls back
  // the same images again.
  if (files_.Sync(data_) != FileResult::kOk || files_.Truncate(journal_, 0) != FileResult::kOk ||
      files_.Sync(journal_) != FileResult::kOk) {
    return kIsamIoError;
  }
  return kIsamOk;
}

IsamError IsamFile::View(std::uint32_t slot, const std::uint8_t** record) {
  const std::uint64_t offset = RecordOffset(layout_, slot);
  const std::uint64_t window = offset / kWindowSize * kWindowSize;
  if (view_ == nullptr || view_offset_ != window) {
    ReleaseView();
    const std::size_t size = static_cast<std::size_t>(
        std::min<std::uint64_t>(kWindowSize + Stride(), data_size_ - window));
    if (files_.Map(data_, window, size, &view_) != FileResult::kOk) {
      view_ = nullptr;
      return kIsamIoError;
    }
    view_offset_ = window;
    view_size_ = size;
  }
  *record = view_ + (offset - window);
  return kIsamOk;
}

void IsamFile::ReleaseView() {
  if (view_ != nullptr) files_.Unmap(view_, view_size_);
  view_ = nullptr;
  view_size_ = 0;
}

void IsamFile::CloseHandles() {
  ReleaseView();
  for (FileHandle* handle : {&data_, &index_, &journal_}) {
    if (*handle != kNoFileHandle) files_.Close(*handle);
    *handle = kNoFileHandle;
  }
}

IsamError IsamFile::ReadSlot(std::uint32_t slot, std::int64_t key, void* buffer) {
  const std::uint8_t* record = nullptr;
  const IsamError error = View(slot, &record);
  if (error != kIsamOk) return error;
  std::memcpy(buffer, record, layout_.record_length);
  const auto* copy = static_cast<const std::uint8_t*>(buffer);
  if (RecordKey(layout_, copy) != key) return kIsamIndexDataDisagree;
  if (RecordChecksum(copy, layout_.record_length) != DecodeU32(record + layout_.record_length)) {
    return kIsamRecordDamaged;
  }
  return kIsamOk;
}

IsamError IsamFile::First(void* buffer) {
  if (data_ == kNoFileHandle) return kIsamNoSuchFile;
  if (keys_.empty()) {
    position_ = 0;
    past_end_ = true;
    return kIsamNoMoreRecords;
  }
  const IsamError error = ReadSlot(slots_[0], keys_[0], buffer);
  if (error != kIsamOk) return error;
  position_ = 0;
  past_end_ = false;
  return kIsamOk;
}

IsamError IsamFile::Next(void* buffer) {
  if (data_ == kNoFileHandle) return kIsamNoSuchFile;
  if (position_ < 0) return kIsamNoCurrentRecord;
  if (past_end_ || position_ + 1 >= static_cast<std::int64_t>(keys_.size())) {
    past_end_ = true;
    return kIsamNoMoreRecords;
  }
  const IsamError error = ReadSlot(slots_[position_ + 1], keys_[position_ + 1], buffer);
  if (error != kIsamOk) return error;
  ++position_;
  return kIsamOk;
}

IsamError IsamFile::AppendJournal(std::uint32_t slot, const std::uint8_t* old) {
  const std::size_t length = layout_.record_length;
  const std::size_t entry_length = JournalEntryLength();
  // The first entry of an open makes the journal; its folder entry is made durable too, or a
  // power loss could lose the journal of a torn record.
  if (journal_ == kNoFileHandle) {
    if (files_.CreateOrTruncate(JournalPath(base_).c_str(), &journal_) != FileResult::kOk) {
      journal_ = kNoFileHandle;
      return kIsamIoError;
    }
    if (files_.SyncFolderOf(JournalPath(base_).c_str()) != FileResult::kOk) return kIsamIoError;
  }
  // Entries go into preallocated room, so that syncing one changes no file size; when the
  // room is used up, the entry is written together with zeros for the next ones.
  const bool grow = journal_entries_ == journal_capacity_;
  std::vector<std::uint8_t> bytes(entry_length * (grow ? kJournalGrowth : 1), 0);
  std::uint8_t* entry = bytes.data();
  std::memcpy(entry, kJournalMagic, kMagicLength);
  EncodeU16(&entry[kVersionOffset], kIsamFormatVersion);
  EncodeU16(&entry[kJournalRecordLengthOffset], layout_.record_length);
  EncodeU32(&entry[kJournalSlotOffset], slot);
  EncodeU32(&entry[kJournalStampOffset], stamp_);
  std::memcpy(&entry[kJournalHeaderLength], old, length);
  EncodeU32(&entry[kJournalImageCrcOffset], Crc32(&entry[kJournalHeaderLength], length));
  EncodeU32(&entry[kJournalHeaderCrcOffset], Crc32(entry, kJournalHeaderCrcOffset));
  // A failure leaves the entry incomplete or unused; the next entry takes its place.
  if (files_.WriteAt(journal_, std::uint64_t{journal_entries_} * entry_length, bytes.data(),
                     bytes.size()) != FileResult::kOk) {
    return kIsamIoError;
  }
  if (grow) journal_capacity_ += kJournalGrowth;
  if (files_.Sync(journal_) != FileResult::kOk) return kIsamIoError;
  ++journal_entries_;
  if (journaled_.empty()) journaled_.assign(keys_.size(), false);
  journaled_[slot] = true;
  return kIsamOk;
}

IsamError IsamFile::RewriteCurrent(const void* buffer) {
  if (data_ == kNoFileHandle) return kIsamNoSuchFile;
  if (read_only_) return kIsamReadOnlyFile;
  if (position_ < 0 || past_end_) return kIsamNoCurrentRecord;
  // A record may be torn on disk, its old image only in the journal: the journal must stay
  // for the next open, and nothing more is written.
  if (rollback_pending_) return kIsamIoError;
  const auto* image = static_cast<const std::uint8_t*>(buffer);
  if (RecordKey(layout_, image) != keys_[position_]) return kIsamKeyChanged;

  const std::uint32_t slot = slots_[position_];
  const std::uint64_t offset = RecordOffset(layout_, slot);
  const std::size_t length = layout_.record_length;
  std::vector<std::uint8_t> old(Stride());  // the record and its checksum as stored
  if (files_.ReadAt(data_, offset, old.data(), old.size()) != FileResult::kOk) {
    return kIsamIoError;
  }
  if (RecordKey(layout_, old.data()) != keys_[position_]) return kIsamIndexDataDisagree;
  std::vector<std::uint8_t> stored(image, image + length);
  stored.resize(Stride());
  EncodeU32(&stored[length], RecordChecksum(image, length));
  if (stored == old) return kIsamOk;  // nothing changes

  // The image the record had when the file was opened is journaled (and synced) before the
  // record is first touched; later rewrites of it in this open need no entry of their own.
  const bool journaled = !journaled_.empty() && journaled_[slot];
  if (!journaled) {
    const IsamError error = AppendJournal(slot, old.data());
    if (error != kIsamOk) return error;
  }
  // Written in place unsynced: Close syncs the data file once before emptying the journal.
  if (files_.WriteAt(data_, offset, stored.data(), stored.size()) == FileResult::kOk) {
    return kIsamOk;
  }
  // The record may be torn: put back the image it had before this call. If that fails too,
  // only the journal can mend it: it stays for the next open, which rolls back.
  if (files_.WriteAt(data_, offset, old.data(), old.size()) != FileResult::kOk) {
    rollback_pending_ = true;
  }
  return kIsamIoError;
}

IsamError IsamFile::Close() {
  if (data_ == kNoFileHandle) return kIsamNoSuchFile;
  IsamError error = kIsamOk;
  ReleaseView();
  // The rewrites' new images are made durable before the journal of their old images is
  // emptied (durably) and removed. When that sync fails, or a record still needs its old
  // image, the journal stays and the next open rolls every rewrite of this open back.
  bool drop_journal = journal_ != kNoFileHandle && !rollback_pending_;
  if (drop_journal && journal_entries_ > 0) {
    if (files_.Sync(data_) != FileResult::kOk) {
      drop_journal = false;
      error = kIsamIoError;
    } else if (files_.Truncate(journal_, 0) != FileResult::kOk ||
               files_.Sync(journal_) != FileResult::kOk) {
      error = kIsamIoError;  // the data is durable: the journal can go all the same
    }
  }
  if (journal_ != kNoFileHandle && files_.Close(journal_) != FileResult::kOk) error = kIsamIoError;
  journal_ = kNoFileHandle;
  if (drop_journal) {
    const FileResult removed = files_.Remove(JournalPath(base_).c_str());
    if (removed != FileResult::kOk && removed != FileResult::kNotFound) error = kIsamIoError;
  }
  if (files_.Close(index_) != FileResult::kOk) error = kIsamIoError;
  if (files_.Close(data_) != FileResult::kOk) error = kIsamIoError;
  index_ = kNoFileHandle;
  data_ = kNoFileHandle;
  journal_entries_ = journal_capacity_ = 0;
  journaled_.clear();
  rollback_pending_ = false;
  return error;
}

// ---- creation, loading, verification ----

namespace {

// Writes a whole keyed file (headers and `records`, already in key order) to data_path and
// index_path, which must not be open elsewhere, and syncs both.
IsamError WritePair(FileLayer& files, const RecordLayout& layout, const std::string& data_path,
                    const std::string& index_path, const std::vector<std::uint8_t>& records,
                    std::uint32_t stamp, bool create_new) {
  const std::size_t length = layout.record_length;
  const auto count = static_cast<std::uint32_t>(records.size() / length);
  FileHandle data = kNoFileHandle, index = kNoFileHandle;
  auto create = [&](const std::string& path, FileHandle* handle) {
    return create_new ? files.CreateNew(path.c_str(), handle)
                      : files.CreateOrTruncate(path.c_str(), handle);
  };
  IsamError error = FromFileResult(create(data_path, &data));
  if (error != kIsamOk) return error;
  error = FromFileResult(create(index_path, &index));
  if (error != kIsamOk) {
    files.Close(data);
    files.Remove(data_path.c_str());
    return error;
  }
  const Header dh = EncodeDataHeader(layout, count, stamp);
  const Header ih = EncodeIndexHeader(layout, count, stamp);
  std::vector<std::uint8_t> entries(static_cast<std::size_t>(count) * kEntryLength);
  for (std::uint32_t i = 0; i < count; ++i) {
    EncodeEntry(&entries[i * kEntryLength], RecordKey(layout, &records[i * length]), i);
  }
  std::vector<std::uint8_t> stored(static_cast<std::size_t>(count) * (length + kChecksumLength));
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint8_t* slot = &stored[i * (length + kChecksumLength)];
    std::memcpy(slot, &records[i * length], length);
    EncodeU32(slot + length, RecordChecksum(slot, length));
  }
  bool ok = files.WriteAt(data, 0, dh.data(), dh.size()) == FileResult::kOk &&
            (stored.empty() ||
             files.WriteAt(data, kHeaderLength, stored.data(), stored.size()) == FileResult::kOk) &&
            files.WriteAt(index, 0, ih.data(), ih.size()) == FileResult::kOk &&
            (entries.empty() || files.WriteAt(index, kHeaderLength, entries.data(),
                                              entries.size()) == FileResult::kOk) &&
            files.Sync(data) == FileResult::kOk && files.Sync(index) == FileResult::kOk;
  ok = files.Close(data) == FileResult::kOk && ok;
  ok = files.Close(index) == FileResult::kOk && ok;
  if (!ok) {
    files.Remove(data_path.c_str());
    files.Remove(index_path.c_str());
    return kIsamIoError;
  }
  return kIsamOk;
}

}  // namespace

IsamError CreateIsamFile(FileLayer& files, const std::string& base, const RecordLayout& layout) {
  if (base.empty()) return kIsamBadPath;
  if (layout.record_length == 0 || !IsValidKeyLength(layout.key_length) ||
      layout.key_offset + layout.key_length > layout.record_length) {
    return kIsamBadDefinition;
  }
  return WritePair(files, layout, DataPath(base), IndexPath(base), {}, NewStamp(), true);
}

IsamError LoadIsamRecords(FileLayer& files, const std::string& base, const RecordLayout& layout,
                          const std::uint8_t* records, std::size_t size) {
  std::unique_ptr<IsamFile> file;
  IsamError error = IsamFile::Open(files, base, layout, false, &file);
  if (error != kIsamOk) return error;
  const std::size_t length = layout.record_length;
  if (size % length != 0) return kIsamPartialRecord;

  // Every record, old and new, in key order; a repeated key anywhere refuses the whole load.
  if (size == 0) return file->Close();
  const std::size_t total = file->record_count() + size / length;
  std::vector<std::uint8_t> all;
  all.reserve(total * length);
  std::vector<std::uint8_t> record(length);
  for (error = file->First(record.data()); error == kIsamOk; error = file->Next(record.data())) {
    all.insert(all.end(), record.begin(), record.end());
  }
  if (error != kIsamNoMoreRecords) return error;
  all.insert(all.end(), records, records + size);
  std::vector<std::uint32_t> order(total);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return RecordKey(layout, &all[a * length]) < RecordKey(layout, &all[b * length]);
  });
  std::vector<std::uint8_t> sorted(total * length);
  for (std::size_t i = 0; i < total; ++i) {
    if (i > 0 && RecordKey(layout, &all[order[i] * length]) ==
                     RecordKey(layout, &all[order[i - 1] * length])) {
      return kIsamDuplicateKey;
    }
    std::memcpy(&sorted[i * length], &all[order[i] * length], length);
  }
  all.clear();
  all.shrink_to_fit();

  // The new pair is complete and synced before it replaces the old one.
  const std::string data_new = DataPath(base) + ".new";
  const std::string index_new = IndexPath(base) + ".new";
  error = WritePair(files, layout, data_new, index_new, sorted, NewStamp(), false);
  if (error != kIsamOk) return error;
  if ((error = file->Close()) != kIsamOk) {
    files.Remove(data_new.c_str());
    files.Remove(index_new.c_str());
    return error;
  }
  if (files.Rename(index_new.c_str(), IndexPath(base).c_str()) != FileResult::kOk) {
    files.Remove(data_new.c_str());
    files.Remove(index_new.c_str());
    return kIsamIoError;
  }
  if (files.Rename(data_new.c_str(), DataPath(base).c_str()) != FileResult::kOk) {
    return kIsamIoError;
  }
  return files.SyncFolderOf(DataPath(base).c_str()) == FileResult::kOk ? kIsamOk : kIsamIoError;
}

IsamError VerifyIsamFile(FileLayer& files, const std::string& base, const RecordLayout& layout,
                         std::uint32_t* record_count) {
  std::unique_ptr<IsamFile> file;
  IsamError error = IsamFile::Open(files, base, layout, true, &file);
  if (error != kIsamOk) return error;
  std::vector<std::uint8_t> record(layout.record_length);
  std::uint32_t n = 0;
  for (error = file->First(record.data()); error == kIsamOk; error = file->Next(record.data())) ++n;
  if (error != kIsamNoMoreRecords) return error;
  if (record_count != nullptr) *record_count = n;
  return file->Close();
}

}  // namespace qrv
