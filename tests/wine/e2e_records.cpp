// Record fixtures and the expected outcome for the end-to-end tests.
//
//   e2e_records expect IN OUT [FIRST]
//                                OUT := the raw records of IN (in key order) as a correct run
//                                of the utility leaves them; prints "matched N rules R": N
//                                records matched, by R different rules. With FIRST,
//                                only the first FIRST records are corrected, as an applying
//                                pass that stopped after reading them leaves the file
//   e2e_records scan IN          prints what "qrvdb scan --tsv" reports for the player file
//                                whose raw records IN holds (in key order): for each matched
//                                record a line for each field its rule sets, old and new
//
// The expectation is an independent model of the matching: it reads the totals straight from
// the record bytes at their fixed offsets and takes only the rows of the correction table, so
// a fault in the utility's accessors, matching or rewriting shows as a byte difference.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "corrections/correction_table.h"

namespace {

constexpr std::size_t kRecordLength = 664;
constexpr std::size_t kLocalId = 4;
constexpr std::size_t kUniversalId = 8;
constexpr std::size_t kStintType = 20;
constexpr std::size_t kFirstName = 22;
constexpr std::size_t kFirstNameWidth = 14;
constexpr std::size_t kRatingA = 116;
constexpr std::size_t kRatingB = 224;
constexpr std::size_t kRatingC = 344;
constexpr std::size_t kBatting = 396;
constexpr std::size_t kPitching = 458;

unsigned U16(const std::uint8_t* bytes, std::size_t offset) {
  return bytes[offset] | (bytes[offset + 1] << 8);
}

// AB, HBP, BB, SH, SF and CI of the batting block, summed to 16 bits.
unsigned PlateAppearances(const std::uint8_t* record) {
  const std::uint8_t* line = record + kBatting;
  unsigned sum = U16(line, 0) + line[11] + U16(line, 14) + line[20] + line[21] + line[25];
  return sum & 0xFFFF;
}

unsigned BattersFaced(const std::uint8_t* record) {
  return U16(record + kPitching, 0);
}

// The rule that a correct run applies to `record`, applied; nullptr when none matches.
const qrv::CorrectionRule* Expect(std::uint8_t* record) {
  for (const qrv::CorrectionRule& rule : qrv::CorrectionTable()) {
    if (U16(record, kUniversalId) != rule.universal_id ||
        PlateAppearances(record) != rule.plate_appearances ||
        BattersFaced(record) != rule.batters_faced || record[kStintType] != rule.stint_type) {
      continue;
    }
    if (rule.new_first_name[0] != '\0') {
      std::memset(record + kFirstName, 0, kFirstNameWidth);
      std::memcpy(record + kFirstName, rule.new_first_name, std::strlen(rule.new_first_name));
    }
    switch (rule.rating_field) {
      case qrv::RatingField::injury_rating_a:
        record[kRatingA] = rule.rating_value;
        break;
      case qrv::RatingField::injury_rating_b:
        record[kRatingB] = rule.rating_value;
        break;
      case qrv::RatingField::injury_rating_c:
        record[kRatingC] = rule.rating_value;
        break;
      case qrv::RatingField::none:
        break;
    }
    return &rule;
  }
  return nullptr;
}

// A field's text as qrvdb shows it: up to its first NUL, every byte below 0x20 or from 0x7F,
// and the quote and backslash, as \xNN.
std::string Shown(const std::uint8_t* field, std::size_t width) {
  std::string shown;
  for (std::size_t i = 0; i < width && field[i] != 0; ++i) {
    const unsigned byte = field[i];
    if (byte < 0x20 || byte >= 0x7F || byte == '"' || byte == '\\') {
      char code[5];
      std::snprintf(code, sizeof code, "\\x%02X", byte);
      shown += code;
    } else {
      shown += static_cast<char>(byte);
    }
  }
  return shown;
}

// The scan's lines for one record: nothing when no rule matches it.
void PrintScan(const std::uint8_t* before) {
  std::vector<std::uint8_t> after(before, before + kRecordLength);
  const qrv::CorrectionRule* rule = Expect(after.data());
  if (rule == nullptr) return;
  const int local_id = static_cast<std::int16_t>(U16(before, kLocalId));
  const auto line = [&](const char* field, const std::string& old_value,
                        const std::string& new_value) {
    std::printf("%d\t%u\t%u\t%s\t%s\t%s\n", local_id, U16(before, kUniversalId),
                unsigned{before[kStintType]}, field, old_value.c_str(), new_value.c_str());
  };
  if (rule->new_first_name[0] != '\0') {
    line("first_name", Shown(before + kFirstName, kFirstNameWidth),
         Shown(after.data() + kFirstName, kFirstNameWidth));
  }
  const struct {
    qrv::RatingField field;
    const char* name;
    std::size_t offset;
  } ratings[] = {{qrv::RatingField::injury_rating_a, "injury_rating_a", kRatingA},
                 {qrv::RatingField::injury_rating_b, "injury_rating_b", kRatingB},
                 {qrv::RatingField::injury_rating_c, "injury_rating_c", kRatingC}};
  for (const auto& rating : ratings) {
    if (rule->rating_field == rating.field) {
      line(rating.name, std::to_string(before[rating.offset]),
           std::to_string(after[rating.offset]));
    }
  }
}

bool ReadAll(const char* path, std::vector<std::uint8_t>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return bytes->size() % kRecordLength == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string verb = argc > 1 ? argv[1] : "";
  std::vector<std::uint8_t> bytes;
  if ((verb == "expect" && (argc == 4 || argc == 5)) || (verb == "scan" && argc == 3)) {
    if (!ReadAll(argv[2], &bytes)) {
      std::cerr << "e2e_records: " << argv[2] << " is not a file of whole records\n";
      return 1;
    }
  } else {
    std::cerr << "usage: e2e_records expect IN OUT [FIRST] | scan IN\n";
    return 2;
  }
  if (verb == "scan") {
    for (std::size_t i = 0; i < bytes.size(); i += kRecordLength) PrintScan(&bytes[i]);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  std::size_t count = bytes.size() / kRecordLength;
  if (argc == 5) count = std::min<std::size_t>(count, std::strtoul(argv[4], nullptr, 10));
  int matched = 0;
  std::set<const qrv::CorrectionRule*> rules;
  for (std::size_t i = 0; i < count; ++i) {
    if (const qrv::CorrectionRule* rule = Expect(&bytes[i * kRecordLength])) {
      ++matched;
      rules.insert(rule);
    }
  }
  std::ofstream out(argv[3], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::cerr << "e2e_records: cannot write " << argv[3] << "\n";
    return 1;
  }
  std::printf("matched %d rules %zu\n", matched, rules.size());
  return 0;
}
