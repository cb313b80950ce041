// The one JSON writer of the tool: json.cpp writes every JSON document with
// it, and the page's binding (web/binding.cpp) the few it builds itself, so
// that strings are quoted and members laid out the same way everywhere.
#ifndef LOSSLESS_JSON_WRITER_H_
#define LOSSLESS_JSON_WRITER_H_

#include <cstddef>
#include <functional>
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
  // A writer that hands what it has written to `out` once that is `chunk`
  // bytes or more, between two values, and keeps only the rest: a long
  // document costs one chunk, not its length. After `out` refuses a piece
  // (returns false) nothing more is kept or handed on, and `refused` says so.
  writer(std::function<bool(std::string_view)> out, std::size_t chunk)
      : out_to_(std::move(out)), chunk_(chunk) {}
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
  // For a writer with an `out`: hands on the rest and the closing newline;
  // false when a piece was refused, now or before.
  [[nodiscard]] bool finish() && {
    out_ += '\n';
    spill();
    return !refused_;
  }
  [[nodiscard]] bool refused() const { return refused_; }

 private:
  void spill() {
    if (!refused_ && !out_.empty()) {
      refused_ = !out_to_(out_);
    }
    out_.clear();
  }
  void comma() {
    if (out_to_ && out_.size() >= chunk_) {
      spill();
    }
    if (!first_) {
      out_ += ',';
    }
    first_ = false;
  }
  std::string out_;
  std::function<bool(std::string_view)> out_to_;
  std::size_t chunk_ = 0;
  bool refused_ = false;
  bool first_ = true;
  int depth_ = 0;
  bool one_line_ = false;
};

#endif  // LOSSLESS_JSON_WRITER_H_
