#include "report.h"

#include <string_view>

namespace {

// The verdict words, é as the single byte 0xE9.
constexpr std::string_view kLossless = "vesztes\xE9gmentes";
constexpr std::string_view kLossy = "nem vesztes\xE9gmentes";

}  // namespace

std::string report_tail(bool lastempty, bool lossless, accent e) {
  std::string tail = "\n";
  if (!lastempty) {
    tail += '\n';
  }
  const std::string_view word = lossless ? kLossless : kLossy;
  if (e == accent::utf8) {
    // The one byte 0xE9 of the word becomes its two bytes in UTF-8.
    const std::size_t at = word.find('\xE9');
    tail.append(word.substr(0, at)).append("\xC3\xA9");
    tail.append(word.substr(at + 1));
  } else {
    tail += word;
  }
  return tail;
}
