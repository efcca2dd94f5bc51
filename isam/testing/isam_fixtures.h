// Small fixtures for engine tests: a sample layout, whole-file bytes, the two record images
// (old and new) that rewrite and crash tests tell apart byte for byte, and the files an
// interrupted open leaves.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "isam/isam_file.h"
#include "platform/testing/faulty_file_layer.h"
#include "platform/testing/recording_file_layer.h"
#include "platform/testing/temp_folder.h"

namespace qrv::testing {

// Records of the player file's shape: 664 bytes keyed on a 2-byte signed integer at offset 4.
inline constexpr RecordLayout kSampleLayout{664, 4, 2, kIsamKeyModeSignedInteger};

// The whole file's bytes; none when it does not exist.
inline std::vector<std::uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

inline void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// The old image of the player record keyed `key`: every byte patterned from the key.
inline std::vector<std::uint8_t> OldImage(std::int16_t key) {
  std::vector<std::uint8_t> record(kSampleLayout.record_length);
  for (std::size_t i = 0; i < record.size(); ++i) {
    record[i] = static_cast<std::uint8_t>(key * 7 + i * 13);
  }
  EncodeU16(&record[kSampleLayout.key_offset], static_cast<std::uint16_t>(key));
  return record;
}

// The new image: every byte but the key inverted, so a torn write shows as neither.
inline std::vector<std::uint8_t> NewImage(std::int16_t key) {
  std::vector<std::uint8_t> record = OldImage(key);
  for (std::size_t i = 0; i < record.size(); ++i) {
    if (i < kSampleLayout.key_offset ||
        i >= std::size_t{kSampleLayout.key_offset} + kSampleLayout.key_length) {
      record[i] = static_cast<std::uint8_t>(~record[i]);
    }
  }
  return record;
}

// An image between the two, for a record rewritten twice in one open: it must never be
// what a crash leaves.
inline std::vector<std::uint8_t> MiddleImage(std::int16_t key) {
  std::vector<std::uint8_t> record = OldImage(key);
  for (std::size_t i = 0; i < record.size(); ++i) {
    if (i < kSampleLayout.key_offset ||
        i >= std::size_t{kSampleLayout.key_offset} + kSampleLayout.key_length) {
      record[i] = static_cast<std::uint8_t>(record[i] ^ 0x0F);
    }
  }
  return record;
}

// The keys that crash and fault tests load: unsorted, negative and positive.
inline std::vector<std::int16_t> SampleKeys(int count) {
  std::vector<std::int16_t> keys;
  for (int i = 0; i < count; ++i)
    keys.push_back(static_cast<std::int16_t>((i * 7919) % 2003 - 1000));
  return keys;
}

inline std::vector<std::uint8_t> Concatenated(const std::vector<std::int16_t>& keys,
                                              bool new_images) {
  std::vector<std::uint8_t> bytes;
  for (std::int16_t key : keys) {
    const auto image = new_images ? NewImage(key) : OldImage(key);
    bytes.insert(bytes.end(), image.begin(), image.end());
  }
  return bytes;
}

// The bytes of a keyed file's three files (journal empty: there is none), to lay the same
// files down again before each run of a test.
struct SavedFiles {
  std::vector<std::uint8_t> data, index, journal;
};

inline SavedFiles SaveFiles(const std::string& base) {
  return {FileBytes(isam_format::DataPath(base)), FileBytes(isam_format::IndexPath(base)),
          FileBytes(isam_format::JournalPath(base))};
}

inline void RestoreFiles(const std::string& base, const SavedFiles& files) {
  WriteFileBytes(isam_format::DataPath(base), files.data);
  WriteFileBytes(isam_format::IndexPath(base), files.index);
  std::filesystem::remove(isam_format::JournalPath(base));
  if (!files.journal.empty()) WriteFileBytes(isam_format::JournalPath(base), files.journal);
}

// Opens BASE exclusively through `files`, rewrites every record to its new image and closes:
// the close's code, or the first other error.
inline IsamError RewriteToNewImages(FileLayer& files, const std::string& base) {
  std::unique_ptr<IsamFile> file;
  IsamError error = IsamFile::Open(files, base, kSampleLayout, IsamAccess::kExclusive, &file);
  if (error != kIsamOk) return error;
  std::vector<std::uint8_t> record(kSampleLayout.record_length);
  for (error = file->First(record.data()); error == kIsamOk; error = file->Next(record.data())) {
    const auto key = static_cast<std::int16_t>(RecordKey(kSampleLayout, record.data()));
    if ((error = file->RewriteCurrent(NewImage(key).data())) != kIsamOk) return error;
  }
  return error == kIsamNoMoreRecords ? file->Close() : error;
}

// Leaves the keyed file BASE (through `files`) as an interrupted open leaves it: every record
// rewritten in place to its new image, and the journal of their old images kept, because the
// close's sync of the data file failed. False when that could not be arranged.
inline bool LeaveInterruptedRewrites(FileLayer& files, const std::string& base) {
  const std::string data_path = isam_format::DataPath(base);
  const std::string index_path = isam_format::IndexPath(base);
  const std::vector<std::uint8_t> data = FileBytes(data_path), index = FileBytes(index_path);
  // A trial run finds the number of the first sync of the data file, the close's...
  RecordingFileLayer recording(files);
  if (RewriteToNewImages(recording, base) != kIsamOk) return false;
  long sync_call = 0;
  for (std::size_t i = 0; i < recording.calls().size() && sync_call == 0; ++i) {
    const RecordingFileLayer::Call& call = recording.calls()[i];
    if (call.op == RecordingFileLayer::Op::kSync && call.path == data_path) {
      sync_call = static_cast<long>(i) + 1;
    }
  }
  // ...and the same run from the same files fails it.
  WriteFileBytes(data_path, data);
  WriteFileBytes(index_path, index);
  FaultyFileLayer faulty(files, sync_call);
  return sync_call > 0 && RewriteToNewImages(faulty, base) == kIsamIoError &&
         std::filesystem::exists(isam_format::JournalPath(base));
}

}  // namespace qrv::testing
