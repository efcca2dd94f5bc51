// The readable report of what the correction table does to a record: one formatting for
// qrvdb scan and for the changes.txt that a backup keeps beside its copies.
#pragma once

#include <string>

#include "corrections/correction_table.h"
#include "playerdb/player_record.h"

namespace qrv {

// The lines of `record`, which `rule` matches, in a player's words: its display name, then its
// universal_id, local_id and stint_type ("M. Varley (player 26398, local id 2003, combined
// season)"), then one indented line for each field the rule sets, in record order, named in
// words, with the value it holds and the rule's, also where the two are equal ("  Injury
// rating A: 0 -> 2", "  First name: \"Old\" -> \"New\""). Texts are escaped, field texts
// quoted; the arrow is ASCII, which every console code page shows; every line ends in "\n".
std::string ReadableMatch(const PlayerRecord& record, const CorrectionRule& rule);

// The same as tab-separated lines, one per field: local_id, universal_id, stint_type, field,
// old, new; `first_column`, when not empty, comes before them.
std::string TabSeparatedMatch(const PlayerRecord& record, const CorrectionRule& rule,
                              const std::string& first_column);

// The readable report's closing line: "N matching records\n" ("1 matching record\n").
std::string ReadableMatchCount(long matched);

// How many of the fields that `rule` sets it would really change in `record`, which it
// matches: those whose bytes differ from what the rule writes. 0 for a corrected record.
int ChangingFieldCount(const PlayerRecord& record, const CorrectionRule& rule);

// What the corrections would change in a database in which the table matches `matched`
// records, `fields` fields of `records` of them changing: one line, after the count line.
// "F fields in R records would change.\n" (singular for 1); with nothing to change,
// "Nothing would change: the database is already corrected.\n", or, when nothing matched,
// "Nothing would change: no record matches the corrections.\n".
std::string ReadableChangeSummary(long matched, long records, long fields);

}  // namespace qrv
