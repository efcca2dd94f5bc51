// The wrapping rule on narrow lines, where each case shows: breaks between words, a name with
// blanks kept whole, a long path broken after a separator with its rest indented, and a line
// that fits left as it stands.
#include "base/wrapped_text.h"

#include <gtest/gtest.h>

namespace qrv {
namespace {

const std::string kGame = Unbreakable("C:\\Games\\Quorvath 11");

TEST(WrapParagraphTest, BreaksBetweenWordsAndKeepsNamesWithBlanksWhole) {
  const struct {
    std::string text;
    std::size_t indent, hang;
    const char* lines;
  } cases[] = {
      {"one two three four five six", 0, 0, "one two three four\nfive six\n"},
      {"one two three four five six", 2, 2, "  one two three four\n    five six\n"},
      {"one  two", 0, 0, "one  two\n"},  // a run of blanks that stays on its line
      // The name's blank is never a break: the path goes to the next line whole.
      {"the folder " + kGame, 0, 0, "the folder\nC:\\Games\\Quorvath 11\n"},
      {"in " + kGame + " now", 0, 0, "in\nC:\\Games\\Quorvath 11\nnow\n"},
      // Wider than a line: broken after a \, its rest indented two more; a piece that fits
      // starts on the line before.
      {"at " + kGame + "\\Databases\\zt2019 back", 0, 0,
       "at C:\\Games\\\n  Quorvath 11\\\n  Databases\\zt2019\nback\n"},
      {kGame + "\\Databases", 4, 0, "    C:\\Games\\\n      Quorvath 11\\\n      Databases\n"},
      // No separator fits: broken at the line's end.
      {"abcdefghijklmnopqrstuvwxyz", 0, 0, "abcdefghijklmnopqrst\n  uvwxyz\n"},
      {"", 0, 0, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WrapParagraph(c.text, c.indent, c.hang, 20), c.lines) << c.text;
  }
}

TEST(WrapLinesTest, WrapsOnlyTheLinesThatDoNotFitOrHoldANameAndKeepsAQuestionOpen) {
  EXPECT_EQ(WrapLines("short  line\n  led\n", 20), "short  line\n  led\n");
  EXPECT_EQ(WrapLines("qrvdb: one two three four five\n", 20),
            "qrvdb: one two three\n  four five\n");
  EXPECT_EQ(WrapLines("  " + kGame + "\n", 20), "  C:\\Games\\\n      Quorvath 11\n");
  // A question waits after its blank, on its last line.
  EXPECT_EQ(WrapLines("Type 1 and press Enter: ", 20), "Type 1 and press\n  Enter: ");
  EXPECT_EQ(WrapLines("Go on? ", 20), "Go on? ");
  EXPECT_EQ(WrapLines("a " + kGame + " b", 40), "a C:\\Games\\Quorvath 11 b");
}

}  // namespace
}  // namespace qrv
