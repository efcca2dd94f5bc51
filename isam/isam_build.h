// Building and checking keyed files: creating an empty one, bulk loading records into it, and
// verifying one whole. For the tools, tests and benchmarks; the utility only opens, walks and
// rewrites (isam_file.h), and does not link this.
//
// Bulk loading writes a complete new pair beside the old one, syncs it and renames it over
// the old pair, index first, then syncs the folder; a create syncs its new pair and the folder
// too (the durability order of isam_journal.h, rules 6 and 7). A crash between the two renames
// leaves a data file and an index with different pair stamps, which every open refuses
// (kIsamNotAPair), never a silently mixed file; BASE.dat.new is then still there to be renamed
// by hand.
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
// order into BASE.dat.new and BASE.idx.new, synced, and renamed over the old pair. Holds the
// file exclusively throughout.
IsamError LoadIsamRecords(FileLayer& files, const std::string& base, const RecordLayout& layout,
                          const std::uint8_t* records, std::size_t size);

// Opens BASE read-only and reads every record in key order, so that every check is made.
// kIsamOk when sound; *record_count gets the count (may be null).
IsamError VerifyIsamFile(FileLayer& files, const std::string& base, const RecordLayout& layout,
                         std::uint32_t* record_count);

}  // namespace qrv
