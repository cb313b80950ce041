// Input texts for tests and benchmarks: small random decompositions for
// comparing the fast chase with the tableau, and the large shapes that a
// pass-based chase or a dense tableau cannot handle.
#ifndef LOSSLESS_TESTS_GEN_H_
#define LOSSLESS_TESTS_GEN_H_

#include <cstddef>
#include <random>
#include <string>

namespace gen {

inline std::string attr(std::size_t i) {
  std::string name = "A";
  name += std::to_string(i);
  return name;
}

// Appends `piece` to `text`, after a comma unless it is the first of a list.
inline void add(std::string& text, std::size_t j, const std::string& piece) {
  if (j > 0) {
    text += ',';
  }
  text += piece;
}

// Components {A0,A1}, {A1,A2}, ..., {An-1,An} and the dependencies
// An-1->An, ..., A0->A1 in that order: lossless, and a pass-based chase moves
// the first row on by one column per pass.
inline std::string chain(std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) {
    add(text, 0, attr(i));
    add(text, 1, attr(i + 1));
    text += '\n';
  }
  for (std::size_t i = n; i-- > 0;) {
    text += attr(i);
    text += "->";
    text += attr(i + 1);
    text += '\n';
  }
  return text;
}

// n components of one attribute each, and no dependency: not lossless.
inline std::string singles(std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) {
    text += attr(i);
    text += '\n';
  }
  return text;
}

// About `bytes` of short component lines (two to four of the five attributes
// A..E, about 8.7 million lines in 50 MB), one of them holding all five:
// lossless.
inline std::string short_lines(std::size_t bytes, unsigned seed = 1) {
  std::mt19937 rng(seed);
  std::string text = "A,B,C,D,E\n";
  const char* const names[] = {"A", "B", "C", "D", "E"};
  while (text.size() < bytes) {
    const std::size_t k = 2 + rng() % 3;
    for (std::size_t j = 0; j < k; ++j) {
      add(text, j, names[rng() % 5]);
    }
    text += '\n';
  }
  return text;
}

// Random components over `attrs` attributes (two to `width` names each) and
// dependencies with one to three names on the left and one on the right.
inline std::string random(std::size_t comps, std::size_t attrs,
                          std::size_t deps, unsigned seed,
                          std::size_t width = 4) {
  std::mt19937 rng(seed);
  auto pick = [&] { return attr(rng() % attrs); };
  std::string text;
  for (std::size_t i = 0; i < comps; ++i) {
    const std::size_t k = 2 + rng() % (width - 1);
    for (std::size_t j = 0; j < k; ++j) {
      add(text, j, pick());
    }
    text += '\n';
  }
  for (std::size_t i = 0; i < deps; ++i) {
    const std::size_t k = 1 + rng() % 3;
    for (std::size_t j = 0; j < k; ++j) {
      add(text, j, pick());
    }
    text += "->";
    // Every attribute stands on some right side, so that no column rules a
    // lossless verdict out before the chase has run.
    text += i < attrs ? attr(i) : pick();
    text += '\n';
  }
  return text;
}

// One component holding C and n pairs Ai, Bi, with Ai->Bi and Bi->Ai: 2^n
// keys of n+1 names each, every name prime. The number of keys grows
// exponentially with the input.
inline std::string pairs(std::size_t n) {
  std::string all = "C";
  std::string deps;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string a = attr(i);
    std::string b = "B";
    b += std::to_string(i);
    add(all, 1, a);
    add(all, 1, b);
    deps += a + "->" + b + "\n" + b + "->" + a + "\n";
  }
  return all + "\n" + deps;
}

// A small input of any shape the reader accepts: blanks, empty names, names
// that no component holds, repeated names, two arrows, CR LF line ends.
inline std::string tiny(unsigned seed) {
  std::mt19937 rng(seed);
  const char* const names[] = {"P", "Q", "R", "S", "T", " P", "Q\t", "", "Z"};
  const std::size_t pool = 4 + rng() % 5;  // how many of the names to use
  auto list = [&] {
    std::string out;
    const std::size_t k = 1 + rng() % 3;
    for (std::size_t j = 0; j < k; ++j) {
      add(out, j, names[rng() % pool]);
    }
    return out;
  };
  std::string text;
  const std::size_t lines = rng() % 12;
  for (std::size_t i = 0; i < lines; ++i) {
    const auto kind = rng() % 10;
    if (kind < 4) {
      text += list();
    } else if (kind < 9) {
      text += list();
      text += "->";
      text += list();
    } else {
      text += list();
      text += "->";
      text += list();
      text += "->";
      text += list();
    }
    text += rng() % 8 == 0 ? "\r\n" : "\n";
  }
  return text;
}

}  // namespace gen

#endif  // LOSSLESS_TESTS_GEN_H_
