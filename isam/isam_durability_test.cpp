// The engine's durability order, the numbered rules of isam_journal.h, checked over the calls
// that real engine operations make to a recording file layer. No crash test can see a missing
// or misplaced sync (a killed process's unsynced writes survive in the page cache), so each
// rule is one predicate over the trace that must hold at every call, not one expected list of
// calls: harmless reorderings pass, a sync dropped, moved past the write it must precede, or
// whose failure is ignored, fails. Each operation is also run with each of its calls failing
// in turn.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "isam/isam_build.h"
#include "isam/isam_file.h"
#include "isam/testing/isam_fixtures.h"
#include "platform/testing/faulty_file_layer.h"
#include "platform/testing/recording_file_layer.h"

namespace qrv {
namespace {

using isam_format::DecodeJournalEntry;
using isam_format::JournalEntryHeader;
using isam_format::JournalEntryLength;
using isam_format::kHeaderLength;
using isam_format::RecordStride;
using testing::kSampleLayout;
using Bytes = std::vector<std::uint8_t>;
using Call = RecordingFileLayer::Call;
using Op = RecordingFileLayer::Op;
using Trace = std::vector<Call>;

// The three files of one keyed file, as the engine names them.
struct Names {
  explicit Names(const std::string& base)
      : data(isam_format::DataPath(base)),
        index(isam_format::IndexPath(base)),
        journal(isam_format::JournalPath(base)) {}
  std::string data, index, journal;
};

bool Ok(const Call& call) {
  return call.result == FileResult::kOk;
}
bool Is(const Call& call, Op op, const std::string& path) {
  return call.op == op && call.path == path;
}
std::filesystem::path FolderOf(const std::string& path) {
  return std::filesystem::path(path).parent_path();
}

// What a predicate reports: `rule` is broken at call `at` (trace.size(): at the end), shown
// with the calls before it.
std::string Breach(const Trace& trace, std::size_t at, const std::string& rule) {
  std::string text = rule + "\n";
  for (std::size_t i = at > 12 ? at - 12 : 0; i < at && i < trace.size(); ++i) {
    text += "    " + std::to_string(i) + " " + Describe(trace[i]) + "\n";
  }
  return text + (at < trace.size() ? " -> " + std::to_string(at) + " " + Describe(trace[at])
                                   : std::string(" -> the end of the operation"));
}

// ---- the journal's entries as the trace wrote them (rules 1 and 2) ----

struct Entry {
  std::uint32_t slot;
  bool synced;  // a successful sync of the journal followed its write
};
using JournalEntries = std::map<std::uint64_t, Entry>;  // by offset

// Applies a call on the journal to `entries`: a write drops the entries it overlaps and, when
// it succeeds, adds the complete entries it holds; a successful sync syncs them all; a
// truncate (even a failed one) drops those past the new length; making it anew or removing
// it drops all.
void Apply(const Call& call, JournalEntries* entries) {
  const std::size_t length = JournalEntryLength(kSampleLayout);
  switch (call.op) {
    case Op::kWriteAt:
      for (auto it = entries->begin(); it != entries->end();) {
        const bool overlaps =
            it->first < call.offset + call.size && call.offset < it->first + length;
        it = overlaps ? entries->erase(it) : std::next(it);
      }
      if (Ok(call) && call.offset % length == 0) {
        for (std::size_t at = 0; at + length <= call.bytes.size(); at += length) {
          const JournalEntryHeader header = DecodeJournalEntry(&call.bytes[at], kSampleLayout);
          if (header.complete) (*entries)[call.offset + at] = Entry{header.slot, false};
        }
      }
      break;
    case Op::kSync:
      if (Ok(call)) {
        for (auto& [offset, entry] : *entries) entry.synced = true;
      }
      break;
    case Op::kTruncate:
      for (auto it = entries->begin(); it != entries->end();) {
        it = it->first + length > call.offset ? entries->erase(it) : std::next(it);
      }
      break;
    case Op::kCreateOrTruncate:
    case Op::kRemove:
      entries->clear();
      break;
    default:
      break;
  }
}

// Rule 1, for the in-place writes from call `from` on (the calls before it are the open's,
// whose rollback writes images the journal holds from an earlier open): when the data file is
// written, the journal holds a complete, synced entry for the slot written.
std::string JournalBeforeRecord(const Trace& trace, const Names& names, std::size_t from) {
  JournalEntries entries;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    const Call& call = trace[i];
    if (call.path == names.journal) Apply(call, &entries);
    if (i < from || !Is(call, Op::kWriteAt, names.data)) continue;
    if (call.offset < kHeaderLength) {
      return Breach(trace, i, "rule 1: the header is written in place, which no entry covers");
    }
    const auto slot =
        static_cast<std::uint32_t>((call.offset - kHeaderLength) / RecordStride(kSampleLayout));
    bool covered = false;
    for (const auto& [offset, entry] : entries) covered |= entry.slot == slot && entry.synced;
    if (!covered) {
      return Breach(trace, i,
                    "rule 1: slot " + std::to_string(slot) +
                        " is written in place without a complete, synced journal entry");
    }
  }
  return "";
}

// Rule 2: when the journal is written at an offset, every complete entry before it is synced.
std::string OneEntryAtATime(const Trace& trace, const Names& names) {
  JournalEntries entries;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    const Call& call = trace[i];
    if (call.path != names.journal) continue;
    if (call.op == Op::kWriteAt) {
      for (const auto& [offset, entry] : entries) {
        if (offset < call.offset && !entry.synced) {
          return Breach(trace, i,
                        "rule 2: the entry at " + std::to_string(offset) +
                            " is not synced before the next one is written");
        }
      }
    }
    Apply(call, &entries);
  }
  return "";
}

