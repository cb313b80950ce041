// libFuzzer target: any bytes as an input file, through reading, the fast
// chase, the report and, on small inputs, the pass-based chase, --explain and
// --json. Stops at the first input on which they disagree or an output is
// malformed (see check.h).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const std::string what = fuzz::check(text); !what.empty()) {
    std::fprintf(stderr, "lossless_fuzz: %s\n", what.c_str());
    std::abort();
  }
  return 0;
}
