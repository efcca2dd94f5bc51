// Small fixtures for engine tests: a sample layout, whole-file bytes, and the two record
// images (old and new) that rewrite and crash tests tell apart byte for byte.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "isam/isam_file.h"
#include "platform/testing/temp_folder.h"

namespace qrv::testing {

// Records of the player file's shape: 664 bytes keyed on a 2-byte signed integer at offset 4.
inline constexpr RecordLayout kSampleLayout{664, 4, 2, kIsamKeyModeSignedInteger};

inline std::vector<std::uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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

}  // namespace qrv::testing
