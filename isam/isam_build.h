// Building and checking keyed files: creating an empty one, bulk loading records into it, and
// verifying one whole. For the tools, tests and benchmarks; the utility only opens, walks and
// rewrites (isam_file.h), and does not link this.
//
// A bulk load replaces the pair whole. It writes the complete new pair beside the old one as
// BASE-new.idx and BASE-new.dat (isam_format.h: outside BASE.*, so that nothing that takes
// every BASE.* for the file takes a half-made pair for part of it), syncs both and their
// folder entries, closes the old pair, renames the new index over the old one, then the new
// data file over the old one, and syncs the folder (the durability order of isam_journal.h,
// rules 6 to 8). A create syncs its new pair and the folder too (rules 6 and 7).
//
// Crash safety. The new pair carries a stamp of its own (NewStamp), so the stamps in BASE's
// headers tell which of the two pairs each of its files belongs to. A kill, a power loss or a
// failed call at any point of a load leaves one of:
//   - the old pair whole, maybe with files of the new one (partly written, or complete): the
//     next load finds BASE whole at its open and removes them, as they never took its place;
//   - one file of the new pair in place beside the other old file (the index after the first
//     rename; the data file too, where a power loss kept only the second of two renames not
//     yet synced), and the new pair's other file still under its new name: every open refuses
//     BASE then (kIsamNotAPair, never a silently mixed file), and the next load, whose open
//     meets that refusal, renames into place the file whose stamp is the placed file's, and
//     opens again (FinishLoad). That file is complete and found: rules 6 and 8 held before
//     the first rename;
//   - the new pair whole, which holds every record of the old one.
// A load whose rename fails looks at once at what stands, as the next load would, since a
// rename that fails may have been made all the same (file_layer.h): it completes the new pair
// where one of its files is in place, and else removes the new pair from beside the old one,
// which is whole; where the disk lets it do neither, the next load does. So once the next load
// has run (one of no records will do), BASE is the old pair or the new one, byte for byte,
// with nothing of a load beside it, and no record is lost. A load returns kIsamOk only when
// the new pair stands, durably.
//
// The open does not finish a load: only the tools and tests load, so the next load is theirs
// too, while the open is what the utility and the game's own library (which knows nothing of a
// load's files) use; and a verify reports a load cut short (kIsamNotAPair) instead of hiding it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "isam/isam_error.h"
#include "isam/isam_format.h"
#include "platform/file_layer.h"

namespace qrv {

// Creates BASE.dat and BASE.idx of a new empty keyed file. kIsamExists when either exists
// (both are left alone). Nothing is left behind on failure.
IsamError CreateIsamFile(FileLayer& files, const std::string& base, const RecordLayout& layout);

// Adds `size` bytes of whole records to the keyed file BASE, all or nothing: kIsamPartialRecord
// when `size` is not a multiple of the record length, kIsamDuplicateKey when a key occurs twice
// in the input or is in the file already; then nothing is changed. The file is rewritten in key
// order into a new pair that replaces the old one as above; a load that a crash or a failed
// call cut short is finished first. Holds the file exclusively throughout, but for the renames,
// which follow its close at once (Windows refuses to rename a file that is open).
IsamError LoadIsamRecords(FileLayer& files, const std::string& base, const RecordLayout& layout,
                          const std::uint8_t* records, std::size_t size);

// Opens BASE read-only and reads every record in key order, so that every check is made.
// kIsamOk when sound; *record_count gets the count (may be null).
IsamError VerifyIsamFile(FileLayer& files, const std::string& base, const RecordLayout& layout,
                         std::uint32_t* record_count);

}  // namespace qrv
