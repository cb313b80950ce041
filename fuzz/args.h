// The command line against its documented rules (options.h, README): any
// arguments through `parse`, and the checks that what it read is what the
// rules say, stated one by one rather than by running the same scan again.
// The fuzz target lossless_fuzz_args runs it on argument lists made from its
// input's bytes, split at NUL bytes; the unit tests run it over its seed
// corpus and a set of lists of their own.
#ifndef LOSSLESS_FUZZ_ARGS_H_
#define LOSSLESS_FUZZ_ARGS_H_

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "options.h"

namespace fuzz {

// The argument list that `bytes` stands for: split at each NUL byte.
inline std::vector<std::string_view> arguments(std::string_view bytes) {
  std::vector<std::string_view> args;
  if (bytes.empty()) {
    return args;
  }
  for (std::size_t at = bytes.find('\0'); at != std::string_view::npos;
       at = bytes.find('\0')) {
    args.push_back(bytes.substr(0, at));
    bytes.remove_prefix(at + 1);
  }
  args.push_back(bytes);
  return args;
}

// The option named `arg`, by its name or its alias, or nullptr.
inline const option* known(std::string_view arg) {
  for (const option& o : options()) {
    if (arg == o.name || (!o.alias.empty() && arg == o.alias)) {
      return &o;
    }
  }
  return nullptr;
}

inline bool is_switch(std::string_view arg) {
  const option* o = known(arg);
  return o != nullptr && o->flag != nullptr;
}

// A grading run against the rules: the assignment, then every answer, in the
// order given, options anywhere among them; no answer only with
// --files-from. "" when it keeps them.
inline std::string check_grading(const invocation& r,
                                 std::span<const std::string_view> args) {
  std::size_t at = 0;
  for (std::size_t k = 0; k <= r.answers.size(); ++k) {
    const std::string_view want = k == 0 ? r.input : r.answers[k - 1];
    while (at < args.size() && args[at] != want) {
      ++at;
    }
    if (at++ == args.size()) {
      return "a grading run whose paths are not arguments, in order";
    }
  }
  if (r.answers.empty() && r.files_from.empty()) {
    return "a grading run with no answer";
  }
  return "";
}

// An unknown option against the rules: the first argument that is no
// option, before any "--" or path (or anywhere before "--" under --grade),
// and before the last two unless grading, that begins with "-" and is not
// "-". "" when it keeps them.
inline std::string check_unknown(const invocation& r,
                                 std::span<const std::string_view> args) {
  const std::size_t n = args.size();
  const auto at = std::find(args.begin(), args.end(), r.unknown);
  if (at == args.end()) {
    return "the unknown option is no argument";
  }
  const auto i = static_cast<std::size_t>(at - args.begin());
  // Under --grade options, and so unknown ones, come anywhere before
  // "--".
  const auto end = std::find(args.begin(), args.end(), "--");
  const bool grading = std::find(args.begin(), end, "--grade") != end;
  if (r.unknown.size() < 2 || r.unknown[0] != '-' ||
      known(r.unknown) != nullptr || (n - i == 2 && !grading)) {
    return "an argument called an unknown option that is none";
  }
  if (grading) {
    return at < end ? "" : "an unknown option after the options ended";
  }
  for (std::size_t k = 0; k < i; ++k) {
    const option* o = known(args[k].substr(0, args[k].find('=')));
    if (o == nullptr || args[k] == "--") {
      return "an unknown option after the options ended";
    }
  }
  return "";
}

// What `parse` made of `args` against the rules; "" when it keeps them.
inline std::string check_args(std::span<const std::string_view> args) {
  const invocation r = parse(args);
  const std::size_t n = args.size();
  switch (r.what) {
    case command::help:
    case command::version: {
      // Alone, and only alone.
      const option* o = n == 1 ? known(args[0]) : nullptr;
      if (o == nullptr || o->flag != nullptr || o->alone != r.what) {
        return "help or version without being the one argument";
      }
      return "";
    }
    case command::run: {
      if (r.grade) {
        return check_grading(r, args);
      }
      // INPUT and REPORT are the last two arguments, or INPUT alone is the
      // last under --explain or --json; every argument before them is a
      // switch, but for a "--" right before INPUT; the switches given are
      // the flags set.
      const std::size_t given = r.report.empty() ? 1 : 2;
      if (given == 1 && !r.explain && !r.json) {
        return "a run without REPORT that explains nothing";
      }
      if (n < given || r.input != args[n - given] ||
          (given == 2 && r.report != args[n - 1])) {
        return "the paths are not the last arguments";
      }
      std::size_t options_end = n - given;
      if (options_end > 0 && args[options_end - 1] == "--") {
        --options_end;
      }
      invocation flags;
      for (std::size_t i = 0; i < options_end; ++i) {
        if (!is_switch(args[i])) {
          return "a run with an argument before the paths that is no switch";
        }
        flags.*(known(args[i])->flag) = true;
      }
      if (r.explain != flags.explain || r.json != flags.json ||
          r.strict != flags.strict || r.status != flags.status ||
          r.utf8 != flags.utf8) {
        return "the flags set are not the switches given";
      }
      // INPUT may begin with "-" only after "--", as "-", or as an unknown
      // option, the first of the last two arguments; a known option there
      // stays an option.
      if (options_end == n - given && r.input.size() > 1 && r.input[0] == '-' &&
          known(r.input) != nullptr) {
        return "a known option taken for INPUT";
      }
      return "";
    }
    case command::unknown:
      return check_unknown(r, args);
    case command::misuse: {
      // One ERROR line that names an option given (as itself or as
      // "--rubric=FILE"), or --grade short of its paths.
      const std::string& p = r.problem;
      if (!p.starts_with("ERROR: ") || !p.ends_with("\n") ||
          p.find('\n') != p.size() - 1) {
        return "a misuse that is not one ERROR line";
      }
      for (const std::string_view arg : args) {
        const std::string_view name = arg.substr(0, arg.find('='));
        const option* o = known(name);
        if (o != nullptr &&
            p.find("\"" + std::string(o->name) + "\"") != std::string::npos) {
          return "";
        }
        if (o != nullptr && o->name == "--grade" &&
            p.starts_with("ERROR: --grade ")) {
          return "";
        }
      }
      return "a misuse that names no option given";
    }
    case command::usage: {
      // Not two paths after the options, or --help or --version with others.
      std::size_t i = 0;
      bool alone = false;
      for (; i < n; ++i) {
        if (args[i] == "--") {
          ++i;
          break;
        }
        if (args[i].size() < 2 || args[i][0] != '-') {
          break;
        }
        const option* o = known(args[i]);
        if (o == nullptr) {
          if (n - i == 2) {
            break;
          }
          return "a usage error where an unknown option stands first";
        }
        alone = alone || o->flag == nullptr;
      }
      if (!alone && n - i == 2) {
        return "a usage error for a command line with two paths";
      }
      return "";
    }
  }
  return "an unknown command";
}

}  // namespace fuzz

#endif  // LOSSLESS_FUZZ_ARGS_H_
