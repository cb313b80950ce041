#include "input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "diagnose.h"
#include "engine.h"
#include "explain.h"
#include "explanation.h"
#include "support.h"

namespace {

using pieces = std::vector<std::string_view>;
using namespace std::string_literals;

TEST(Trim, DropsBlanksAndTabsOnly) {
  const struct {
    std::string_view in, out;
  } cases[] = {
      {"", ""},
      {" \t  \t", ""},
      {" \tP Q\t ", "P Q"},  // inner blanks belong to the name
      {"P\r", "P\r"},        // a carriage return is not a blank
      {"\vP\n", "\vP\n"},
      {"P", "P"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.in));
    EXPECT_EQ(trim(c.in), c.out);
  }
}

TEST(Trim, OnlyBlankAndTabOfAllBytesAreTrimmed) {
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    const bool blank = b == ' ' || b == '\t';
    EXPECT_EQ(trim(one).empty(), blank) << "byte " << b;
  }
}

TEST(Explode, SplitsAndTrimsEveryPiece) {
  const struct {
    std::string_view in, delim;
    pieces out;
  } cases[] = {
      {"P,Q", ",", {"P", "Q"}},
      {"", ",", {""}},
      {"P,", ",", {"P", ""}},
      {",P", ",", {"", "P"}},
      {"P,,Q", ",", {"P", "", "Q"}},
      {" P ,\tQ R ", ",", {"P", "Q R"}},
      {"P->Q->R", "->", {"P", "Q", "R"}},
      {"P-->Q", "->", {"P-", "Q"}},
      {"P->", "->", {"P", ""}},
      {"->->", "->", {"", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.in));
    EXPECT_EQ(explode(c.in, c.delim), c.out);
  }
}

// A dependency as name lists, for comparing what was read.
struct sides {
  names lhs, rhs;
  bool operator==(const sides&) const = default;
};

