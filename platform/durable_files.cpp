// The composite file operations, over any file layer.
#include "platform/durable_files.h"

#include "base/windows_path.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace qrv {
namespace {

// The size of one read and write of a copy: large enough that the calls cost nothing next to
// the bytes they move (bench/backup_ratio.sh).
constexpr std::size_t kCopyBufferSize = 1 << 20;

// Reads the open file `source` from its start to its length, giving each piece to `take`,
// which answers kOk to go on.
template <typename Take>
FileResult ReadWhole(FileLayer& files, FileHandle source, std::uint64_t* length, Take take) {
  // The length is taken once, before the first read, and bounds the whole loop. An empty file
  // makes no reads and no calls to `take`, and still answers kOk.
  FileResult result = files.Size(source, length);
  if (result != FileResult::kOk) return result;
  std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[kCopyBufferSize]);
  for (std::uint64_t at = 0; at < *length;) {
    // The minimum is taken in 64 bits, so the cast never sees more than kCopyBufferSize, even
    // where size_t is narrower. A file of 3 MiB + 4321 bytes is read as three pieces of 1048576
    // and a last one of 4321.
    const std::size_t piece =
        static_cast<std::size_t>(std::min<std::uint64_t>(kCopyBufferSize, *length - at));
    result = files.ReadAt(source, at, buffer.get(), piece);
    // `take` sees only bytes that were read successfully, in ascending order of offset, and its
    // own failure ends the read just as a read error does.
    if (result == FileResult::kOk) result = take(at, buffer.get(), piece);
    if (result != FileResult::kOk) return result;
    at += piece;
  }
  return FileResult::kOk;
}

// Syncs and closes the new file `file` at `path`, then makes its folder entry durable.
FileResult FinishNewFile(FileLayer& files, ScopedFile& file, const std::string& path) {
  FileResult result = files.Sync(file.get());
  // The file is closed even when the sync failed, but the sync's failure, being the earlier one,
  // is the one returned.
  const FileResult closed = file.Close();
  if (result == FileResult::kOk) result = closed;
  if (result == FileResult::kOk) result = files.SyncFolderOf(path.c_str());
  return result;
}

// The result of a step that made the new file `path`; on a failure the file is closed and
// removed again (D5). Where the removal fails, the file stands under a name of its own, which
// a crash-safe caller's clean-up finds; the step's failure is what the caller reports.
FileResult KeepOrRemove(FileLayer& files, ScopedFile& file, const std::string& path,
                        FileResult result) {
  if (result == FileResult::kOk) return result;
  // The handle is let go first because Windows can refuse to remove a file that is still open.
  file.Reset();
  BestEffort(files.Remove(path.c_str()));
  return result;
}

}  // namespace

FileResult CopyFileDurably(FileLayer& files, const std::string& from, const std::string& to,
                           FileDigest* digest) {
  ScopedFile source(files);
  // The source is opened before the copy is created, so that a missing or locked source leaves
  // nothing at `to`.
  FileResult result = source.Open(from.c_str(), FileAccess::kReadShared);
  if (result != FileResult::kOk) return result;
  ScopedFile copy(files);
  result = copy.CreateNew(to.c_str());
  // This returns without KeepOrRemove on purpose: on kExists the file at `to` is somebody else's,
  // and the clean-up would delete it.
  if (result != FileResult::kOk) return result;

  Sha256 hash;
  FileDigest copied;
  result = ReadWhole(files, source.get(), &copied.size,
                     [&](std::uint64_t at, const std::uint8_t* bytes, std::size_t size) {
                       hash.Update(bytes, size);
                       // Each piece is written at the offset it was read from, so the writes
                       // follow one another from 0 without a gap, as D1 asks.
                       return files.WriteAt(copy.get(), at, bytes, size);
                     });
  if (result == FileResult::kOk) result = FinishNewFile(files, copy, to);
  // The source is closed before KeepOrRemove so that a failure here also removes the copy.
  if (result == FileResult::kOk) result = source.Close();
  result = KeepOrRemove(files, copy, to, result);
  if (result == FileResult::kOk) {
    // The digest is gathered in a local and handed over only on success; a failed copy leaves the
    // caller's *digest as it was.
    copied.sha256 = hash.Finish();
    if (digest != nullptr) *digest = copied;
  }
  return result;
}

FileResult DigestFile(FileLayer& files, const std::string& path, FileDigest* digest) {
  ScopedFile file(files);
  FileResult result = file.Open(path.c_str(), FileAccess::kReadShared);
  if (result != FileResult::kOk) return result;
  Sha256 hash;
  // The size goes straight into *digest before any byte is read, so after a failure *digest may
  // hold a size without its matching hash.
  result = ReadWhole(files, file.get(), &digest->size,
                     [&](std::uint64_t, const std::uint8_t* bytes, std::size_t size) {
                       hash.Update(bytes, size);
                       return FileResult::kOk;
                     });
  if (result == FileResult::kOk) result = file.Close();
  if (result == FileResult::kOk) digest->sha256 = hash.Finish();
  return result;
}

