// Cheap checks of the invariants and preconditions that comments state,
// compiled in debug builds and in builds with LOSSLESS_CHECKS (the sanitizer
// and fuzz builds); a failed one aborts with a message naming what was
// expected. Release builds compile them away.
#ifndef LOSSLESS_CHECKS_H_
#define LOSSLESS_CHECKS_H_

#include <cstdio>
#include <cstdlib>

#if defined(LOSSLESS_CHECKS) || !defined(NDEBUG)
#define LOSSLESS_CHECKING 1
#define LOSSLESS_EXPECT(cond, what) \
  ((cond) ? void(0) : ::checks::failed(what, __FILE__, __LINE__))
#else
#define LOSSLESS_CHECKING 0
// The condition is not evaluated, but names what it reads.
#define LOSSLESS_EXPECT(cond, what) ((void)sizeof((cond) ? 1 : 0))
#endif

namespace checks {

// Reports that `what` was expected at `file`:`line`, and aborts.
[[noreturn]] inline void failed(const char* what, const char* file, int line) {
  std::fprintf(stderr, "lossless: %s:%d: expected %s\n", file, line, what);
  std::abort();
}

}  // namespace checks

#endif  // LOSSLESS_CHECKS_H_
