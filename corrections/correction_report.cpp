// The readable and tab-separated reports of the records the correction table matches.
#include "corrections/correction_report.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/escaped_text.h"

namespace qrv {
namespace {

// One field that a matched rule sets, with its value before and after the rule.
struct FieldChange {
  const char* field;  // the record's name of the field, for --tsv
  const char* words;  // its name in the readable report
  std::string old_value;
  std::string new_value;
  bool text;     // first_name: shown quoted in the readable report
  bool changes;  // the rule writes other bytes than the field holds (also where only the
                 // bytes after a name's end differ, which its text does not show)
};

// The readable name of a rating field.
const char* RatingWords(RatingField field) {
  switch (field) {
    case RatingField::injury_rating_a:
      return "Injury rating A";
    case RatingField::injury_rating_b:
      return "Injury rating B";
    case RatingField::injury_rating_c:
      return "Injury rating C";
    case RatingField::none:
      break;
  }
  return "";
}

// What a record's stint_type says of the season it holds.
std::string StintWords(std::uint8_t stint_type) {
  switch (stint_type) {
    case kStintOnlyTeam:
      return "one-team season";
    case kStintTeamShare:
      return "one team's share";
    case kStintCombined:
      return "combined season";
    default:
      return "stint type " + std::to_string(stint_type);
  }
}

// The fields `rule` sets, in record order, also where the record already holds the rule's.
std::vector<FieldChange> Changes(const CorrectionRule& rule, const PlayerRecord& before) {
  PlayerRecord after = before;
  ApplyCorrection(rule, after);
  std::vector<FieldChange> changes;
  if (rule.new_first_name[0] != '\0') {
    changes.push_back({"first_name", "First name", EscapedText(first_name_text(before)),
                       EscapedText(first_name_text(after)), true,
                       std::memcmp(before.first_name, after.first_name, kFirstNameWidth) != 0});
  }
  if (rule.rating_field != RatingField::none) {
    const std::uint8_t old_rating = *RatingByte(before, rule.rating_field);
    const std::uint8_t new_rating = *RatingByte(after, rule.rating_field);
    changes.push_back({RatingFieldName(rule.rating_field), RatingWords(rule.rating_field),
                       std::to_string(old_rating), std::to_string(new_rating), false,
                       old_rating != new_rating});
  }
  return changes;
}

// `format` filled in, as snprintf fills it.
template <typename... Values>
std::string Formatted(const char* format, Values... values) {
  const int length = std::snprintf(nullptr, 0, format, values...);
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, values...);
  text.pop_back();
  return text;
}

}  // namespace

std::string ReadableMatch(const PlayerRecord& record, const CorrectionRule& rule,
                          ReportDetail detail) {
  std::string fields;
  for (const FieldChange& change : Changes(rule, record)) {
    if (detail == ReportDetail::kChanges && !change.changes) continue;
    const char* quote = change.text ? "\"" : "";
    fields += Formatted("  %s: %s%s%s -> %s%s%s\n", change.words, quote, change.old_value.c_str(),
                        quote, quote, change.new_value.c_str(), quote);
    if (change.text && change.changes) {
      fields += "    (shortened on purpose, as the published corrections give it)\n";
    }
  }
  if (fields.empty() && detail == ReportDetail::kChanges) return {};
  const std::string name = EscapedText(display_name_text(record));
  return Formatted("%s (player %u, record %d, %s)\n", name.empty() ? "(no name)" : name.c_str(),
                   unsigned{record.universal_id.get()}, record.local_id.get(),
                   StintWords(record.stint_type).c_str()) +
         fields;
}

std::string TabSeparatedMatch(const PlayerRecord& record, const CorrectionRule& rule,
                              const std::string& first_column) {
  std::string lines;
  for (const FieldChange& change : Changes(rule, record)) {
    if (!first_column.empty()) lines += first_column + '\t';
    lines += Formatted("%d\t%u\t%u\t%s\t%s\t%s\n", record.local_id.get(),
                       unsigned{record.universal_id.get()}, unsigned{record.stint_type},
                       change.field, change.old_value.c_str(), change.new_value.c_str());
  }
  return lines;
}

int ChangingFieldCount(const PlayerRecord& record, const CorrectionRule& rule) {
  int count = 0;
  for (const FieldChange& change : Changes(rule, record)) count += change.changes ? 1 : 0;
  return count;
}

std::string ReadableChangeSummary(long matched, long records, long values) {
  if (matched == 0) {
    return "Nothing would change: no player that zt2019fix corrects is in this database.\n";
  }
  const std::string match = Formatted("(%ld record%s match%s)", matched, matched == 1 ? "" : "s",
                                      matched == 1 ? "es" : "");
  if (values == 0)
    return "Nothing would change: the database is already corrected " + match + ".\n";
  return Formatted("%ld value%s in %ld record%s would change ", values, values == 1 ? "" : "s",
                   records, records == 1 ? "" : "s") +
         match + ".\n";
}

}  // namespace qrv
