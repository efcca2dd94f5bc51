// Texts broken into lines for a console window of 80 columns, by one rule for every line a
// player reads: breaks fall between words; a name that holds blanks (a path through
// "Quorvath 11") is kept whole by writing its blanks as kUnbreakableBlank, and a word wider
// than a line breaks only after a \ or /, its rest continued on lines indented two more.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qrv {

// The widest line a player's screen or a command writes: an 80-column console with the
// cursor after it.
inline constexpr std::size_t kLineWidth = 79;

// A blank that no break may fall on. It is never part of a Windows file name (the control
// characters are not), and the wrapping functions write it as a plain blank.
inline constexpr char kUnbreakableBlank = '\x1f';

// `text` with every blank made unbreakable: a path or a folder's name, kept whole.
std::string Unbreakable(std::string text);

// `text`, one paragraph, broken at blanks into lines of at most `width` columns, each ended by
// a line end: the first led by `indent` blanks, the rest by `indent` + `hang`. A run of blanks
// between two words that stay on one line is kept as it stands. A word wider than its line
// breaks after the last \ or / that fits (at the line's end where none does), and its rest
// goes on lines led by two blanks more than the paragraph's continuation. Unbreakable blanks
// come out as blanks.
std::string WrapParagraph(std::string_view text, std::size_t indent, std::size_t hang = 0,
                          std::size_t width = kLineWidth);

// Every line of `text` (its last may have no line end, as a question waiting for its answer)
// that is wider than `width` or holds an unbreakable blank, wrapped by WrapParagraph: led by
// the blanks that lead it, continued two further in. A line that fits stays as it is.
std::string WrapLines(std::string_view text, std::size_t width = kLineWidth);

}  // namespace qrv
