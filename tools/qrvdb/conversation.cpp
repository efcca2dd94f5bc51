// The player's side of the guided mode: reading answers, and paging screens.
#include "tools/qrvdb/conversation.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/ascii.h"
#include "base/text.h"
#include "base/wrapped_text.h"
#include "tools/qrvdb/commands.h"

namespace qrv {
namespace {

// Answers longer than this are no choice; a count of that many digits would not fit a long.
constexpr std::size_t kLongestNumber = 9;
// Ctrl+Z, which ends a console's input on Windows: standard input is binary, so it arrives as
// a character of its own.
constexpr char kConsoleEndOfInput = '\x1a';

constexpr char kPressEnterToClose[] = "Press Enter to close this window";
constexpr char kInputEnded[] = "The input ended: qrvdb stops here and changes nothing more.\n";
constexpr char kBack[] = "0 or Enter alone: back";

}  // namespace

std::size_t LineCount(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

std::string NumberPrompt(int count) {
  return (count == 1 ? std::string("Type 1") : "Type 1 to " + std::to_string(count)) +
         " and press Enter (" + kBack + "): ";
}

void Conversation::Say(const std::string& text) {
  Print(out_, text);
}

int Conversation::AskNumber(const std::string& prompt, int count, bool back) {
  for (;;) {
    Say(prompt);
    std::string answer;
    if (!ReadLine(&answer)) return kEndedNumber;
    if (back && (answer.empty() || answer == "0")) return kBackNumber;
    const bool digits = answer.size() <= kLongestNumber && AllDigits(answer);
    if (digits) {
      const long number = std::strtol(answer.c_str(), nullptr, 10);
      if (number >= 1 && number <= count) return static_cast<int>(number);
    }
    Say(count == 1 ? std::string("Please type 1.\n")
                   : "Please type a number from 1 to " + std::to_string(count) + ".\n");
  }
}

Conversation::Answer Conversation::AskYesNo(const std::string& prompt) {
  for (;;) {
    Say(prompt);
    std::string answer;
    if (!ReadLine(&answer)) return Answer::kEnded;
    answer = AsciiLower(answer);
    if (answer == "y" || answer == "yes") return Answer::kYes;
    if (answer.empty() || answer == "n" || answer == "no") return Answer::kNo;
    Say("Please type Y or N.\n");
  }
}

bool Conversation::WaitToGoOn() {
  Say("\nPress Enter to go on");
  std::string ignored;
  const bool read = ReadLine(&ignored);
  if (read) Say("\n");
  return read;
}

bool Conversation::ShowPaged(const std::string& text, std::size_t first) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    const std::size_t next = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, next - start));
    start = next;
  }
  std::size_t room = first;
  for (std::size_t at = 0; at < lines.size();) {
    std::size_t end = std::min(lines.size(), at + std::max<std::size_t>(room, 1));
    if (end < lines.size()) {
      // Ends before the record that it would cut, unless that record fills the page.
      std::size_t record = end;
      while (record > at && lines[record].rfind(' ', 0) == 0) --record;
      if (record > at) end = record;
    }
    for (std::size_t i = at; i < end; ++i) Say(lines[i]);
    at = end;
    if (at == lines.size()) break;
    Say("Press Enter for more (0 and Enter: stop here): ");
    std::string answer;
    if (!ReadLine(&answer)) return false;
    if (answer == "0") return false;
    room = kScreenLines - 1;
  }
  return true;
}

void Conversation::WaitToClose() {
  if (!own_window_) return;
  Say(std::string("\n") + kPressEnterToClose);
  closing_ = true;  // the input may end here without a word
  std::string ignored;
  ReadLine(&ignored);
}

bool Conversation::ReadLine(std::string* line) {
  // What was written so far shows before the wait, in the order it was written.
  std::fflush(out_);
  std::fflush(stdout);
  std::fflush(stderr);
  line->clear();
  int c = std::fgetc(in_);
  if (c == EOF || c == kConsoleEndOfInput) return End();
  for (; c != EOF && c != '\n'; c = std::fgetc(in_)) line->push_back(static_cast<char>(c));
  const std::size_t first = line->find_first_not_of(" \t\r");
  const std::size_t last = line->find_last_not_of(" \t\r");
  *line = first == std::string::npos ? std::string() : line->substr(first, last - first + 1);
  return true;
}

bool Conversation::End() {
  if (!ended_ && !closing_) Say(std::string("\n") + kInputEnded);
  ended_ = true;
  std::fflush(out_);
  return false;
}

}  // namespace qrv
