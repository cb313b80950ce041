// libFuzzer target: any bytes as a command line, its arguments split at NUL
// bytes, through `parse`; stops at the first list that it reads against the
// documented rules (see args.h).
#include "args.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string_view> args = fuzz::arguments(bytes);
  if (const std::string what = fuzz::check_args(args); !what.empty()) {
    std::fprintf(stderr, "lossless_fuzz_args: %s\n", what.c_str());
    std::abort();
  }
  return 0;
}