// Rule 3: when the journal is cut, made anew or removed, no write of the data file is left
// that a successful sync of it has not followed.
std::string DataBeforeEmptying(const Trace& trace, const Names& names) {
  bool unsynced = false;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    const Call& call = trace[i];
    if (Is(call, Op::kWriteAt, names.data)) unsynced = true;
    if (Is(call, Op::kSync, names.data) && Ok(call)) unsynced = false;
    if (unsynced &&
        (Is(call, Op::kTruncate, names.journal) || Is(call, Op::kCreateOrTruncate, names.journal) ||
         Is(call, Op::kRemove, names.journal))) {
      return Breach(trace, i, "rule 3: the journal is emptied before the data file is synced");
    }
  }
  return "";
}

// Rule 4: a successful cut of the journal, after the data file was written while the journal
// was open, is followed by a sync of the journal before its handle is closed. (A sync that
// fails counts: the close or the open then reports an I/O error.)
std::string EmptyingSynced(const Trace& trace, const Names& names) {
  bool open = false, written = false, emptied = false;
  std::size_t cut = 0;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    const Call& call = trace[i];
    if (call.path == names.data) {
      written |= open && call.op == Op::kWriteAt;
      continue;
    }
    if (call.path != names.journal) continue;
    switch (call.op) {
      case Op::kOpen:
      case Op::kCreateOrTruncate:
        open = Ok(call), written = false, emptied = false;
        break;
      case Op::kTruncate:
        if (Ok(call) && written) emptied = true, cut = i;
        break;
      case Op::kSync:
        emptied = false;
        break;
      case Op::kClose:
        if (emptied) {
          return Breach(trace, i,
                        "rule 4: the journal emptied at call " + std::to_string(cut) +
                            " is closed without a sync");
        }
        open = false;
        break;
      default:
        break;
    }
  }
  return "";
}

// Rule 5: between a creation of the journal and the next write of the data file, a successful
// SyncFolderOf of the journal's folder.
std::string JournalFound(const Trace& trace, const Names& names) {
  bool unsynced = false;
  std::size_t created = 0;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    const Call& call = trace[i];
    if (Is(call, Op::kCreateOrTruncate, names.journal) && Ok(call)) unsynced = true, created = i;
    if (call.op == Op::kSyncFolderOf && Ok(call) && FolderOf(call.path) == FolderOf(names.journal))
      unsynced = false;
    if (unsynced && Is(call, Op::kWriteAt, names.data)) {
      return Breach(trace, i,
                    "rule 5: a record is written before the folder entry of the journal made at "
                    "call " +
                        std::to_string(created) + " is synced");
    }
  }
  return "";
}

