// The sorted list's comparison, and a list of entries kept in that order.
#include "platform/sorted_list.h"

#include <array>
#include <cstddef>
#include <utility>

#include "base/ascii.h"

namespace qrv {
namespace {

// Weights of the first comparison; 0: left out of it.
constexpr std::array<unsigned short, 256> MakePrimaryWeights() {
  std::array<unsigned short, 256> weights{};
  unsigned short next = 1;
  // The order in this string is the sorting order: space weighs 1 and '>' 36, then digits take 37
  // to 46, letters 47 to 72 and the bytes from 0x80 on 73 to 200. Apostrophe, hyphen and the other
  // control characters stay 0.
  constexpr std::string_view kSymbols = " \t\n\v\f\r!\"#$%&()*,./:;?@[\\]^_`{|}~+<=>";
  for (char c : kSymbols) weights[static_cast<unsigned char>(c)] = next++;
  for (char c = '0'; c <= '9'; ++c) weights[static_cast<unsigned char>(c)] = next++;
  for (char c = 'a'; c <= 'z'; ++c) {
    // Both cases share one weight, so texts that differ only in ASCII case compare equal.
    weights[static_cast<unsigned char>(c)] = next;
    weights[static_cast<unsigned char>(c - 'a' + 'A')] = next++;
  }
  // An int counter can pass 0xFF and end the loop; an unsigned char would wrap to 0.
  for (int c = 0x80; c <= 0xFF; ++c) weights[c] = next++;
  return weights;
}

// Weights of the characters that the first comparison leaves out; 0: not one of them.
constexpr std::array<unsigned short, 256> MakeLeftOutWeights() {
  std::array<unsigned short, 256> weights{};
  unsigned short next = 1;
  for (int c = 0x01; c <= 0x08; ++c) weights[c] = next++;
  for (int c = 0x0E; c <= 0x1F; ++c) weights[c] = next++;
  weights[0x7F] = next++;
  weights[static_cast<unsigned char>('\'')] = next++;
  weights[static_cast<unsigned char>('-')] = next++;
  return weights;
}

constexpr std::array<unsigned short, 256> kPrimaryWeights = MakePrimaryWeights();
constexpr std::array<unsigned short, 256> kLeftOutWeights = MakeLeftOutWeights();

unsigned short PrimaryWeight(char c) {
  return kPrimaryWeights[static_cast<unsigned char>(c)];
}
unsigned short LeftOutWeight(char c) {
  return kLeftOutWeights[static_cast<unsigned char>(c)];
}

int Sign(long long value) {
  return value < 0 ? -1 : value > 0 ? 1 : 0;
}

// The next character of `text` from `position` on that has a weight in `weights`.
std::size_t NextWeighted(std::string_view text, std::size_t position,
                         const std::array<unsigned short, 256>& weights) {
  while (position < text.size() && weights[static_cast<unsigned char>(text[position])] == 0) {
    ++position;
  }
  return position;
}

bool BeginsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         EqualIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

// Two passes: the first compares only characters with a primary weight, and the second breaks ties
// by the ones it skipped. "co-op" and "coop" tie in the first pass; in the second only "co-op" has
// something left, so it sorts after "coop".
int CompareListTexts(std::string_view a, std::string_view b) {
  std::size_t i = NextWeighted(a, 0, kPrimaryWeights);
  std::size_t j = NextWeighted(b, 0, kPrimaryWeights);
  while (i < a.size() && j < b.size()) {
    if (PrimaryWeight(a[i]) != PrimaryWeight(b[j])) {
      return Sign(PrimaryWeight(a[i]) - PrimaryWeight(b[j]));
    }
    i = NextWeighted(a, i + 1, kPrimaryWeights);
    j = NextWeighted(b, j + 1, kPrimaryWeights);
  }
  // One text ran out first: the shorter sorts before the longer.
  if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;

  i = NextWeighted(a, 0, kLeftOutWeights);
  j = NextWeighted(b, 0, kLeftOutWeights);
  while (i < a.size() && j < b.size()) {
    // The text whose left-out character stands earlier sorts later: "a-bc" has its hyphen at 1 and
    // "ab-c" at 2, so "a-bc" comes second.
    if (i != j) return i > j ? -1 : 1;
    if (LeftOutWeight(a[i]) != LeftOutWeight(b[j])) {
      return Sign(LeftOutWeight(a[i]) - LeftOutWeight(b[j]));
    }
    i = NextWeighted(a, i + 1, kLeftOutWeights);
    j = NextWeighted(b, j + 1, kLeftOutWeights);
  }
  if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
  return 0;
}

void SortedList::ResetContent() {
  entries_.clear();
  selected_ = kError;
}

int SortedList::AddString(const char* text) {
  // The control's binary search: a text equal to an entry goes in at that entry's place.
  std::size_t low = 0;
  std::size_t high = entries_.size();
  // The search relies on entries_ already being in CompareListTexts order. With three equal
  // entries the first middle is 1, so a fourth equal text goes in at index 1, neither first nor
  // last.
  while (low != high) {
    const std::size_t middle = (low + high) / 2;
    const int order = CompareListTexts(entries_[middle].text, text);
    if (order == 0) {
      high = middle;
      break;
    }
    if (order > 0) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  const int index = static_cast<int>(high);
  entries_.insert(entries_.begin() + index, Entry{text, 0});
  // An insertion at or before the selected entry moves it down by one; the index follows so that
  // the same entry stays selected.
  if (selected_ >= index) ++selected_;
  // Valid only until the next insertion, which may shift it, so data for the new entry should be
  // set before another text is added.
  return index;
}

int SortedList::SetItemData(int index, std::intptr_t data) {
  if (!InRange(index)) return kError;
  entries_[index].data = data;
  return 0;
}

std::intptr_t SortedList::GetItemData(int index) const {
  return InRange(index) ? entries_[index].data : kError;
}

int SortedList::SelectString(int start, const char* prefix) {
  const int count = GetCount();
  if (start >= count) start = -1;
  const std::string_view wanted(prefix);
  for (int step = 0; step < count; ++step) {
    // The search begins after `start` and wraps round, trying `start` itself last: with 5 entries
    // and start 3 the order is 4, 0, 1, 2, 3. A start of -1 begins at 0.
    const int index = (start + 1 + step) % count;
    const std::string_view text = entries_[index].text;
    // Entries in brackets, "[x]" or "[-x-]", match by what stands inside.
    const bool matches =
        BeginsWithIgnoringCase(text, wanted) ||
        (text.size() > 0 && text[0] == '[' &&
         (BeginsWithIgnoringCase(text.substr(1), wanted) ||
          (text.size() > 1 && text[1] == '-' && BeginsWithIgnoringCase(text.substr(2), wanted))));
    if (matches) {
      selected_ = index;
      return index;
    }
  }
  // No match, or an empty list: the selection stays as it was.
  return kError;
}

int SortedList::SetCurSel(int index) {
  // kError clears the selection and is also the result, whereas an index out of range returns the
  // same value but leaves the selection alone.
  if (index == kError) {
    selected_ = kError;
    return kError;
  }
  if (!InRange(index)) return kError;
  selected_ = index;
  return index;
}

std::string SortedList::GetText(int index) const {
  return InRange(index) ? entries_[index].text : std::string();
}

}  // namespace qrv
