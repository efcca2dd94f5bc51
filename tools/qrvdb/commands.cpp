// What every qrvdb command shares: how it shows a path, and its one error line.
#include "tools/qrvdb/commands.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "base/wrapped_text.h"
#include "isam/isam_format.h"
#include "platform/console.h"
#include "platform/file_layer.h"
#include "platform/platform_path.h"

namespace qrv {

std::string Shown(const std::string& path) {
  return Unbreakable(PlatformPath(path));
}

void Print(std::FILE* stream, const std::string& text) {
  Installed<Console>::Current().Write(stream, WrapLines(text));
}

void PrintUnwrapped(std::FILE* stream, const std::string& text) {
  Installed<Console>::Current().Write(stream, text);
}

void PrintF(std::FILE* stream, const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  std::va_list again;
  // The measuring call below uses up `arguments`, and a va_list may not be read a second time, so
  // the pass that writes the text needs this copy, taken before.
  va_copy(again, arguments);
  const int size = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  // An empty text (0) and a failed conversion (negative) both print nothing; `again` is still
  // ended below.
  if (size > 0) {
    // One char more than the text, for the null that vsnprintf adds; the resize cuts it off again.
    // "%d files" with 12 measures 8, is written into 9 and printed as 8.
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<std::size_t>(size));
    Print(stream, text);
  }
  va_end(again);
}

int Fail(const std::string& path, const std::string& text) {
  Print(stderr, "qrvdb: " + Shown(path) + ": " + text + "\n");
  return kExitFailed;
}

bool RefusedForJournal(FileLayer& files, const std::string& base) {
  const std::string journal = isam_format::JournalPath(base);
  std::uint64_t size = 0;
  const FileResult probed = files.Probe(journal.c_str(), &size);
  // The one answer that lets a command read on. A journal that is there refuses whatever its size,
  // which is not looked at, and so does a probe that fails in some other way.
  if (probed == FileResult::kNotFound) return false;
  if (probed != FileResult::kOk) {
    // Whether a journal stands is not known: reading could roll one back.
    Fail(journal, std::string("cannot be checked (") + FileResultName(probed) + ")");
    return true;
  }
  Fail(journal,
       "a rewrite of this player file was cut short: qrvdb reads nothing until it is rolled "
       "back, which the next correction by zt2019fix does first");
  return true;
}

int Fail(const char* command, const std::string& path, const std::string& text) {
  Print(stderr, std::string("qrvdb: ") + command + ": " + Shown(path) + ": " + text + "\n");
  return kExitFailed;
}

}  // namespace qrv