// Rule 6, over the trace of one operation of isam_build: every file the trace created and
// has not removed has no write that a successful sync of it has not followed, at the first
// Rename, and at the end when the operation succeeded. A rename carries its file's state.
std::string PairsSynced(const Trace& trace, bool succeeded) {
  std::map<std::string, bool> unsynced;  // by path, the files created by the trace
  auto breach = [&](std::size_t at, const char* when) -> std::string {
    for (const auto& [path, pending] : unsynced) {
      if (pending) return Breach(trace, at, "rule 6: " + path + " is not synced " + when);
    }
    return "";
  };
  bool renamed = false;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    const Call& call = trace[i];
    if ((call.op == Op::kCreateNew || call.op == Op::kCreateOrTruncate) && Ok(call)) {
      unsynced[call.path] = false;
    }
    const auto file = unsynced.find(call.path);
    if (file != unsynced.end() && call.op == Op::kWriteAt) file->second = true;
    if (file != unsynced.end() && call.op == Op::kSync && Ok(call)) file->second = false;
    if (file != unsynced.end() && call.op == Op::kRemove) unsynced.erase(file);
    if (call.op == Op::kRename) {
      if (!renamed) {
        renamed = true;
        if (std::string text = breach(i, "before the pair is renamed into place"); !text.empty()) {
          return text;
        }
      }
      if (file != unsynced.end() && Ok(call)) {
        const bool pending = file->second;
        unsynced.erase(file);
        unsynced[call.to] = pending;
      }
    }
  }
  return succeeded ? breach(trace.size(), "before the operation returns") : "";
}

// Rule 7, over the trace of one operation of isam_build that succeeded: every file the trace
// created or renamed into place, and left there, has a successful SyncFolderOf of its folder
// after it was put there.
std::string PairsFound(const Trace& trace) {
  std::map<std::string, std::size_t> placed;  // by path, the call that put it there
  for (std::size_t i = 0; i < trace.size(); ++i) {
    const Call& call = trace[i];
    if ((call.op == Op::kCreateNew || call.op == Op::kCreateOrTruncate) && Ok(call)) {
      placed[call.path] = i;
    }
    if (call.op == Op::kRename && Ok(call)) placed.erase(call.path), placed[call.to] = i;
    if (call.op == Op::kRemove) placed.erase(call.path);
    if (call.op == Op::kSyncFolderOf && Ok(call)) {
      std::erase_if(placed,
                    [&](const auto& p) { return FolderOf(p.first) == FolderOf(call.path); });
    }
  }
  if (placed.empty()) return "";
  return Breach(trace, placed.begin()->second,
                "rule 7: the folder entry of " + placed.begin()->first +
                    " is not synced before the operation returns");
}

// Rule 8, over the trace of one operation of isam_build: at its first Rename, every file the
// trace created and has not removed has had its folder entry synced since it was made.
std::string LoadPairFoundFirst(const Trace& trace) {
  std::map<std::string, std::size_t> unfound;  // by path, the call that made it
  for (std::size_t i = 0; i < trace.size(); ++i) {
    const Call& call = trace[i];
    if ((call.op == Op::kCreateNew || call.op == Op::kCreateOrTruncate) && Ok(call)) {
      unfound[call.path] = i;
    }
    if (call.op == Op::kRemove) unfound.erase(call.path);
    if (call.op == Op::kSyncFolderOf && Ok(call)) {
      std::erase_if(unfound,
                    [&](const auto& p) { return FolderOf(p.first) == FolderOf(call.path); });
    }
    if (call.op == Op::kRename) {
      if (unfound.empty()) return "";
      return Breach(trace, i,
                    "rule 8: the folder entry of " + unfound.begin()->first + ", made at call " +
                        std::to_string(unfound.begin()->second) +
                        ", is not synced before the first rename");
    }
  }
  return "";
}

void ExpectNoBreach(const std::string& breach, const std::string& what) {
  EXPECT_TRUE(breach.empty()) << what << ": " << breach;
}

// Rules 1 to 5 over the trace of an open and what followed it; `from`: the first call after
// the open returned.
void ExpectOpenOrder(const Trace& trace, const Names& names, std::size_t from,
                     const std::string& what) {
  ExpectNoBreach(JournalBeforeRecord(trace, names, from), what);
  ExpectNoBreach(OneEntryAtATime(trace, names), what);
  ExpectNoBreach(DataBeforeEmptying(trace, names), what);
  ExpectNoBreach(EmptyingSynced(trace, names), what);
  ExpectNoBreach(JournalFound(trace, names), what);
}

