// Real player files for tests: records of random bytes, a player file made of them by our
// keyed-file engine, and every record of one read back by the engine. Link qrv_isam_build.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "isam/isam_file.h"
#include "platform/file_layer.h"
#include "playerdb/player_file_layout.h"
#include "playerdb/player_record.h"

namespace qrv::testing {

// `count` records with keys first_key, first_key + step, ... and every other byte drawn from
// `seed`, so that any byte carried wrongly shows.
inline std::vector<PlayerRecord> MakeRecords(int count, std::int16_t first_key, int step,
                                             unsigned seed) {
  std::mt19937 random(seed);
  std::vector<PlayerRecord> records(count);
  for (int i = 0; i < count; ++i) {
    auto* bytes = reinterpret_cast<std::uint8_t*>(&records[i]);
    for (std::size_t b = 0; b < sizeof(PlayerRecord); ++b) {
      bytes[b] = static_cast<std::uint8_t>(random());
    }
    records[i].local_id.set(static_cast<std::int16_t>(first_key + i * step));
  }
  return records;
}

// Creates the player file `folder`\qrvplyr holding `records`: kIsamOk or the engine's error.
inline IsamError WritePlayerFile(const std::string& folder,
                                 const std::vector<PlayerRecord>& records) {
  return CreatePlayerFile(PlatformFileLayer(), folder + "\\qrvplyr", records);
}

// Reads every record of the player file with base path `base` through `files`, in key order,
// with a read-only open: kIsamOk when all were read, else the engine's error, *records then
// holding those read before it.
inline IsamError ReadPlayerFile(FileLayer& files, const std::string& base,
                                std::vector<PlayerRecord>* records) {
  records->clear();
  std::unique_ptr<IsamFile> file;
  IsamError error = IsamFile::Open(files, base, PlayerFileLayout(), IsamAccess::kReadOnly, &file);
  if (error != kIsamOk) return error;
  PlayerRecord record;
  for (error = file->First(&record); error == kIsamOk; error = file->Next(&record)) {
    records->push_back(record);
  }
  const IsamError closed = file->Close();
  return error != kIsamNoMoreRecords ? error : closed;
}

}  // namespace qrv::testing