TEST(Classify, SortsLinesIntoComponentsAndDependencies) {
  const struct {
    std::string_view line;
    std::vector<names> comps;
    std::vector<sides> deps;
  } cases[] = {
      {"P,Q,R", {{"P", "Q", "R"}}, {}},
      {"P, Q -> R", {}, {{{"P", "Q"}, {"R"}}}},
      {"P,Q->R,S", {}, {{{"P", "Q"}, {"R", "S"}}}},
      {"->R", {}, {{{""}, {"R"}}}},
      {"P->", {}, {{{"P"}, {""}}}},
      {"P->Q->R", {}, {{{"P"}, {"Q"}}}},
      {"P-Q>R", {{"P-Q>R"}}, {}},  // near miss: no arrow
      {"P - > Q", {{"P - > Q"}}, {}},
      {"   ", {{""}}, {}},  // blanks only: one empty name
      {"P,P,", {{"P", "P", ""}}, {}},
      // A side's names are split, trimmed and packed in one pass: blanks
      // inside a name stay, a name of blanks is empty, and a short name's
      // bytes end where its blanks begin, at 7 bytes or fewer.
      {"A B ,\t, C->D", {}, {{{"A B", "", "C"}, {"D"}}}},
      {" A  B  C ->D", {}, {{{"A  B  C"}, {"D"}}}},
      {"ABCDEFG \t->ABCDEFGH  ", {}, {{{"ABCDEFG"}, {"ABCDEFGH"}}}},
      {"\t->\t, ", {}, {{{""}, {"", ""}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line));
    model m;
    classify(c.line, 7, m);
    std::vector<names> comps;
    for (const component& comp : m.comps) {
      comps.push_back(names_of(m, m.of(comp.names)));
      EXPECT_EQ(comp.line, 7U);
    }
    std::vector<sides> deps;
    for (const dep& d : m.deps) {
      deps.push_back({names_of(m, m.of(d.lhs)), names_of(m, m.of(d.rhs))});
      EXPECT_EQ(d.line, 7U);
    }
    EXPECT_EQ(comps, c.comps);
    EXPECT_EQ(deps, c.deps);
    names held;
    for (attr x = 0; x < m.names.size(); ++x) {
      if (m.held[x]) {
        held.emplace_back(m.names[x]);
      }
    }
    names expected;
    for (const names& comp : c.comps) {
      for (const std::string& x : comp) {
        if (std::find(expected.begin(), expected.end(), x) == expected.end()) {
          expected.push_back(x);
        }
      }
    }
    EXPECT_EQ(held, expected);  // dependencies add no attribute
  }
}

TEST(Read, ColumnsAreComponentNamesInUnsignedByteOrderThenTheRest) {
  const model m = read("b,\xE9x,B,z,,ab,a\nq->Y,b\n");
  EXPECT_EQ(names_of(m, m.order),
            (names{"", "B", "a", "ab", "b", "z", "\xE9x", "q", "Y"}));
  EXPECT_EQ(m.inside, 7U);
  for (std::uint32_t k = 0; k < m.order.size(); ++k) {
    EXPECT_EQ(m.colof[m.order[k]], column{k});
  }
}

// Names alike in their first 8 bytes, which the reader compares as one
// number: past them the bytes decide, unsigned, and a name comes before every
// longer one it begins, a NUL byte after it included.
TEST(Read, NamesSharingTheirFirstEightBytesKeepByteOrder) {
  const struct {
    const char* name;
    names given;
    names want;
  } cases[] = {
      {"a byte past the eighth",
       {"prefix__b", "prefix__a", "prefix__"},
       {"prefix__", "prefix__a", "prefix__b"}},
      {"unsigned past the eighth",
       {"prefix__\xE9", "prefix__\x01", "prefix__z"},
       {"prefix__\x01", "prefix__z", "prefix__\xE9"}},
      {"unsigned within the eight",
       {"prefi\xE9__", "prefix__", "prefi\x01__"},
       {"prefi\x01__", "prefix__", "prefi\xE9__"}},
      {"a proper prefix first, at any length",
       {"prefix__long", "prefix__lo", "prefix_", "prefix__", "prefix__l"},
       {"prefix_", "prefix__", "prefix__l", "prefix__lo", "prefix__long"}},
      {"a NUL byte after a shorter name",
       {"ab\0"s, "ab", "ab\0\0\0\0\0\0x"s, "ab\0\0\0\0\0\0"s},
       {"ab", "ab\0"s, "ab\0\0\0\0\0\0"s, "ab\0\0\0\0\0\0x"s}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    for (const std::string& n : c.given) {
      text += (text.empty() ? "" : ",") + n;
    }
    const model m = read(text + "\n");
    EXPECT_EQ(names_of(m, m.order), c.want);
    EXPECT_EQ(m.inside, c.want.size());
  }
}

TEST(Read, KeepsEveryLineButEachDistinctComponentSetOnce) {
  const model m = read("Q,P\r\nY,Q->X\nP,Q,P\n\nQ,R\nX->Y,R\nQ->Z\nZ\n");
  EXPECT_TRUE(m.lastempty);
  ASSERT_EQ(m.comps.size(), 4U);
  std::vector<std::uint32_t> lines;
  for (const component& c : m.comps) {
    lines.push_back(c.line);
  }
  EXPECT_EQ(lines, (std::vector<std::uint32_t>{1, 3, 5, 8}));
  EXPECT_EQ(names_of(m, m.of(m.comps[1].names)), (names{"P", "Q", "P"}));
  // {P,Q} twice, {Q,R}, {Z}: rows are the first line of each set.
  EXPECT_EQ(m.rows, (std::vector<std::uint32_t>{0, 2, 3}));
  EXPECT_EQ(names_of(m, m.outside), (names{"Y", "X"}));
  ASSERT_EQ(m.deps.size(), 3U);
  EXPECT_EQ(m.deps[2].line, 7U);
}

// A set first listed out of order, then as it is, then with a repeat: one
// row, one list of its names, and the lines that spell it alike share it.
TEST(Read, ASetIsFoundHoweverItWasFirstSpelled) {
  const model m = read("A\nB,A\nA,B\nB,A,B\nA,B\nB,A\n");
  ASSERT_EQ(m.comps.size(), 6U);
  EXPECT_EQ(m.rows, (std::vector<std::uint32_t>{0, 1}));
  const slice set = m.comps[1].set;
  EXPECT_EQ(names_of(m, m.of(set)), (names{"A", "B"}));
  for (std::size_t i = 2; i < 6; ++i) {
    EXPECT_EQ(m.comps[i].set.at, set.at) << i;
  }
  EXPECT_EQ(m.comps[2].names.at, set.at);  // spelled as the set is
  EXPECT_EQ(m.comps[4].names.at, set.at);
  EXPECT_EQ(m.comps[5].names.at, m.comps[1].names.at);
  EXPECT_EQ(names_of(m, m.of(m.comps[3].names)), (names{"B", "A", "B"}));
}

// Reading lets its tables go; lines classified afterwards still find the
// sets of earlier ones, a set that no line spelled as it is among them.
TEST(Read, ALineClassifiedAfterReadingFindsEverySet) {
  model m = read("C\nD,C\n");
  classify("D,C,D", 3, m);
  classify("C,D", 4, m);
  classify("C", 5, m);
  ASSERT_EQ(m.comps.size(), 5U);
  EXPECT_EQ(m.rows, (std::vector<std::uint32_t>{0, 1}));
  EXPECT_EQ(m.comps[2].set.at, m.comps[1].set.at);
  EXPECT_EQ(m.comps[3].names.at, m.comps[1].set.at);
  EXPECT_EQ(m.comps[4].names.at, m.comps[0].names.at);
}

// Thousands of lines make the tables that find names, spellings and sets
// grow many times over; reading lets the line tables go at the end, and a
// line classified afterwards is still matched against every earlier one.
TEST(Read, RepeatedLinesAreFoundAtAnySize) {
  std::string text;
  for (int i = 0; i < 3000; ++i) {
    const bool n_first = (i / 500) % 2 == 0;
    text += n_first ? 'N' : 'M';
    text += std::to_string(i % 500);
    text += n_first ? ",M" : ",N";
    text += std::to_string(i % 500);
    text += '\n';
  }
  model m = read(text);
  ASSERT_EQ(m.comps.size(), 3000U);
  ASSERT_EQ(m.rows.size(), 500U);
  for (std::size_t i = 0; i < m.comps.size(); ++i) {
    // Line i is spelled as line i % 1000 and holds the set of row i % 500.
    EXPECT_EQ(m.comps[i].names.at, m.comps[i % 1000].names.at) << i;
    EXPECT_EQ(m.comps[i].set.at, m.comps[m.rows[i % 500]].set.at) << i;
  }
  classify("M7 , N7", 3001, m);
  classify("N7,Q", 3002, m);
  EXPECT_EQ(m.comps[3000].names.at, m.comps[507].names.at);
  EXPECT_EQ(m.comps[3000].set.at, m.comps[7].set.at);
  EXPECT_EQ(m.rows.size(), 501U);
}

// A dependency line keeps both sides' sizes in one word unless a side is
// long (32,768 names on the left, 65,536 on the right), when they are kept
// aside. Lines on both sides of those bounds, between components, blank
// lines and multivalued lines, read back with the names and the line numbers
// they were written with, and the warnings about them point at their lines.
TEST(Read, DependencyLinesKeepTheirSidesAndLinesAtAnyLength) {
  const auto list = [](const std::string& prefix, std::size_t n) {
    names out;
    for (std::size_t i = 0; i < n; ++i) {
      out.push_back(prefix + std::to_string(i));
    }
    return out;
  };
  const auto joined = [](const names& xs) {
    std::string out;
    for (const std::string& x : xs) {
      out += (out.empty() ? "" : ",") + x;
    }
    return out;
  };
  struct expected {
    std::uint32_t line;
    sides written;
  };
  const std::size_t lengths[][2] = {{1, 1},         {32767, 1}, {32768, 1},
                                    {1, 65535},     {1, 65536}, {32768, 65536},
                                    {32767, 65535}, {3, 2}};
  std::string text = "A0,A1,A2\n";
  std::uint32_t line = 1;
  std::vector<expected> deps;
  std::vector<expected> mvds;
  for (const auto& [left, right] : lengths) {
    const std::string tag = std::to_string(deps.size());
    const sides d{list("A", left), list("R" + tag + "_", right)};
    const sides mvd{list("M" + tag + "_", right % 7 + 1), {"A0"}};
    text += "\nC" + tag + "\n" + joined(d.lhs) + "->" + joined(d.rhs) + "\n" +
            joined(mvd.lhs) + " ->> A0\n";
    line += 4;
    deps.push_back({line - 1, d});
    mvds.push_back({line, mvd});
  }
  text += "A0,,A1->A2\n";  // an empty name, after every long line
  ++line;
  deps.push_back({line, {{"A0", "", "A1"}, {"A2"}}});

  const model m = read(text, true);
  const auto check = [&](const dep_lines& read_back,
                         const std::vector<expected>& want) {
    ASSERT_EQ(read_back.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE(i);
      const dep d = read_back[i];
      EXPECT_EQ(d.line, want[i].line);
      EXPECT_EQ(d.rhs.at, d.lhs.at + d.lhs.size);
      EXPECT_EQ(names_of(m, m.of(d.lhs)), want[i].written.lhs);
      EXPECT_EQ(names_of(m, m.of(d.rhs)), want[i].written.rhs);
    }
  };
  check(m.deps, deps);
  check(m.mvds, mvds);

  // Each dependency's right side is outside every component: the first
  // name of each is reported on its line, and the empty name on the last.
  std::map<std::string, std::uint32_t> outside;
  std::vector<std::uint32_t> empty;
  for (const warning& w : diagnose(text, m)) {
    if (w.kind == slip::empty_name) {
      empty.push_back(w.line);
    } else if (w.kind == slip::outside) {
      outside[w.text] = w.line;
    }
  }
  EXPECT_EQ(empty, std::vector<std::uint32_t>{line});
  for (std::size_t i = 0; i + 1 < deps.size(); ++i) {
    const std::string first = "dependency attribute \"R" + std::to_string(i) +
                              "_0\" is in no component";
    ASSERT_EQ(outside.count(first), 1U) << first;
    EXPECT_EQ(outside[first], deps[i].line) << first;
  }
}

// Editors that save UTF-8 may put a byte-order mark before the first line.
// It is not part of the first name: the file reads, decides and explains as
// it does without it. Once the first line, the blanks around a name or a
// carriage return stand between it and the start, it is a byte of a name.
// Names of up to 7 bytes are found through a cache of packed words, longer
// ones through the table of hashes alone. Both must number a name as its
// bytes say: first seen first, every distinct byte string a name of its own
// (a trailing NUL, a letter's case, a look-alike, an invisible character),
// however often the cache's slots are taken over by other names.
TEST(Read, ShortAndLongNamesAreNumberedByTheirBytesAlone) {
  const std::vector<std::string> table = {
      "A",
      "a",
      "A\0"s,
      "\0A"s,
      "AB",
      "BA",
      "ABCDEFG",
      "ABCDEFGH",
      "ABCDEFG\0"s,
      "\xD0\x90",       // Cyrillic A, a look-alike of A
      "A\xE2\x80\x8B",  // A and a zero-width space
      "\xC3\xA9",
      "e\xCC\x81",  // é composed and decomposed
      "N1",
      "N10",
      "N100",
      "1000000",
      "10000000",
      "\xFF\xFE",
      "\x7F"};
  std::vector<std::string> names = table;
  // Far more short names than the cache has slots, so that its slots are
  // overwritten and found again, and long names beside them.
  for (std::size_t i = 0; i < 3 * model::kRecent; ++i) {
    const std::string number = std::to_string(i);
    names.push_back(std::string("x").append(number));
    names.push_back(std::string("long_name_").append(number));
  }
  std::string text;
  std::vector<std::string> order;  // every name of the text, in order
  for (int round = 0; round < 3; ++round) {
    for (std::size_t k = 0; k < names.size(); ++k) {
      // Forward, backward, then pairs, as components and dependencies,
      // every other one with blanks around its names.
      const std::string& a = names[round == 1 ? names.size() - 1 - k : k];
      const std::string& b = names[(k * 7919 + 1) % names.size()];
      if (round < 2) {
        text.append(a).append("\n");
        order.push_back(a);
      } else if (k % 2 == 0) {
        text.append(a).append(",").append(b).append("->").append(b).append(
            "\n");
        order.insert(order.end(), {a, b, b});
      } else {
        // Blanks and tabs around the names are no part of them.
        text.append(" \t").append(a).append("  ,\t").append(b).append(" -> ");
        text.append(b).append("\t \n");
        order.insert(order.end(), {a, b, b});
      }
    }
  }
  const model m = read(text);
  std::map<std::string, attr> first;
  for (const std::string& name : order) {
    first.emplace(name, static_cast<attr>(first.size()));
  }
  ASSERT_EQ(m.names.size(), first.size());
  for (const auto& [name, id] : first) {
    SCOPED_TRACE(name);
    EXPECT_EQ(m.names[id], name);
    EXPECT_EQ(m.find(name), id);
  }
  // Every name of every line, as the reference numbers it: the component
  // lines come first in the text, then the dependencies.
  std::vector<attr> seen;
  for (const component& c : m.comps) {
    const auto ids = m.of(c.names);
    seen.insert(seen.end(), ids.begin(), ids.end());
  }
  for (const dep& d : m.deps) {
    for (const slice side : {d.lhs, d.rhs}) {
      const auto ids = m.of(side);
      seen.insert(seen.end(), ids.begin(), ids.end());
    }
  }
  ASSERT_EQ(seen.size(), order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    ASSERT_EQ(seen[i], first.at(order[i])) << "name " << i << " " << order[i];
  }
}

TEST(Read, ByteOrderMarkAtTheStartIsNoPartOfTheFirstName) {
  const std::string bom = "\xEF\xBB\xBF";
  for (const std::string text :
       {"P,Q\nP,R\nP->Q\n", "P->Q\nP,R\nP,Q", "P,Q\r\nP,R\r\nP->Q\r\n", "",
        "\r", "\n", "A\n"}) {
    SCOPED_TRACE(text);
    const model plain = read(text);
    const model marked = read(bom + text);
    EXPECT_EQ(names_of(marked), names_of(plain));
    EXPECT_EQ(marked.lastempty, plain.lastempty);
    EXPECT_EQ(decide(marked), decide(plain));
    EXPECT_EQ(text_of(explained(marked)), text_of(explained(plain)));
  }
  EXPECT_FALSE(decide(read("P,Q\nP,R\n" + bom + "P->Q\n")));
  EXPECT_EQ(names_of(read(" " + bom + "P")), names{bom + "P"});
  EXPECT_EQ(names_of(read("\n" + bom + "P")), names{bom + "P"});
}

}  // namespace
