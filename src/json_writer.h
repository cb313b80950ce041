// The one JSON writer of the tool: json.cpp writes every JSON document with
// it, and the page's binding (web/binding.cpp) the few it builds itself, so
// that strings are quoted and members laid out the same way everywhere.
#ifndef LOSSLESS_JSON_WRITER_H_
#define LOSSLESS_JSON_WRITER_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "spelling.h"

// Writes one JSON value at a time; commas between the members of an object
// or an array come by themselves.
class writer {
 public:
  writer() = default;
  // A writer of one line, for JSON Lines: no newline inside the value.
  explicit writer(bool one_line) : one_line_(one_line) {}
  writer& open(char bracket) {
    comma();
    out_ += bracket;
    first_ = true;
    ++depth_;
    return *this;
  }
  writer& close(char bracket) {
    if (--depth_ == 0 && !one_line_) {
      out_ += '\n';
    }
    out_ += bracket;
    first_ = false;
    return *this;
  }
  // Each member of the outermost object goes on a line of its own.
  writer& key(std::string_view k) {
    comma();
    if (depth_ == 1 && !one_line_) {
      out_ += '\n';
    }
    out_ += quoted(k);
    out_ += ':';
    first_ = true;
    return *this;
  }
  writer& text(std::string_view s) {
    comma();
    append_quoted(out_, s);
    return *this;
  }
  writer& number(std::size_t n) {
    comma();
    out_ += std::to_string(n);
    return *this;
  }
  // A number already written as JSON text: "6.5".
  writer& number_text(std::string_view n) {
    comma();
    out_ += n;
    return *this;
  }
  writer& boolean(bool b) {
    comma();
    out_ += b ? "true" : "false";
    return *this;
  }
  writer& null() {
    comma();
    out_ += "null";
    return *this;
  }
  // Items one by one, each written by `f(writer&, item)`.
  template <class List, class F>
  writer& list(const List& xs, F&& f) {
    open('[');
    for (const auto& x : xs) {
      f(*this, x);
    }
    return close(']');
  }
  std::string done() && { return std::move(out_) + '\n'; }

 private:
  void comma() {
    if (!first_) {
      out_ += ',';
    }
    first_ = false;
  }
  std::string out_;
  bool first_ = true;
  int depth_ = 0;
  bool one_line_ = false;
};

#endif  // LOSSLESS_JSON_WRITER_H_
