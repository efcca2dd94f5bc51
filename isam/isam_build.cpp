// Creating, bulk loading and verifying keyed files, over the format's codecs and IsamFile.
#include "isam/isam_build.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <numeric>
#include <vector>

#include "base/crc32.h"
#include "base/little_endian.h"
#include "isam/isam_file.h"

namespace qrv {

using isam_format::CheckHeaderFrame;
using isam_format::DataPath;
using isam_format::DecodeDataHeader;
using isam_format::DecodeIndexHeader;
using isam_format::EncodeDataHeader;
using isam_format::EncodeEntry;
using isam_format::EncodeIndexHeader;
using isam_format::Header;
using isam_format::IndexPath;
using isam_format::kEntryLength;
using isam_format::kHeaderLength;
using isam_format::LoadDataPath;
using isam_format::LoadIndexPath;
using isam_format::RecordStride;

namespace {

// A pair stamp that no other pair written by this or another run is likely to carry.
std::uint32_t NewStamp() {
  static std::uint32_t counter = 0;
  const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  std::uint8_t seed[12];
  EncodeU32(seed, static_cast<std::uint32_t>(now));
  EncodeU32(seed + 4, static_cast<std::uint32_t>(static_cast<std::uint64_t>(now) >> 32));
  EncodeU32(seed + 8, ++counter);
  return Crc32(seed, sizeof seed);
}

// Removes the files that a failed create or load made, in order: only a clean-up, as the
// failure is what the caller reports whether the removal works or not.
void RemoveBestEffort(FileLayer& files, std::initializer_list<std::string> paths) {
  for (const std::string& path : paths) BestEffort(files.Remove(path.c_str()));
}

// Writes a whole keyed file (headers and `records`, already in key order) to data_path and
// index_path, which must not be open elsewhere, and syncs both.
IsamError WritePair(FileLayer& files, const RecordLayout& layout, const std::string& data_path,
                    const std::string& index_path, const std::vector<std::uint8_t>& records,
                    std::uint32_t stamp, bool create_new) {
  const std::size_t length = layout.record_length;
  const auto count = static_cast<std::uint32_t>(records.size() / length);
  ScopedFile data(files), index(files);
  auto create = [&](const std::string& path, ScopedFile* file) {
    return create_new ? file->CreateNew(path.c_str()) : file->CreateOrTruncate(path.c_str());
  };
  IsamError error = IsamErrorFromFile(create(data_path, &data));
  if (error != kIsamOk) return error;
  error = IsamErrorFromFile(create(index_path, &index));
  if (error != kIsamOk) {
    data.Reset();
    RemoveBestEffort(files, {data_path});
    return error;
  }
  const Header dh = EncodeDataHeader(layout, count, stamp);
  const Header ih = EncodeIndexHeader(layout, count, stamp);
  std::vector<std::uint8_t> entries(static_cast<std::size_t>(count) * kEntryLength);
  for (std::uint32_t i = 0; i < count; ++i) {
    EncodeEntry(&entries[i * kEntryLength], RecordKey(layout, &records[i * length]), i);
  }
  const std::size_t stride = RecordStride(layout);
  std::vector<std::uint8_t> stored(static_cast<std::size_t>(count) * stride);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint8_t* slot = &stored[i * stride];
    std::memcpy(slot, &records[i * length], length);
    EncodeU32(slot + length, RecordChecksum(slot, length));
  }
  bool ok = files.WriteAt(data.get(), 0, dh.data(), dh.size()) == FileResult::kOk &&
            (stored.empty() || files.WriteAt(data.get(), kHeaderLength, stored.data(),
                                             stored.size()) == FileResult::kOk) &&
            files.WriteAt(index.get(), 0, ih.data(), ih.size()) == FileResult::kOk &&
            (entries.empty() || files.WriteAt(index.get(), kHeaderLength, entries.data(),
                                              entries.size()) == FileResult::kOk) &&
            files.Sync(data.get()) == FileResult::kOk && files.Sync(index.get()) == FileResult::kOk;
  ok = data.Close() == FileResult::kOk && ok;
  ok = index.Close() == FileResult::kOk && ok;
  if (!ok) {
    RemoveBestEffort(files, {data_path, index_path});
    return kIsamIoError;
  }
  return kIsamOk;
}

// The two files of a pair, as their headers tell them apart.
enum class PairFile { kData, kIndex };

// Reads the pair stamp from the header of `path`, the data file or index that `kind` says,
// which must be one of ours.
IsamError ReadStamp(FileLayer& files, const std::string& path, PairFile kind,
                    std::uint32_t* stamp) {
  ScopedFile file(files);
  IsamError error = IsamErrorFromFile(file.Open(path.c_str(), FileAccess::kReadShared));
  if (error != kIsamOk) return error;
  Header header{};
  if (files.ReadAt(file.get(), 0, header.data(), header.size()) != FileResult::kOk) {
    return kIsamIoError;
  }
  const bool data = kind == PairFile::kData;
  error = CheckHeaderFrame(header, header.size(),
                           data ? isam_format::kDataMagic : isam_format::kIndexMagic);
  if (error != kIsamOk) return error;
  *stamp = data ? DecodeDataHeader(header).stamp : DecodeIndexHeader(header).stamp;
  return kIsamOk;
}

// Removes a load's new pair, as far as the disk lets: only while BASE's own pair is whole
// without it (a load cut short before its renames), so that what is left is removed again by
// the next load.
void RemoveLoadFiles(FileLayer& files, const std::string& base) {
  RemoveBestEffort(files, {LoadDataPath(base), LoadIndexPath(base)});
}

// Finishes a load cut short between its two renames: when BASE's data file and index carry
// different stamps and the load's file left under its new name carries the stamp of the one
// renamed into place, it is renamed into place too, and the folder entry synced. kIsamOk: BASE
// is a whole pair by its headers (one stamp in both), that stamp in *stamp. kIsamNotAPair: the
// two differ and no file of a load that could be read completes them; nothing was changed.
// Otherwise the code of the call that failed.
IsamError FinishLoad(FileLayer& files, const std::string& base, std::uint32_t* stamp) {
  std::uint32_t data = 0, index = 0, waiting = 0;
  IsamError error = ReadStamp(files, DataPath(base), PairFile::kData, &data);
  if (error == kIsamOk) error = ReadStamp(files, IndexPath(base), PairFile::kIndex, &index);
  if (error != kIsamOk) return error;
  if (data != index) {
    std::string from, to;
    if (ReadStamp(files, LoadDataPath(base), PairFile::kData, &waiting) == kIsamOk &&
        waiting == index) {
      from = LoadDataPath(base), to = DataPath(base);
    } else if (ReadStamp(files, LoadIndexPath(base), PairFile::kIndex, &waiting) == kIsamOk &&
               waiting == data) {
      from = LoadIndexPath(base), to = IndexPath(base);
    } else {
      return kIsamNotAPair;
    }
    if (files.Rename(from.c_str(), to.c_str()) != FileResult::kOk ||
        files.SyncFolderOf(to.c_str()) != FileResult::kOk) {
      return kIsamIoError;
    }
    data = waiting;
  }
  *stamp = data;
  return kIsamOk;
}

// Opens BASE exclusively for a load. A pair that a load cut short between its renames is
// finished first; then BASE is whole, and a new pair of a load beside it never took its place
// and is removed.
IsamError OpenForLoad(FileLayer& files, const std::string& base, const RecordLayout& layout,
                      std::unique_ptr<IsamFile>* file) {
  IsamError error = IsamFile::Open(files, base, layout, IsamAccess::kExclusive, file);
  if (error == kIsamNotAPair) {
    std::uint32_t stamp = 0;
    error = FinishLoad(files, base, &stamp);
    if (error == kIsamOk) error = IsamFile::Open(files, base, layout, IsamAccess::kExclusive, file);
  }
  if (error != kIsamOk) return error;
  RemoveLoadFiles(files, base);
  return kIsamOk;
}

// Puts the load's new pair (stamp `stamp`, synced and found) in place of BASE's: the index,
// then the data file, then their folder entries synced. A rename that fails may have been made
// all the same (file_layer.h), so what stands decides, as at the next load: the new pair is
// finished where one of its files is in place, or else the old pair stands whole and the new
// one is removed. kIsamOk only when the new pair stands, durably.
IsamError SwapInPair(FileLayer& files, const std::string& base, std::uint32_t stamp) {
  if (files.Rename(LoadIndexPath(base).c_str(), IndexPath(base).c_str()) == FileResult::kOk &&
      files.Rename(LoadDataPath(base).c_str(), DataPath(base).c_str()) == FileResult::kOk) {
    return files.SyncFolderOf(DataPath(base).c_str()) == FileResult::kOk ? kIsamOk : kIsamIoError;
  }
  std::uint32_t standing = 0;
  if (FinishLoad(files, base, &standing) != kIsamOk) return kIsamIoError;
  if (standing != stamp) {
    RemoveLoadFiles(files, base);
    return kIsamIoError;
  }
  return files.SyncFolderOf(DataPath(base).c_str()) == FileResult::kOk ? kIsamOk : kIsamIoError;
}

}  // namespace

