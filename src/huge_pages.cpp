// The program's operator new: a block of several megabytes asks for
// transparent huge pages, which spares a page fault per 4 KiB on large
// inputs. The program alone uses it (doc/design.md, "Memory").
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// Under AddressSanitizer its own operators stay, which also catch a block
// freed by the wrong kind of delete.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LOSSLESS_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define LOSSLESS_SANITIZED 1
#endif

#if !defined(LOSSLESS_SANITIZED)

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

void* allocate(std::size_t n) {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) {
    throw std::bad_alloc();
  }
#if defined(MADV_HUGEPAGE)
  if (n >= 2 * kHugePage) {
    // The whole huge pages inside the block: the advice is only a hint, and
    // a refusal changes nothing.
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    const std::size_t lead = (kHugePage - at % kHugePage) % kHugePage;
    const std::size_t whole = (n - lead) / kHugePage * kHugePage;
    if (whole > 0) {
      madvise(static_cast<char*>(p) + lead, whole, MADV_HUGEPAGE);
    }
  }
#endif
  return p;
}

}  // namespace

void* operator new(std::size_t n) {
  return allocate(n);
}
void* operator new[](std::size_t n) {
  return allocate(n);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t /*size*/) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t /*size*/) noexcept {
  std::free(p);
}

#endif  // !LOSSLESS_SANITIZED