// Rules 6 to 8 over one operation of isam_build, and 2 to 5 for the open inside a load (which
// rewrites no record in place: every write of its data file is a rollback's).
void ExpectBuildOrder(const Trace& trace, const Names& names, bool succeeded,
                      const std::string& what) {
  ExpectOpenOrder(trace, names, trace.size(), what);
  ExpectNoBreach(PairsSynced(trace, succeeded), what);
  ExpectNoBreach(LoadPairFoundFirst(trace), what);
  if (succeeded) {
    ExpectNoBreach(PairsFound(trace), what);
  }
}

long Count(const Trace& trace, const std::function<bool(const Call&)>& which) {
  long n = 0;
  for (const Call& call : trace) n += which(call);
  return n;
}

// ---- the operations ----

// Opens BASE exclusively through `files`, rewrites every record to its middle image, then to
// its new image (the same record twice in one open), then to the new image again (a rewrite
// that writes nothing), and closes. *opened: the calls the open made (its rollback's too).
IsamError RewriteTwice(RecordingFileLayer& files, const std::string& base, std::size_t* opened) {
  std::unique_ptr<IsamFile> file;
  IsamError error = IsamFile::Open(files, base, kSampleLayout, IsamAccess::kExclusive, &file);
  *opened = files.calls().size();
  if (error != kIsamOk) return error;
  Bytes record(kSampleLayout.record_length);
  for (error = file->First(record.data()); error == kIsamOk; error = file->Next(record.data())) {
    const auto key = static_cast<std::int16_t>(RecordKey(kSampleLayout, record.data()));
    for (const Bytes& image :
         {testing::MiddleImage(key), testing::NewImage(key), testing::NewImage(key)}) {
      if ((error = file->RewriteCurrent(image.data())) != kIsamOk) break;
    }
    if (error != kIsamOk) break;
  }
  const IsamError closed = file->Close();
  return error == kIsamNoMoreRecords ? closed : error;
}

// Opens BASE through `files` in the mode given, walks it and closes it.
IsamError OpenWalkClose(FileLayer& files, const std::string& base, bool read_only) {
  std::unique_ptr<IsamFile> file;
  IsamError error =
      IsamFile::Open(files, base, kSampleLayout,
                     read_only ? IsamAccess::kReadOnly : IsamAccess::kExclusive, &file);
  if (error != kIsamOk) return error;
  Bytes record(kSampleLayout.record_length);
  for (error = file->First(record.data()); error == kIsamOk; error = file->Next(record.data())) {
  }
  const IsamError closed = file->Close();
  return error == kIsamNoMoreRecords ? closed : error;
}

class IsamDurabilityTest : public ::testing::Test {
 protected:
  FileLayer& files_ = PlatformFileLayer();
  testing::TempFolder folder_;
  std::string base_ = folder_.File("qrvplyr");
  Names names_{base_};

  void MakeFile(int count) {
    ASSERT_EQ(CreateIsamFile(files_, base_, kSampleLayout), kIsamOk);
    const Bytes records = testing::Concatenated(testing::SampleKeys(count), false);
    ASSERT_EQ(LoadIsamRecords(files_, base_, kSampleLayout, records.data(), records.size()),
              kIsamOk);
  }

  bool AllImages(const std::function<Bytes(std::int16_t)>& image) {
    std::unique_ptr<IsamFile> file;
    if (IsamFile::Open(files_, base_, kSampleLayout, IsamAccess::kReadOnly, &file) != kIsamOk)
      return false;
    Bytes record(kSampleLayout.record_length);
    IsamError e;
    for (e = file->First(record.data()); e == kIsamOk; e = file->Next(record.data())) {
      if (record != image(static_cast<std::int16_t>(RecordKey(kSampleLayout, record.data())))) {
        return false;
      }
    }
    return e == kIsamNoMoreRecords;
  }
};

