// The readable report in a player's words, one record of each kind of rule, and the
// tab-separated lines, which keep the record's field names.
#include "corrections/correction_report.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "corrections/correction_table.h"

namespace qrv {
namespace {

// The first rule that sets `field` and, when `name` is set, the first name too.
const CorrectionRule& RuleOf(RatingField field, bool name) {
  for (const CorrectionRule& rule : CorrectionTable()) {
    if (rule.rating_field == field && (rule.new_first_name[0] != '\0') == name) return rule;
  }
  ADD_FAILURE() << "no such rule";
  return CorrectionTable()[0];
}

PlayerRecord Matching(const CorrectionRule& rule, const char* display_name) {
  PlayerRecord record;
  std::memset(&record, 0, sizeof record);
  record.local_id.set(-12);
  record.universal_id.set(rule.universal_id);
  record.stint_type = rule.stint_type;
  CopyFieldText(record.first_name, "Old\tname", kFirstNameWidth);
  CopyFieldText(record.display_name, display_name, kDisplayNameWidth);
  return record;
}

TEST(CorrectionReportTest, NamesThePlayerFirstAndEachFieldInWords) {
  const struct {
    const CorrectionRule& rule;
    const char* display_name;
    const char* shown;        // how the first line names the player
    std::string field_lines;  // after the first line
  } cases[] = {
      {RuleOf(RatingField::injury_rating_a, false), "M. Varley", "M. Varley",
       "  Injury rating A: 0 -> "},
      {RuleOf(RatingField::injury_rating_b, false), "", "(no name)", "  Injury rating B: 0 -> "},
      {RuleOf(RatingField::injury_rating_c, false), "A\tB", "A\\x09B", "  Injury rating C: 0 -> "},
      {RuleOf(RatingField::injury_rating_a, true), "X. Player", "X. Player",
       "  First name: \"Old\\x09name\" -> \""},
  };
  const char* stints[] = {"", "one-team season", "one team's share", "combined season"};
  for (const auto& c : cases) {
    const CorrectionRule& rule = c.rule;
    std::string expected = std::string(c.shown) + " (player " + std::to_string(rule.universal_id) +
                           ", record -12, " + stints[rule.stint_type] + ")\n";
    if (rule.new_first_name[0] != '\0') {
      expected += c.field_lines + rule.new_first_name +
                  "\"\n    (shortened on purpose, as the published corrections give it)\n"
                  "  Injury rating A: 0 -> ";
    } else {
      expected += c.field_lines;
    }
    expected += std::to_string(rule.rating_value) + "\n";
    EXPECT_EQ(ReadableMatch(Matching(rule, c.display_name), rule), expected);
    // The tab-separated lines keep the record's names and numbers.
    const std::string tsv = TabSeparatedMatch(Matching(rule, c.display_name), rule, "");
    EXPECT_NE(tsv.find(std::string("\t") + RatingFieldName(rule.rating_field) + "\t0\t"),
              std::string::npos)
        << tsv;
    EXPECT_EQ(tsv.rfind("-12\t" + std::to_string(rule.universal_id) + "\t", 0), 0u) << tsv;
  }
}

}  // namespace
}  // namespace qrv
