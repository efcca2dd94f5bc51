// Real player files for tests: a private temporary folder, and a player file made in it by
// our keyed-file engine from chosen records. Link qrv_isam.
#pragma once

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "isam/file_layer.h"
#include "isam/isam_file.h"
#include "playerdb/player_record.h"

namespace qrv::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("qrv_player_file_" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  // The folder as a location's folder text: no trailing separator.
  std::string folder() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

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
  const std::string base = folder + "\\qrvplyr";
  IsamError error = CreateIsamFile(PlatformFileLayer(), base, kPlayerFileLayout);
  if (error != kIsamOk || records.empty()) return error;
  return LoadIsamRecords(PlatformFileLayer(), base, kPlayerFileLayout,
                         reinterpret_cast<const std::uint8_t*>(records.data()),
                         records.size() * sizeof(PlayerRecord));
}

}  // namespace qrv::testing