// 200 records, each rewritten twice and once more to the same bytes: the journal's first room
// of 128 entries is used up and grown, and the close syncs, empties and removes it.
TEST_F(IsamDurabilityTest, RewritesAndTheirCloseKeepTheOrder) {
  MakeFile(200);
  RecordingFileLayer recording(files_);
  std::size_t opened = 0;
  ASSERT_EQ(RewriteTwice(recording, base_, &opened), kIsamOk);
  const Trace& trace = recording.calls();
  ExpectOpenOrder(trace, names_, opened, "rewrites");

  // The rules were put to the test: two in-place writes of each record, an entry each, room
  // for 128 entries written twice (at entries 0 and 128); the journal made, its folder entry
  // synced, and the journal emptied and removed, once each.
  const std::size_t entry = JournalEntryLength(kSampleLayout);
  EXPECT_EQ(Count(trace, [&](const Call& c) { return Is(c, Op::kWriteAt, names_.data); }), 400);
  EXPECT_EQ(Count(trace, [&](const Call& c) { return Is(c, Op::kWriteAt, names_.journal); }), 200);
  EXPECT_EQ(Count(trace,
                  [&](const Call& c) {
                    return Is(c, Op::kWriteAt, names_.journal) && c.size == 128 * entry;
                  }),
            2);
  const struct {
    Op op;
    const char* what;
  } once[] = {{Op::kCreateOrTruncate, "made"},
              {Op::kSyncFolderOf, "folder synced"},
              {Op::kTruncate, "emptied"},
              {Op::kRemove, "removed"}};
  for (const auto& o : once) {
    EXPECT_EQ(Count(trace, [&](const Call& c) { return Is(c, o.op, names_.journal); }), 1)
        << o.what;
  }
  EXPECT_TRUE(AllImages(testing::NewImage));
  EXPECT_FALSE(std::filesystem::exists(names_.journal));
}

// The next open after an interrupted one (its close could not sync the data file, so the
// journal stayed) rolls back: exclusive, read-only (which takes the file exclusively for the
// rollback), and exclusive with rewrites after the rollback, into the journal it emptied.
TEST_F(IsamDurabilityTest, TheRollbackAtTheNextOpenKeepsTheOrder) {
  MakeFile(20);
  ASSERT_TRUE(testing::LeaveInterruptedRewrites(files_, base_));
  const testing::SavedFiles interrupted = testing::SaveFiles(base_);
  ASSERT_EQ(interrupted.journal.size(), 128 * JournalEntryLength(kSampleLayout));

  for (const bool read_only : {false, true}) {
    const std::string what = read_only ? "read-only open" : "exclusive open";
    testing::RestoreFiles(base_, interrupted);
    RecordingFileLayer recording(files_);
    ASSERT_EQ(OpenWalkClose(recording, base_, read_only), kIsamOk) << what;
    const Trace& trace = recording.calls();
    ExpectOpenOrder(trace, names_, trace.size(), what);
    // Each of the 20 records was written back, before the journal was cut.
    EXPECT_EQ(Count(trace, [&](const Call& c) { return Is(c, Op::kWriteAt, names_.data); }), 20)
        << what;
    EXPECT_EQ(Count(trace, [&](const Call& c) { return Is(c, Op::kTruncate, names_.journal); }), 1)
        << what;
    EXPECT_TRUE(AllImages(testing::OldImage)) << what;
    EXPECT_FALSE(std::filesystem::exists(names_.journal)) << what;
  }

  testing::RestoreFiles(base_, interrupted);
  RecordingFileLayer recording(files_);
  std::size_t opened = 0;
  ASSERT_EQ(RewriteTwice(recording, base_, &opened), kIsamOk);
  const Trace& trace = recording.calls();
  ExpectOpenOrder(trace, names_, opened, "rewrites after a rollback");
  EXPECT_EQ(Count(trace, [&](const Call& c) { return Is(c, Op::kWriteAt, names_.data); }), 20 + 40);
  EXPECT_TRUE(AllImages(testing::NewImage));
}

