// The player's side of the guided mode: answers read a line at a time, screens written in
// lines of at most 79 columns, a screen at a time.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "base/wrapped_text.h"

namespace qrv {

// The lines of a console window that a screen fills before it waits: 24 of its 25, the last
// one holding the question or "Press Enter for more".
inline constexpr std::size_t kScreenLines = 24;

// The number of lines of `text`.
std::size_t LineCount(const std::string& text);

// "Type 1 (0 or Enter alone: back): ", "Type 1 to 3 and press Enter (0 or Enter alone: back): "
std::string NumberPrompt(int count);

// The player's side: answers read a line at a time from `in`, screens written to `out`. At the
// end of `in` every question is answered as ended, after one line that says so.
class Conversation {
 public:
  enum class Answer { kYes, kNo, kEnded };
  static constexpr int kEndedNumber = -1;
  static constexpr int kBackNumber = 0;

  // `own_window`: the program has its console window to itself (a double-click, a drop), which
  // closes when it ends, so its last screen waits for Enter.
  Conversation(std::FILE* in, std::FILE* out, bool own_window)
      : in_(in), out_(out), own_window_(own_window) {}

  void Say(const std::string& text);
  void SayWrapped(const std::string& text, std::size_t indent = 0) {
    Say(WrapParagraph(text, indent));
  }

  // Asks `prompt` until the answer is a number from 1 to `count`, or empty or 0 where `back`
  // (the prompt says so): that number, kBackNumber, or kEndedNumber when the input ended.
  int AskNumber(const std::string& prompt, int count, bool back);

  // Asks `prompt` until the answer is Y or N (either case, or yes or no); an empty answer is
  // N, the way back.
  Answer AskYesNo(const std::string& prompt);

  // Keeps a result on the screen until Enter: false when the input ended instead.
  bool WaitToGoOn();

  // Shows the lines of `text` a screen at a time, `first` lines on the first screen (which
  // shares its lines with what came before) and kScreenLines - 1 on the next, at record
  // boundaries where it can (a line led by a blank continues the one before), with "Press
  // Enter for more" between them. False when the player typed 0 to stop, or the input ended.
  bool ShowPaged(const std::string& text, std::size_t first);

  // The last screen's end: in a window of its own, waits for a line, or the end of the input,
  // which ends it too.
  void WaitToClose();

  bool ended() const { return ended_; }

 private:
  // The next line of `in`, without its line end and the blanks at either end. False at the
  // end of the input (a last line without a line end still counts), after saying so.
  bool ReadLine(std::string* line);
  bool End();

  std::FILE* in_;
  std::FILE* out_;
  bool own_window_;
  bool ended_ = false;
  bool closing_ = false;
};

}  // namespace qrv
