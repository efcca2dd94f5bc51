// The one wrapping rule of the players' lines.
#include "base/wrapped_text.h"

#include <algorithm>

namespace qrv {
namespace {

constexpr std::size_t kPathContinuation = 2;

std::string Plain(std::string text) {
  std::replace(text.begin(), text.end(), kUnbreakableBlank, ' ');
  return text;
}

}  // namespace

std::string Unbreakable(std::string text) {
  std::replace(text.begin(), text.end(), ' ', kUnbreakableBlank);
  return text;
}

std::string WrapParagraph(std::string_view text, std::size_t indent, std::size_t hang,
                          std::size_t width) {
  const std::size_t continued = indent + hang;              // a continued paragraph's lines
  const std::size_t piece = continued + kPathContinuation;  // a continued word's
  std::string lines;
  std::string line;  // the line being filled, without its indent
  std::size_t line_indent = indent;
  auto flush = [&](std::size_t next_indent) {
    if (!line.empty()) lines += std::string(line_indent, ' ') + Plain(line) + "\n";
    line.clear();
    line_indent = next_indent;
  };
  // Where a piece of `word` that fits in `room` columns ends: after its last \ or / there.
  auto cut_in = [](const std::string& word, std::size_t room) {
    if (room == 0) return std::string::npos;
    const std::size_t separator = word.find_last_of("\\/", room - 1);
    return separator == std::string::npos || separator == 0 ? std::string::npos : separator + 1;
  };
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t word_start = text.find_first_not_of(' ', start);
    if (word_start == std::string_view::npos) break;
    const std::string blanks(text.substr(start, word_start - start));
    std::size_t end = text.find(' ', word_start);
    if (end == std::string_view::npos) end = text.size();
    std::string word(text.substr(word_start, end - word_start));
    start = end;
    if (!line.empty()) {
      const std::size_t used = line_indent + line.size() + blanks.size();
      if (used + word.size() <= width) {
        line += blanks + word;
        continue;
      }
      // A word wider than any line starts on this one where a piece of it fits.
      const std::size_t cut = continued + word.size() > width && used < width
                                  ? cut_in(word, width - used)
                                  : std::string::npos;
      if (cut == std::string::npos) {
        flush(continued);
      } else {
        line += blanks + word.substr(0, cut);
        word.erase(0, cut);
        flush(piece);
      }
    }
    // The word starts a line, broken as often as it takes.
    while (line_indent + word.size() > width) {
      const std::size_t room = width > line_indent ? width - line_indent : 1;
      const std::size_t found = cut_in(word, room);
      const std::size_t cut = found == std::string::npos ? room : found;
      line = word.substr(0, cut);
      word.erase(0, cut);
      flush(piece);
    }
    line = word;
  }
  flush(continued);
  return lines;
}

std::string WrapLines(std::string_view text, std::size_t width) {
  std::string wrapped;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const bool ended = end != std::string_view::npos;
    if (!ended) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = ended ? end + 1 : end;
    const bool fits = line.size() <= width && line.find(kUnbreakableBlank) == std::string::npos;
    if (fits) {
      wrapped += line;
      if (ended) wrapped += '\n';
      continue;
    }
    const std::size_t lead = std::min(line.find_first_not_of(' '), line.size());
    std::string lines = WrapParagraph(line.substr(lead), lead, kPathContinuation, width);
    if (!ended) {
      // A question: it waits on its last line, after the blanks it ended with.
      if (!lines.empty()) lines.pop_back();
      const std::size_t last = line.find_last_not_of(' ');
      lines += std::string(line.substr(last == std::string_view::npos ? 0 : last + 1));
    }
    wrapped += lines;
  }
  return wrapped;
}

}  // namespace qrv
