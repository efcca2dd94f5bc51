// The keyed file: the open's checks of headers, index and records, walking in key order,
// crash-safe rewrites through the journal, and close.
#include "isam/isam_file.h"

#include <algorithm>
#include <cstring>

#include "base/little_endian.h"

namespace qrv {

using isam_format::CheckHeaderFrame;
using isam_format::DataHeader;
using isam_format::DataPath;
using isam_format::DecodeDataHeader;
using isam_format::DecodeEntryKey;
using isam_format::DecodeEntrySlot;
using isam_format::DecodeIndexHeader;
using isam_format::EntryOffset;
using isam_format::Header;
using isam_format::IndexFileLength;
using isam_format::IndexHeader;
using isam_format::IndexPath;
using isam_format::kEntryLength;
using isam_format::kHeaderLength;
using isam_format::RecordOffset;
using isam_format::RecordStride;

namespace {

// Mapped windows of the data file; each view also carries one record's length past the
// window, so every record that starts in a window lies wholly in its view.
constexpr std::uint64_t kWindowSize = 64 * kMapAlignment;
// Index entries are read in chunks of this many.
constexpr std::size_t kEntryChunk = 4096;
// An index position no entry has taken yet.
constexpr std::uint32_t kNoPosition = UINT32_MAX;

// Reads the header of a file of `file_size` bytes (what there is of it, the rest zeros) and
// checks that it is one of ours: magic, version, length and CRC.
IsamError ReadHeader(FileLayer& files, FileHandle handle, std::uint64_t file_size,
                     const std::uint8_t* magic, Header* header) {
  const std::size_t have =
      static_cast<std::size_t>(std::min<std::uint64_t>(file_size, kHeaderLength));
  header->fill(0);
  if (have > 0 && files.ReadAt(handle, 0, header->data(), have) != FileResult::kOk) {
    return kIsamIoError;
  }
  return CheckHeaderFrame(*header, have, magic);
}

// The fields whose values the format fixes: reserved bytes zero, a record length, the entry
// length.
IsamError CheckFixedFields(const DataHeader& data, const IndexHeader& index) {
  if (!data.reserved_zero || data.record_length == 0 || index.entry_length != kEntryLength ||
      !index.reserved_zero) {
    return kIsamBadHeader;
  }
  return kIsamOk;
}

// The file is the one the definition describes: its record length, then its key.
IsamError CheckAgainstLayout(const DataHeader& data, const IndexHeader& index,
                             const RecordLayout& layout) {
  if (data.record_length != layout.record_length) return kIsamRecordLengthMismatch;
  if (index.key_offset != layout.key_offset || index.key_length != layout.key_length ||
      index.key_mode != static_cast<std::uint16_t>(layout.key_mode)) {
    return kIsamKeyMismatch;
  }
  return kIsamOk;
}

// Data file and index were written together: one record length, one count, one stamp.
IsamError CheckPair(const DataHeader& data, const IndexHeader& index) {
  if (index.record_length != data.record_length || index.count != data.count ||
      index.stamp != data.stamp) {
    return kIsamNotAPair;
  }
  return kIsamOk;
}

// Each file is exactly as long as its header's count makes it.
IsamError CheckLengths(const RecordLayout& layout, std::uint32_t count, std::uint64_t data_size,
                       std::uint64_t index_size) {
  if (data_size != RecordOffset(layout, count) || index_size != IndexFileLength(count)) {
    return kIsamTruncated;
  }
  return kIsamOk;
}

}  // namespace

IsamFile::IsamFile(FileLayer& files, const std::string& base, const RecordLayout& layout,
                   bool read_only)
    : files_(files),
      base_(base),
      layout_(layout),
      read_only_(read_only),
      data_(files),
      index_(files) {}

IsamFile::~IsamFile() {
  // A file dropped without Close is closed all the same; its code has nobody to go to, and a
  // journal that Close could not drop stays for the next open.
  static_cast<void>(Close());
}

IsamError IsamFile::Open(FileLayer& files, const std::string& base, const RecordLayout& layout,
                         IsamAccess access, std::unique_ptr<IsamFile>* file) {
  file->reset();
  const bool read_only = access == IsamAccess::kReadOnly;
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
    error = Open(files, base, layout, IsamAccess::kExclusive, &repair);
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
  std::uint64_t index_size = 0;
  IsamError error = OpenHandles(&index_size);
  if (error != kIsamOk) return error;
  std::uint32_t count = 0;
  if ((error = CheckHeaders(index_size, &count)) != kIsamOk) return error;
  std::vector<std::uint32_t> position_of;  // by slot: the record's position in the index
  if ((error = ReadIndex(count, &position_of)) != kIsamOk) return error;

  // A journal left by an interrupted open is read before the records are checked (and
  // applied last), so that the records it restores are not taken for damage.
  journal_.emplace(files_, base_, layout_, stamp_, count);
  std::vector<std::uint32_t> journaled;  // the slot of each complete entry, in journal order
  if ((error = journal_->Read(read_only_, keys_, position_of, &journaled)) != kIsamOk) {
    return error;
  }
  // A read-only open writes nothing, so it leaves the records' checks to the reads, and each
  // record is read once.
  if (!read_only_ && (error = CheckRecords(position_of, journaled)) != kIsamOk) return error;
  return Recover(journaled);
}

// Opens the data file and the index in the open's mode and finds their sizes.
IsamError IsamFile::OpenHandles(std::uint64_t* index_size) {
  const FileAccess access = read_only_ ? FileAccess::kReadShared : FileAccess::kReadWriteExclusive;
  IsamError error = IsamErrorFromFile(data_.Open(DataPath(base_).c_str(), access));
  if (error != kIsamOk) return error;
  error = IsamErrorFromFile(index_.Open(IndexPath(base_).c_str(), access));
  if (error != kIsamOk) return error;
  if (files_.Size(data_.get(), &data_size_) != FileResult::kOk ||
      files_.Size(index_.get(), index_size) != FileResult::kOk) {
    return kIsamIoError;
  }
  return kIsamOk;
}

// The two headers: ours, sound, the definition's file, one pair, and files of their lengths.
// kIsamOk: stamp_ and *count are the file's.
IsamError IsamFile::CheckHeaders(std::uint64_t index_size, std::uint32_t* count) {
  Header data_bytes, index_bytes;
  IsamError error =
      ReadHeader(files_, data_.get(), data_size_, isam_format::kDataMagic, &data_bytes);
  if (error != kIsamOk) return error;
  error = ReadHeader(files_, index_.get(), index_size, isam_format::kIndexMagic, &index_bytes);
  if (error != kIsamOk) return error;
  const DataHeader data = DecodeDataHeader(data_bytes);
  const IndexHeader index = DecodeIndexHeader(index_bytes);
  if ((error = CheckFixedFields(data, index)) != kIsamOk ||
      (error = CheckAgainstLayout(data, index, layout_)) != kIsamOk ||
      (error = CheckPair(data, index)) != kIsamOk ||
      (error = CheckLengths(layout_, data.count, data_size_, index_size)) != kIsamOk) {
    return error;
  }
  stamp_ = data.stamp;
  *count = data.count;
  return kIsamOk;
}

// Reads the `count` index entries into keys_ and slots_: slots in range and each used once,
// keys strictly ascending. *position_of gets each slot's position in the index.
IsamError IsamFile::ReadIndex(std::uint32_t count, std::vector<std::uint32_t>* position_of) {
  keys_.resize(count);
  slots_.resize(count);
  position_of->assign(count, kNoPosition);
  std::vector<std::uint8_t> chunk(kEntryChunk * kEntryLength);
  for (std::uint32_t first = 0; first < count; first += kEntryChunk) {
    const std::uint32_t n = std::min<std::uint32_t>(kEntryChunk, count - first);
    if (files_.ReadAt(index_.get(), EntryOffset(first), chunk.data(), n * kEntryLength) !=
        FileResult::kOk) {
      return kIsamIoError;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::uint32_t pos = first + i;
      const std::uint8_t* entry = &chunk[i * kEntryLength];
      keys_[pos] = DecodeEntryKey(entry);
      slots_[pos] = DecodeEntrySlot(entry);
      if (slots_[pos] >= count || (*position_of)[slots_[pos]] != kNoPosition) {
        return kIsamIndexOutOfRange;
      }
      (*position_of)[slots_[pos]] = pos;
      if (pos > 0 && keys_[pos] < keys_[pos - 1]) return kIsamIndexUnsorted;
      if (pos > 0 && keys_[pos] == keys_[pos - 1]) return kIsamIndexDuplicate;
    }
  }
  return kIsamOk;
}

// An exclusive open's check of every record before anything is written: its key bytes against
// its entry, and its checksum, except for a record the journal restores (it may be torn, so
// only its key is checked). Through mapped windows, so the data is not copied.
IsamError IsamFile::CheckRecords(const std::vector<std::uint32_t>& position_of,
                                 const std::vector<std::uint32_t>& journaled) {
  const auto count = static_cast<std::uint32_t>(position_of.size());
  std::vector<bool> restored(count, false);
  for (const std::uint32_t slot : journaled) restored[slot] = true;
  for (std::uint32_t slot = 0; slot < count; ++slot) {
    const std::uint8_t* record = nullptr;
    const IsamError error = View(slot, &record);
    if (error != kIsamOk) return error;
    if (RecordKey(layout_, record) != keys_[position_of[slot]]) return kIsamIndexDataDisagree;
    if (!restored[slot] && RecordChecksum(record, layout_.record_length) !=
                               DecodeU32(record + layout_.record_length)) {
      return kIsamRecordDamaged;
    }
  }
  ReleaseView();
  return kIsamOk;
}

// Rolls back the journal's complete entries (an exclusive open; a read-only one is refused
// with kIsamRecoveryBlocked, and Open takes the file exclusively for this), or drops an
// incomplete first entry.
IsamError IsamFile::Recover(const std::vector<std::uint32_t>& journaled) {
  if (!journaled.empty()) {
    if (read_only_) return kIsamRecoveryBlocked;
    return journal_->RollBack(data_.get(), journaled.size());
  }
  return journal_->DropIncomplete();
}

IsamError IsamFile::View(std::uint32_t slot, const std::uint8_t** record) {
  const std::uint64_t offset = RecordOffset(layout_, slot);
  const std::uint64_t window = offset / kWindowSize * kWindowSize;
  if (view_ == nullptr || view_offset_ != window) {
    ReleaseView();
    const std::size_t size = static_cast<std::size_t>(
        std::min<std::uint64_t>(kWindowSize + RecordStride(layout_), data_size_ - window));
    if (files_.Map(data_.get(), window, size, &view_) != FileResult::kOk) {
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
  // The view is given up either way, and a failed unmap changes no file.
  if (view_ != nullptr) BestEffort(files_.Unmap(view_, view_size_));
  view_ = nullptr;
  view_size_ = 0;
}

void IsamFile::CloseHandles() {
  ReleaseView();
  if (journal_) journal_->CloseHandle();
  // Only after a failed open: the closes' results change nothing, as a rollback cut short
  // leaves its journal for the next open.
  data_.Reset();
  index_.Reset();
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
  if (!data_.is_open()) return kIsamNoSuchFile;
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
  if (!data_.is_open()) return kIsamNoSuchFile;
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

IsamError IsamFile::RewriteCurrent(const void* buffer) {
  if (!data_.is_open()) return kIsamNoSuchFile;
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
  std::vector<std::uint8_t> old(RecordStride(layout_));  // the record and its checksum as stored
  if (files_.ReadAt(data_.get(), offset, old.data(), old.size()) != FileResult::kOk) {
    return kIsamIoError;
  }
  if (RecordKey(layout_, old.data()) != keys_[position_]) return kIsamIndexDataDisagree;
  std::vector<std::uint8_t> stored(image, image + length);
  stored.resize(RecordStride(layout_));
  EncodeU32(&stored[length], RecordChecksum(image, length));
  if (stored == old) return kIsamOk;  // nothing changes

  // The image the record had when the file was opened is journaled (and synced) before the
  // record is first touched; later rewrites of it in this open need no entry of their own.
  if (!journal_->Holds(slot)) {
    const IsamError error = journal_->Append(slot, old.data());
    if (error != kIsamOk) return error;
  }
  // Written in place unsynced: Close syncs the data file once before emptying the journal.
  const FileResult written = files_.WriteAt(data_.get(), offset, stored.data(), stored.size());
  if (written == FileResult::kOk) return kIsamOk;
  // The record may be torn: put back the image it had before this call. If that fails too,
  // only the journal can mend it: it stays for the next open, which rolls back.
  if (files_.WriteAt(data_.get(), offset, old.data(), old.size()) != FileResult::kOk) {
    rollback_pending_ = true;
  }
  return IsamErrorFromFile(written);
}

IsamError IsamFile::Close() {
  if (!data_.is_open()) return kIsamNoSuchFile;
  IsamError error = kIsamOk;
  ReleaseView();
  // The rewrites' new images are made durable before the journal of their old images is
  // emptied and removed; when a record still needs its old image, the journal stays and the
  // next open rolls every rewrite of this open back.
  if (journal_ && journal_->Close(data_.get(), rollback_pending_ ? JournalEnd::kKeep
                                                                 : JournalEnd::kDrop) != kIsamOk) {
    error = kIsamIoError;
  }
  journal_.reset();
  if (index_.Close() != FileResult::kOk) error = kIsamIoError;
  if (data_.Close() != FileResult::kOk) error = kIsamIoError;
  rollback_pending_ = false;
  return error;
}

}  // namespace qrv