FileResult CompareFiles(FileLayer& files, const std::string& path, const std::string& other,
                        bool* same, FileDigest* digest) {
  *same = false;
  ScopedFile file(files);
  ScopedFile against(files);
  FileResult result = file.Open(path.c_str(), FileAccess::kReadShared);
  if (result == FileResult::kOk) result = against.Open(other.c_str(), FileAccess::kReadShared);
  std::uint64_t length = 0;
  std::uint64_t other_length = 0;
  if (result == FileResult::kOk) result = files.Size(file.get(), &length);
  if (result == FileResult::kOk) result = files.Size(against.get(), &other_length);
  // Files of different lengths answer kOk with *same false before a byte of either is read.
  if (result != FileResult::kOk || length != other_length) return result;
  std::unique_ptr<std::uint8_t[]> ours(new std::uint8_t[kCopyBufferSize]);
  std::unique_ptr<std::uint8_t[]> theirs(new std::uint8_t[kCopyBufferSize]);
  Sha256 hash;
  for (std::uint64_t at = 0; at < length;) {
    const std::size_t piece =
        static_cast<std::size_t>(std::min<std::uint64_t>(kCopyBufferSize, length - at));
    result = files.ReadAt(file.get(), at, ours.get(), piece);
    if (result == FileResult::kOk) result = files.ReadAt(against.get(), at, theirs.get(), piece);
    if (result != FileResult::kOk) return result;
    // kOk says that the compare reached an answer, not that the files match. *digest is untouched
    // on this path.
    if (std::memcmp(ours.get(), theirs.get(), piece) != 0) return FileResult::kOk;
    // One hash serves for both files, since only pieces found equal reach it.
    hash.Update(ours.get(), piece);
    at += piece;
  }
  *same = true;
  digest->size = length;
  digest->sha256 = hash.Finish();
  return FileResult::kOk;
}

FileResult ReadSmallFile(FileLayer& files, const std::string& path, FileAccess access,
                         std::size_t most, std::string* bytes) {
  ScopedFile file(files);
  FileResult result = file.Open(path.c_str(), access);
  if (result != FileResult::kOk) return result;
  std::uint64_t length = 0;
  result = files.Size(file.get(), &length);
  if (result != FileResult::kOk) return result;
  // The limit is checked before the string grows, so an oversized file costs no memory. A length
  // equal to `most` passes: 6 bytes are read with a limit of 6 and refused with 5.
  if (length > most) return FileResult::kFailed;
  bytes->assign(static_cast<std::size_t>(length), '\0');
  if (length > 0) result = files.ReadAt(file.get(), 0, bytes->data(), bytes->size());
  // A failed close also fails the read, although *bytes is already filled by then.
  return result == FileResult::kOk ? file.Close() : result;
}

FileResult WriteNewFileDurably(FileLayer& files, const std::string& path,
                               const std::string& bytes) {
  ScopedFile file(files);
  FileResult result = file.CreateNew(path.c_str());
  // As in the copy, a file that could not be created is not ours to remove.
  if (result != FileResult::kOk) return result;
  // An empty file needs no write, but is still synced, closed and given its durable folder entry.
  if (!bytes.empty()) result = files.WriteAt(file.get(), 0, bytes.data(), bytes.size());
  if (result == FileResult::kOk) result = FinishNewFile(files, file, path);
  return KeepOrRemove(files, file, path, result);
}

FileResult ReplaceFileDurably(FileLayer& files, const std::string& from, const std::string& to) {
  FileResult result = files.Rename(from.c_str(), to.c_str());
  // A failure from here on is reported after the rename has taken effect; nothing is renamed back.
  if (result == FileResult::kOk) result = files.SyncFolderOf(to.c_str());
  // A move between folders changes two of them, so the source's needs a sync of its own; within
  // one folder the first sync covers both names.
  if (result == FileResult::kOk && PathFolder(from) != PathFolder(to)) {
    result = files.SyncFolderOf(from.c_str());
  }
  return result;
}

FileResult RemoveFileDurably(FileLayer& files, const std::string& path) {
  const FileResult result = files.Remove(path.c_str());
  // A failed removal, kNotFound included, changed no folder entry and is returned without a sync.
  return result == FileResult::kOk ? files.SyncFolderOf(path.c_str()) : result;
}

FileResult MakeFolderDurably(FileLayer& files, const std::string& path) {
  const FileResult result = files.MakeFolder(path.c_str());
  return result == FileResult::kOk ? files.SyncFolderOf(path.c_str()) : result;
}

FileResult ProbeFileUse(FileLayer& files, const std::string& path) {
  ScopedFile file(files);
  // Asking for exclusive use makes any other open handle, even a reader's, show up as kLocked.
  const FileResult result = file.Open(path.c_str(), FileAccess::kReadWriteExclusive);
  // The answer holds only for the moment of the probe, as the file is free for others to open once
  // it is closed here.
  return result == FileResult::kOk ? file.Close() : result;
}

}  // namespace qrv
