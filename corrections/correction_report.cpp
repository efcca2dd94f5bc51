// The readable and tab-separated reports of the records the correction table matches.
#include "corrections/correction_report.h"

#include <cstdio>
#include <vector>

#include "base/escaped_text.h"

namespace qrv {
namespace {

// One field that a matched rule sets, with its value before and after the rule.
struct FieldChange {
  const char* field;
  std::string old_value;
  std::string new_value;
  bool text;  // first_name: shown quoted in the readable report
};

// The fields `rule` sets, in record order, also where the record already holds the rule's.
std::vector<FieldChange> Changes(const CorrectionRule& rule, const PlayerRecord& before) {
  PlayerRecord after = before;
  ApplyCorrection(rule, after);
  std::vector<FieldChange> changes;
  if (rule.new_first_name[0] != '\0') {
    changes.push_back({"first_name", EscapedText(first_name_text(before)),
                       EscapedText(first_name_text(after)), true});
  }
  if (rule.rating_field != RatingField::none) {
    changes.push_back({RatingFieldName(rule.rating_field),
                       std::to_string(*RatingByte(before, rule.rating_field)),
                       std::to_string(*RatingByte(after, rule.rating_field)), false});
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

std::string ReadableMatch(const PlayerRecord& record, const CorrectionRule& rule) {
  std::string lines =
      Formatted("local_id %d  universal_id %u  stint_type %u  display_name \"%s\"\n",
                record.local_id.get(), unsigned{record.universal_id.get()},
                unsigned{record.stint_type}, EscapedText(display_name_text(record)).c_str());
  for (const FieldChange& change : Changes(rule, record)) {
    const char* quote = change.text ? "\"" : "";
    lines += Formatted("  %s %s%s%s -> %s%s%s\n", change.field, quote, change.old_value.c_str(),
                       quote, quote, change.new_value.c_str(), quote);
  }
  return lines;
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

std::string ReadableMatchCount(long matched) {
  return Formatted("%ld matching record%s\n", matched, matched == 1 ? "" : "s");
}

}  // namespace qrv