// isam_build's create, and loads that replace the pair: into the empty file, and into a file
// with records whose open rolls back a journal first.
TEST_F(IsamDurabilityTest, CreateAndLoadKeepTheOrder) {
  RecordingFileLayer recording(files_);
  ASSERT_EQ(CreateIsamFile(recording, base_, kSampleLayout), kIsamOk);
  Trace trace = recording.Take();
  ExpectBuildOrder(trace, names_, true, "create");
  EXPECT_EQ(Count(trace, [](const Call& c) { return c.op == Op::kCreateNew; }), 2);

  const Bytes first = testing::Concatenated(testing::SampleKeys(20), false);
  ASSERT_EQ(LoadIsamRecords(recording, base_, kSampleLayout, first.data(), first.size()), kIsamOk);
  trace = recording.Take();
  ExpectBuildOrder(trace, names_, true, "load into an empty file");
  EXPECT_EQ(Count(trace, [](const Call& c) { return c.op == Op::kRename; }), 2);

  ASSERT_TRUE(testing::LeaveInterruptedRewrites(files_, base_));
  const Bytes more = testing::Concatenated({2001, 2002}, false);
  ASSERT_EQ(LoadIsamRecords(recording, base_, kSampleLayout, more.data(), more.size()), kIsamOk);
  trace = recording.Take();
  ExpectBuildOrder(trace, names_, true, "load after an interrupted open");
  EXPECT_EQ(Count(trace, [](const Call& c) { return c.op == Op::kRename; }), 2);
  EXPECT_GE(Count(trace, [&](const Call& c) { return Is(c, Op::kWriteAt, names_.data); }), 20);
  EXPECT_TRUE(AllImages(testing::OldImage));
}

// Runs `run` through a recording layer over one that fails each call in turn, on the files
// `reset` lays down, until a run meets no fault, and checks the rules over each run's trace (of an
// open and what followed it, or of an operation of isam_build). The number of failure positions.
long SweepFailures(const std::function<void()>& reset,
                   const std::function<IsamError(RecordingFileLayer&, std::size_t*)>& run,
                   const Names& names, bool build, const std::string& what) {
  long failures = 0;
  for (long n = 1;; ++n) {
    reset();
    FaultyFileLayer faulty(PlatformFileLayer(), n);
    RecordingFileLayer recording(faulty);
    std::size_t opened = 0;
    const IsamError error = run(recording, &opened);
    const std::string at = what + ", failing call " + std::to_string(n);
    if (build) {
      ExpectBuildOrder(recording.calls(), names, error == kIsamOk, at);
    } else {
      ExpectOpenOrder(recording.calls(), names, opened, at);
    }
    if (!faulty.faulted()) {
      std::printf("%s: %ld failure positions\n", what.c_str(), failures);
      return failures;
    }
    ++failures;
  }
}

// A sync that fails counts for nothing: after each failing call in turn, of rewrites and their
// close, the rules still hold.
TEST_F(IsamDurabilityTest, EveryFileLayerFailureOfRewritesKeepsTheOrder) {
  MakeFile(4);
  const testing::SavedFiles sound = testing::SaveFiles(base_);
  const long failures = SweepFailures([&] { testing::RestoreFiles(base_, sound); },
                                      [&](RecordingFileLayer& files, std::size_t* opened) {
                                        return RewriteTwice(files, base_, opened);
                                      },
                                      names_, false, "rewrites");
  EXPECT_GT(failures, 30);
}

// The same for the next open after an interrupted one, in either mode, and for a load whose
// open rolls back first.
TEST_F(IsamDurabilityTest, EveryFileLayerFailureOfARollbackOrALoadKeepsTheOrder) {
  MakeFile(4);
  ASSERT_TRUE(testing::LeaveInterruptedRewrites(files_, base_));
  const testing::SavedFiles interrupted = testing::SaveFiles(base_);
  const Bytes more = testing::Concatenated({2001, 2002}, false);
  const auto reset = [&] { testing::RestoreFiles(base_, interrupted); };
  EXPECT_GT(SweepFailures(
                reset,
                [&](RecordingFileLayer& files, std::size_t* opened) {
                  return RewriteTwice(files, base_, opened);
                },
                names_, false, "rollback and rewrites"),
            30);
  EXPECT_GT(SweepFailures(
                reset,
                [&](RecordingFileLayer& files, std::size_t* opened) {
                  const IsamError error = OpenWalkClose(files, base_, true);
                  *opened = files.calls().size();  // every write of the data file: the rollback's
                  return error;
                },
                names_, false, "read-only rollback"),
            20);
  EXPECT_GT(SweepFailures(
                reset,
                [&](RecordingFileLayer& files, std::size_t*) {
                  return LoadIsamRecords(files, base_, kSampleLayout, more.data(), more.size());
                },
                names_, true, "load"),
            30);
}

}  // namespace
}  // namespace qrv
