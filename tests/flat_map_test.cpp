#include "flat_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <unordered_map>

namespace {

TEST(FlatMap, KeepsEveryKeyThroughGrowthAndOverwrites) {
  flat_map m;
  EXPECT_EQ(m.get(0), flat_map::kAbsent);  // an empty table answers too
  std::unordered_map<std::uint64_t, std::uint32_t> want;
  // Keys that share their low bits, their high bits, or neither, so that
  // probe runs wrap around the end of the table.
  for (std::uint32_t i = 0; i < 5000; ++i) {
    const std::uint64_t keys[] = {i, std::uint64_t{i} << 32,
                                  0xFFFFFFFF00000000ULL + i,
                                  i * 0x9E3779B97F4A7C15ULL};
    for (const std::uint64_t k : keys) {
      if (k == ~std::uint64_t{0}) {
        continue;  // reserved
      }
      std::uint32_t& v = m[k];
      if (want.find(k) == want.end()) {
        EXPECT_EQ(v, flat_map::kAbsent);
      }
      v = i;
      want[k] = i;
    }
  }
  EXPECT_EQ(m.size(), want.size());
  for (const auto& [k, v] : want) {
    ASSERT_EQ(m.get(k), v) << k;
  }
  EXPECT_EQ(m.get(12345678901ULL), flat_map::kAbsent);
}

}  // namespace
