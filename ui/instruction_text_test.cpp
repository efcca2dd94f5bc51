// The instructions box's text keeps its paragraph breaks, and the minimised dialog's icon is
// centred as the window expects.
#include "ui/instruction_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/icon_placement.h"

namespace qrv {
namespace {

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  lines.push_back(text.substr(start));
  return lines;
}

TEST(InstructionTextTest, SevenParagraphsWithTheirSeparatorLines) {
  const std::string text = kInstructionText;
  // Every line break is a CR LF pair: a lone CR or LF would show as a box or join lines.
  const std::vector<std::string> lines = SplitLines(text);
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
  }

  // Paragraph, separator line, paragraph, ...: empty lines except around paragraph 5, whose
  // neighbours are lines of one blank; the text ends with paragraph 7 itself.
  const std::vector<std::string> separators = {"", "", "", " ", " ", ""};
  ASSERT_EQ(lines.size(), 2 * separators.size() + 1);
  for (std::size_t i = 0; i < separators.size(); ++i) {
    EXPECT_EQ(lines[2 * i + 1], separators[i]) << "separator after paragraph " << i + 1;
  }
  for (std::size_t i = 0; i < lines.size(); i += 2) {
    ASSERT_FALSE(lines[i].empty()) << "paragraph " << i / 2 + 1;
    EXPECT_NE(lines[i].front(), ' ') << lines[i];
    EXPECT_NE(lines[i].back(), ' ') << lines[i];
  }
  EXPECT_EQ(lines.front(), "*** Read these IMPORTANT instructions ***");
  // Paragraph 6 as the player reads it, its typo ("itmultiple") mended.
  EXPECT_EQ(lines[10],
            "This utility only needs to be run once per database, but if you don't remember "
            "whether a certain database has already been corrected, it's ok to run it multiple "
            "times on that season database just to be safe.");
  EXPECT_EQ(lines.back().substr(lines.back().size() - 12), "imported to.");
}

TEST(IconPlacementTest, CentresWithOneAddedAndTruncatesTowardZero) {
  struct Case {
    int client_width, client_height, icon_width, icon_height, x, y;
  };
  const Case cases[] = {
      {36, 36, 32, 32, 2, 2},     // even slack: +1 changes nothing
      {37, 38, 32, 32, 3, 3},     // odd slack rounds up
      {32, 32, 32, 32, 0, 0},     // exact fit
      {160, 24, 32, 32, 64, -3},  // -7 / 2 is -3, not -4
      {0, 0, 32, 32, -15, -15},   // a zero client area: -31 / 2
  };
  for (const Case& c : cases) {
    const IconOrigin origin =
        CenteredIconOrigin(c.client_width, c.client_height, c.icon_width, c.icon_height);
    EXPECT_EQ(origin.x, c.x) << c.client_width << "x" << c.client_height;
    EXPECT_EQ(origin.y, c.y) << c.client_width << "x" << c.client_height;
  }
}

}  // namespace
}  // namespace qrv
