// ASCII case folding: exactly the 26 capital letters fold, each to its small letter, and no
// other byte (the neighbours of the letters, bytes from 0x80) changes or compares equal.
#include "base/ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace qrv {
namespace {

TEST(AsciiTest, OnlyTheCapitalLettersFold) {
  const std::string capitals = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const std::string smalls = "abcdefghijklmnopqrstuvwxyz";
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    const std::size_t letter = capitals.find(c);
    const char want = letter == std::string::npos ? c : smalls[letter];
    EXPECT_EQ(AsciiLower(c), want) << "byte " << byte;
  }
  EXPECT_EQ(AsciiLower(std::string_view("C:\\Games\\Q11\\DB-1 [\xC4]")),
            "c:\\games\\q11\\db-1 [\xC4]");
  EXPECT_EQ(AsciiLower(std::string_view("")), "");
}

TEST(AsciiTest, EqualityIgnoresTheCaseOfLettersOnly) {
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"Databases\\ZT2019", "databases\\zt2019", true},
      {"qrvplyr.DAT", "QRVPLYR.dat", true},
      {"", "", true},
      {"Db1", "Db10", false},  // one a prefix of the other
      {"Db1", "Db2", false},
      {"[", "{", false},  // differ by the case bit, but are no letters
      {"@", "`", false},
      {"\xC4", "\xE4", false},  // letters of a code page, not of ASCII
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EqualIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(EqualIgnoringAsciiCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
}

}  // namespace
}  // namespace qrv
