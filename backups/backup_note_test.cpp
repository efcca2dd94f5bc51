// The note, manifest and commit-note codecs: what a formatter writes comes back the same, every
// required key is required, and numbers hold to their stated limits.
#include <gtest/gtest.h>

#include <string>

#include "backups/backup_note.h"

namespace qrv {
namespace {

// The base note for the tests below. Its place is empty and its kind stays kUnrecorded, so its
// text has no Database place or Kind line. The spoiled-note test finds pieces of this text by
// their exact spelling, so a value changed here must be changed there too.
BackupNote SampleNote() {
  BackupNote note;
  note.database = ".\\Databases\\zt2019";
  note.identity = {"zt2019", 11, ""};
  note.taken = {2024, 1, 2, 8, 0, 0};
  note.sequence = 3;
  note.taken_before = kTakenBeforeCorrection;
  note.players_changed = 0;
  note.files = {{"qrvplyr.dat", 66400}, {"qrvplyr.idx", 4096}};
  return note;
}

TEST(BackupNote, ComesBackTheSameThroughItsText) {
  const BackupNote note = SampleNote();
  const std::string text = FormatNote(note);
  // Compared with the text spelled out, since a round trip alone would still pass if formatter and
  // parser changed together, and notes already on disk would then no longer be read.
  EXPECT_EQ(text,
            "zt2019fix backup of a player database\r\n"
            "Database folder: .\\Databases\\zt2019\r\n"
            "Database name: zt2019\r\n"
            "Database version: 11\r\n"
            "Taken: 2024-01-02 08:00:00\r\n"
            "Sequence: 3\r\n"
            "Taken before: correcting the database\r\n"
            "Players changed: 0\r\n"
            "File: qrvplyr.dat, 66400 bytes\r\n"
            "File: qrvplyr.idx, 4096 bytes\r\n");
  BackupNote parsed;
  ASSERT_TRUE(ParseNote(text, &parsed));
  EXPECT_EQ(parsed.database, note.database);
  EXPECT_EQ(parsed.identity.name, "zt2019");
  EXPECT_EQ(parsed.identity.version, 11);
  EXPECT_EQ(parsed.sequence, 3);
  EXPECT_EQ(parsed.players_changed, 0);  // zero players changed is not "not counted"
  ASSERT_EQ(parsed.files.size(), 2u);
  EXPECT_EQ(parsed.files[1].size, 4096u);
  // Formatting the parsed note again also covers the fields not compared one by one above, such as
  // the time taken and the Taken before text.
  EXPECT_EQ(FormatNote(parsed), text);
}

// A note saved by an editor without its last line end reads as it stood; the kind and the
// place, each recorded as a field, come back as they were written.
TEST(BackupNote, ReadsWithoutItsLastLineEndAndKeepsItsKindAndPlace) {
  BackupNote note = SampleNote();
  note.identity.place = "C:\\Games\\Quorvath 11\\Databases\\zt2019";
  // The kind and its text are set together: one without the other would make KindAgrees false
  // below.
  note.kind = BackupKind::kKeptByAFinish;
  note.taken_before =
      TakenBeforeText(BackupKind::kKeptByAFinish, "zt2019fix-backup-20240101-000000");
  std::string text = FormatNote(note);
  // The search string runs from the version line into the Taken line, so it pins the order of the
  // keys as well as the value.
  EXPECT_NE(text.find("Database version: 11\r\nDatabase place: C:\\Games\\Quorvath 11\\"
                      "Databases\\zt2019\r\nTaken:"),
            std::string::npos);
  EXPECT_NE(text.find("Sequence: 3\r\nKind: kept by a finish\r\nTaken before: finishing the "
                      "restore of zt2019fix-backup-20240101-000000\r\n"),
            std::string::npos);
  // Drops the two bytes of the final CR LF, so the text now ends in "bytes".
  text.resize(text.size() - 2);
  BackupNote parsed;
  ASSERT_TRUE(ParseNote(text, &parsed));
  EXPECT_EQ(parsed.identity.place, note.identity.place);
  EXPECT_EQ(parsed.kind, BackupKind::kKeptByAFinish);
  EXPECT_TRUE(parsed.KindAgrees());
  EXPECT_FALSE(parsed.TakenBeforeACorrection());
  // Compared with a fresh FormatNote(note), as text has lost its last two bytes and the formatter
  // writes them again.
  EXPECT_EQ(FormatNote(parsed), FormatNote(note));
}

// What a backup is comes from its kind, or for an older note from its exact Taken before
// text; a kind and a text that say different things are of no kind at all.
TEST(BackupNote, TellsItsKindFromTheFieldOrTheExactText) {
  const std::string of = "zt2019fix-backup-20240101-000000";
  const struct {
    BackupKind kind;
    std::string taken_before;
    bool agrees, correction;
  } cases[] = {
      {BackupKind::kCorrection, "correcting the database", true, true},
      {BackupKind::kUnrecorded, "correcting the database", true, true},
      {BackupKind::kUnrecorded, "restoring " + of, true, false},
      {BackupKind::kUnrecorded, "finishing the restore of " + of, true, false},
      // 1.1.0 wrote any text it was given: only the exact one is a correction's.
      {BackupKind::kUnrecorded, "Restoring " + of, true, false},
      {BackupKind::kUnrecorded, "correcting the database again", true, false},
      {BackupKind::kKeptByARestore, "restoring " + of, true, false},
      {BackupKind::kKeptByAFinish, "finishing the restore of " + of, true, false},
      {BackupKind::kCorrection, "restoring " + of, false, false},
      {BackupKind::kCorrection, "finishing the restore of " + of, false, false},
      {BackupKind::kKeptByARestore, "correcting the database", false, false},
      {BackupKind::kKeptByAFinish, "restoring " + of, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.taken_before);
    BackupNote note = SampleNote();
    note.kind = c.kind;
    note.taken_before = c.taken_before;
    BackupNote parsed;
    // The note must parse even in the rows whose kind and text disagree. ParseNote does not refuse
    // such a pair, so whoever uses a note has to ask KindAgrees.
    ASSERT_TRUE(ParseNote(FormatNote(note), &parsed));
    // For example, kCorrection with "restoring zt2019fix-backup-20240101-000000" has a TextKind of
    // kKeptByARestore, which differs from the recorded kind, so it does not agree. An unrecorded
    // kind agrees with any text, even one that belongs to no kind.
    EXPECT_EQ(parsed.KindAgrees(), c.agrees);
    EXPECT_EQ(parsed.TakenBeforeACorrection(), c.correction);
  }
}

TEST(BackupNote, ANoteOfAnEarlierReleaseIsReadWithoutItsDatabase) {
  const std::string text =
      "zt2019fix backup of a player database\r\n"
      "Database folder: .\\Databases\\zt2019\r\n"
      "Taken: 2024-01-02 08:00:00\r\n"
      "Sequence: 1\r\n"
      "Taken before: restoring zt2019fix-backup-20240101-000000\r\n"
      "File: qrvplyr.dat, 1 bytes\r\n";
  BackupNote note;
  ASSERT_TRUE(ParseNote(text, &note));
  // The parser leaves the name empty and does not take it from the folder text. NoteDatabase does
  // that later, and would give "zt2019" for this note.
  EXPECT_EQ(note.identity.name, "");
  EXPECT_EQ(note.identity.version, -1);
  // -1 keeps a missing line apart from a recorded count of 0.
  EXPECT_EQ(note.players_changed, -1);
  // The field stays as the note recorded it, while TextKind works the kind out from the text on
  // each call.
  EXPECT_EQ(note.kind, BackupKind::kUnrecorded);
  EXPECT_EQ(note.TextKind(), BackupKind::kKeptByARestore);
  EXPECT_FALSE(note.TakenBeforeACorrection());
}

// Each line of a sound note dropped, or spoiled, makes it no note.
TEST(BackupNote, RefusesANoteThatLacksARequiredKeyOrIsSpoiled) {
  const std::string text = FormatNote(SampleNote());
  const struct {
    const char* what;
    std::string from, to;
  } cases[] = {
      {"no title", "zt2019fix backup of a player database\r\n", ""},
      {"no database folder", "Database folder: .\\Databases\\zt2019\r\n", ""},
      {"no time", "Taken: 2024-01-02 08:00:00\r\n", ""},
      {"no sequence", "Sequence: 3\r\n", ""},
      {"no taken before", "Taken before: correcting the database\r\n", ""},
      {"no file", "File: qrvplyr.dat, 66400 bytes\r\nFile: qrvplyr.idx, 4096 bytes\r\n", ""},
      {"an empty database name", "Database name: zt2019", "Database name: "},
      {"a blank line", "Sequence: 3\r\n", "Sequence: 3\r\n\r\n"},
      {"a byte-order mark", "zt2019fix backup", "\xEF\xBB\xBFzt2019fix backup"},
      {"a sequence of zero", "Sequence: 3", "Sequence: 0"},
      {"a sequence of 19 digits", "Sequence: 3", "Sequence: 1000000000000000000"},
      {"a negative count", "Players changed: 0", "Players changed: -1"},
      {"a length without bytes", "4096 bytes", "4096"},
      {"a file named twice", "qrvplyr.idx, 4096", "QRVPLYR.DAT, 4096"},
      {"keys out of order", "Sequence: 3\r\nTaken before: correcting the database\r\n",
       "Taken before: correcting the database\r\nSequence: 3\r\n"},
      {"an unknown key", "Sequence: 3\r\n", "Sequence: 3\r\nColour: blue\r\n"},
      {"a month of three digits", "2024-01-02", "2024-001-2"},
      {"a control character in a value", "Databases\\zt2019",
       "Databases\\zt\x7f"
       "2019"},
      {"a stray CR in a name", "qrvplyr.idx,", "qrvplyr.idx\r,"},
      {"an unknown kind", "Sequence: 3\r\n", "Sequence: 3\r\nKind: copy\r\n"},
      {"an empty place", "Database version: 11\r\n",
       "Database version: 11\r\nDatabase place: \r\n"},
  };
  // Some rows are narrower than they look. "2024-001-2" is as long as a sound date, so a length
  // check would not catch it. 1000000000000000000 fits a 64-bit integer but is one above
  // kLastSequence. QRVPLYR.DAT repeats qrvplyr.dat in another case. The \x7f literal is split
  // because a hex escape would otherwise take in the digits 2019.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string spoiled = text;
    const std::size_t at = spoiled.find(c.from);
    // Without this check, a row whose text is no longer in the sample would make replace throw
    // instead of naming the row that failed.
    ASSERT_NE(at, std::string::npos);
    spoiled.replace(at, c.from.size(), c.to);
    BackupNote note;
    EXPECT_FALSE(ParseNote(spoiled, &note));
  }
}

// The sequence and the lengths are 64-bit, up to their stated limit and no further.
TEST(BackupNote, HoldsNumbersToTheirLimit) {
  BackupNote note = SampleNote();
  note.sequence = kLastSequence;
  note.players_changed = kLastSequence;
  // A file's size is unsigned but is held to the same 18 digits as the signed numbers.
  note.files[0].size = static_cast<std::uint64_t>(kLastSequence);
  BackupNote parsed;
  ASSERT_TRUE(ParseNote(FormatNote(note), &parsed));
  EXPECT_EQ(parsed.sequence, kLastSequence);
  EXPECT_EQ(parsed.players_changed, kLastSequence);
  EXPECT_EQ(parsed.files[0].size, static_cast<std::uint64_t>(kLastSequence));
  // A note as long as a note can be is read; one byte more is not.
  std::string text = FormatNote(SampleNote());
  const std::string padding = "Database folder: ";
  // Fills the folder value, which is free text, with as many x as the note lacks. The count is
  // worked out before the insertion, so the whole text comes to exactly 65536 bytes.
  text.insert(text.find(padding) + padding.size(), kLargestNote - text.size(), 'x');
  ASSERT_EQ(text.size(), kLargestNote);
  EXPECT_TRUE(ParseNote(text, &parsed));
  text.insert(text.find(padding) + padding.size(), 1, 'x');
  EXPECT_FALSE(ParseNote(text, &parsed));
}

TEST(Manifest, ComesBackTheSameAndRefusesWhatIsNoManifest) {
  const std::string hex(64, 'a');
  const std::vector<ManifestLine> lines = {{hex, "qrvplyr.dat"},
                                           {std::string(64, '0'), "qrvplyr.idx"}};
  std::vector<ManifestLine> parsed;
  ASSERT_TRUE(ParseManifest(FormatManifest(lines), &parsed));
  ASSERT_EQ(parsed.size(), 2u);
  EXPECT_EQ(parsed[1].name, "qrvplyr.idx");
  // In turn: one space instead of two, 63 digits, a letter that is no hex digit, an empty name, a
  // name repeated in another case, a CR left over once CR LF is taken as the line end, and a
  // control character.
  for (const std::string& bad :
       {hex + " qrvplyr.dat\n", hex.substr(1) + "  qrvplyr.dat\n", std::string(64, 'g') + "  x\n",
        hex + "  \n", hex + "  a\n" + hex + "  A\n", hex + "  qrvplyr.dat\r\r\n",
        hex + "  qrv\x01plyr.dat\n"}) {
    EXPECT_FALSE(ParseManifest(bad, &parsed)) << bad;
  }
  // As a player's tool may write it: upper-case digits, no last line end. Read as ours.
  ASSERT_TRUE(ParseManifest(std::string(64, 'A') + "  qrvplyr.dat", &parsed));
  EXPECT_EQ(parsed[0].sha256, hex);
  // The line end that the input lacked is written again. The single line also shows that nothing
  // from the earlier parses into this vector is left.
  EXPECT_EQ(FormatManifest(parsed), hex + "  qrvplyr.dat\n");
}

TEST(CommitNote, ComesBackTheSameAndNamesOnlyPlayerFilesAndBackups) {
  CommitNote commit;
  commit.backup = "zt2019fix-backup-20240102-080000";
  commit.kept = "zt2019fix-backup-20240103-100000";
  commit.restored = {{"qrvplyr.dat", std::string(64, '1')}, {"qrvplyr.idx", std::string(64, '2')}};
  // The replaced file is not among the restored ones: the two lists need not name the same files.
  commit.replaced = {{"qrvplyr.jnl", std::string(64, '3')}};
  const std::string text = FormatCommit(commit);
  CommitNote parsed;
  ASSERT_TRUE(ParseCommit(text, &parsed));
  EXPECT_EQ(FormatCommit(parsed), text);
  EXPECT_EQ(parsed.replaced[0].sha256, std::string(64, '3'));
  // One of an earlier release, without hashes and with nothing kept.
  ASSERT_TRUE(
      ParseCommit("zt2019fix restore in progress\r\nBackup: zt2019fix-backup-20240102-080000\r\n"
                  "Replaced files kept in: \r\nFile: qrvplyr.dat\r\nEnd\r\n",
                  &parsed));
  EXPECT_EQ(parsed.kept, "");
  // A missing hash is read as an empty string, so code that compares hashes must first see whether
  // there is one.
  EXPECT_EQ(parsed.restored[0].sha256, "");
  // Unlike the other two parsers, ParseCommit itself holds names to their form. The second row
  // begins with a sound player file name, so a check of the prefix alone would let its path
  // through. The last row drops End, without which a note cut off partway could pass for a whole
  // one.
  for (const auto& [from, to] :
       {std::pair<std::string, std::string>{"File: qrvplyr.dat", "File: VER"},
        {"File: qrvplyr.dat", "File: qrvplyr.dat\\..\\VER"},
        {"Backup: zt2019fix-backup-", "Backup: elsewhere-"},
        {"End\r\n", ""}}) {
    std::string spoiled = text;
    spoiled.replace(spoiled.find(from), from.size(), to);
    EXPECT_FALSE(ParseCommit(spoiled, &parsed)) << to;
  }
}

}  // namespace
}  // namespace qrv