IsamError CreateIsamFile(FileLayer& files, const std::string& base, const RecordLayout& layout) {
  if (base.empty()) return kIsamBadPath;
  if (layout.record_length == 0 || !IsValidKeyLength(layout.key_length) ||
      layout.key_offset + layout.key_length > layout.record_length) {
    return kIsamBadDefinition;
  }
  const std::string data_path = DataPath(base), index_path = IndexPath(base);
  const IsamError error = WritePair(files, layout, data_path, index_path, {}, NewStamp(), true);
  if (error != kIsamOk) return error;
  // The new pair's folder entries are made durable too (isam_journal.h, rule 7): a power loss
  // could otherwise keep one file of the two, which an open (kIsamNotFound) and another create
  // (kIsamExists) would both refuse.
  if (files.SyncFolderOf(data_path.c_str()) != FileResult::kOk) {
    RemoveBestEffort(files, {data_path, index_path});
    return kIsamIoError;
  }
  return kIsamOk;
}

IsamError LoadIsamRecords(FileLayer& files, const std::string& base, const RecordLayout& layout,
                          const std::uint8_t* records, std::size_t size) {
  std::unique_ptr<IsamFile> file;
  IsamError error = OpenForLoad(files, base, layout, &file);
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

  // The new pair is complete, synced and found beside the old one before it replaces it
  // (rules 6 and 8 of isam_journal.h).
  const std::uint32_t stamp = NewStamp();
  error = WritePair(files, layout, LoadDataPath(base), LoadIndexPath(base), sorted, stamp, false);
  if (error != kIsamOk) return error;
  if (files.SyncFolderOf(LoadDataPath(base).c_str()) != FileResult::kOk) error = kIsamIoError;
  if (error == kIsamOk) error = file->Close();
  if (error != kIsamOk) {
    RemoveLoadFiles(files, base);
    return error;
  }
  return SwapInPair(files, base, stamp);
}

IsamError VerifyIsamFile(FileLayer& files, const std::string& base, const RecordLayout& layout,
                         std::uint32_t* record_count) {
  std::unique_ptr<IsamFile> file;
  IsamError error = IsamFile::Open(files, base, layout, IsamAccess::kReadOnly, &file);
  if (error != kIsamOk) return error;
  std::vector<std::uint8_t> record(layout.record_length);
  std::uint32_t n = 0;
  for (error = file->First(record.data()); error == kIsamOk; error = file->Next(record.data())) ++n;
  if (error != kIsamNoMoreRecords) return error;
  if (record_count != nullptr) *record_count = n;
  return file->Close();
}

}  // namespace qrv
