// The readable report of what the correction table does to a record: one formatting for
// qrvdb scan and for the changes.txt that a backup keeps beside its copies.
#pragma once

#include <string>

#include "corrections/correction_table.h"
#include "playerdb/player_record.h"

namespace qrv {

// How much of a matched record the readable report shows.
enum class ReportDetail {
  kChanges,     // only the values the rule would change; nothing for a corrected record
  kEverything,  // every field the rule sets, also where the record holds its value already
};

// The lines of `record`, which `rule` matches, in a player's words: its display name, then its
// universal_id, local_id and stint_type ("M. Varley (player 26398, record 2003, combined
// season)"), then one indented line for each field the rule sets and `detail` shows, in record
// order, named in words, with the value it holds and the rule's ("  Injury rating A: 0 -> 2",
// "  First name: \"Old\" -> \"New\""); a first name that changes is followed by a line that
// says it is shortened on purpose. With kChanges, a record whose values are all the rule's
// already gives no line. Texts are escaped, field texts quoted; the arrow is ASCII, which
// every console code page shows; every line ends in "\n".
std::string ReadableMatch(const PlayerRecord& record, const CorrectionRule& rule,
                          ReportDetail detail = ReportDetail::kChanges);

// The same as tab-separated lines, one per field: local_id, universal_id, stint_type, field,
// old, new; `first_column`, when not empty, comes before them.
std::string TabSeparatedMatch(const PlayerRecord& record, const CorrectionRule& rule,
                              const std::string& first_column);

// How many of the fields that `rule` sets it would really change in `record`, which it
// matches: those whose bytes differ from what the rule writes. 0 for a corrected record.
int ChangingFieldCount(const PlayerRecord& record, const CorrectionRule& rule);

// What the corrections would change in a database in which the table matches `matched`
// records, `values` values of `records` of them changing: the report's closing line.
// "V values in R records would change (M records match).\n" (singular for 1); with nothing
// to change, "Nothing would change: the database is already corrected (M records match).\n",
// or, when nothing matched, a line saying that it holds none of the players corrected.
std::string ReadableChangeSummary(long matched, long records, long values);

}  // namespace qrv
