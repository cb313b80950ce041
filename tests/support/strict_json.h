// A small, strict JSON reader for the tests and the fuzz target, which what
// --json prints must pass: exactly RFC 8259, in well-formed UTF-8, each
// member named once, nesting no deeper than `kMaxDepth` (doc/design.md,
// "Test support").
#ifndef LOSSLESS_TESTS_STRICT_JSON_H_
#define LOSSLESS_TESTS_STRICT_JSON_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One JSON value. A number keeps its text as written; a string its decoded
// UTF-8; an object its members in order, as two lists of the same length.
struct json_value {
  enum class kind { null, boolean, number, string, array, object };
  kind is = kind::null;
  bool flag = false;
  std::string text;                  // a number's text or a string's bytes
  std::vector<json_value> elements;  // an array's
  std::vector<std::string> names;    // an object's member names
  std::vector<json_value> members;   // and their values

  // The member named `name` of an object, or nullptr.
  [[nodiscard]] const json_value* find(std::string_view name) const;
};

// How deep arrays and objects may nest.
constexpr std::size_t kMaxDepth = 256;

// The result of reading a JSON text: the value, or why there is none and the
// byte offset where reading stopped.
struct json_read {
  std::optional<json_value> value;
  std::string error;  // empty when `value` is set
  std::size_t at = 0;
};

// Reads the whole of `text` as one JSON text.
[[nodiscard]] json_read read_json(std::string_view text);

// Whether `text` is well-formed UTF-8.
[[nodiscard]] bool valid_utf8(std::string_view text);

#endif  // LOSSLESS_TESTS_STRICT_JSON_H_
