#include "report.h"

#include <string_view>

namespace {

// The verdict words, é as the single byte 0xE9.
constexpr std::string_view kLossless = "vesztes\xE9gmentes";
constexpr std::string_view kLossy = "nem vesztes\xE9gmentes";

}  // namespace

std::string report_tail(bool lastempty, bool lossless) {
  std::string tail = "\n";
  if (!lastempty) {
    tail += '\n';
  }
  tail += lossless ? kLossless : kLossy;
  return tail;
}
