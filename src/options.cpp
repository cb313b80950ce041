#include "options.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <initializer_list>
#include <vector>

namespace {

// Every option, one line each; --help prints them in this order. A new switch
// is a row here and a flag in `invocation`.
constexpr std::array kOptions = {
    option{"--explain", "",
           "after the report, explain it: the chase, a counterexample, "
           "preservation, keys, a minimal cover, normal forms, 3NF and BCNF "
           "decompositions, a repair; given INPUT alone, print only that",
           &invocation::explain, command::run},
    option{"--json", "",
           "after the report, print that explanation as JSON instead; given "
           "INPUT alone, only the JSON",
           &invocation::json, command::run},
    option{"--strict", "",
           "treat every warning as an error: print them, write no report",
           &invocation::strict, command::run},
    option{"--status", "",
           "exit 2 when not lossless (0 when lossless, 1 on errors)",
           &invocation::status, command::run},
    option{"--utf8", "", "write the verdict's e acute in UTF-8, not as 0xE9",
           &invocation::utf8, command::run},
    option{"--grade", "",
           "grade each ANSWER file, or the files of an ANSWER folder, against "
           "ASSIGNMENT: a line each, written as soon as it is graded",
           &invocation::grade, command::run},
    option{"--format", "",
           "with --grade, write jsonl (JSON Lines, the default), csv, sheet "
           "(a grade sheet for Moodle or Canvas), gradescope or prairielearn "
           "(a results.json per answer)",
           nullptr, command::run, &invocation::format, "FORMAT"},
    option{"--csv", "", "with --grade, the same as --format csv",
           &invocation::csv, command::run},
    option{"--rubric", "",
           "with --grade, weigh the checks as FILE says; also --rubric=FILE",
           nullptr, command::run, &invocation::rubric},
    option{"--feedback", "",
           "with --grade, add feedback a student can read, as text, markdown "
           "or html",
           nullptr, command::run, &invocation::feedback, "MEDIUM"},
    option{"--files-from", "",
           "with --grade, grade the files FILE lists too, a path a line (- "
           "for standard input)",
           nullptr, command::run, &invocation::files_from},
    option{"--out", "",
           "with --format gradescope or prairielearn, write the results.json "
           "files into DIR",
           nullptr, command::run, &invocation::out, "DIR"},
    option{"--mvd", "",
           "read X->>Y as a multivalued dependency and chase with it too",
           &invocation::mvd, command::run},
    option{"--generate", "",
           "write the exercises SPEC asks for into the folder REPORT names",
           &invocation::generate, command::run},
    option{"--max-input", "",
           "read at most SIZE bytes of input (default 256M; K, M, G multiply)",
           nullptr, command::run, &invocation::max_input, "SIZE"},
    option{"--help", "-h", "print this help and exit", nullptr, command::help},
    option{"--version", "", "print the version and exit", nullptr,
           command::version},
    option{"--", "", "end the options: a path may then begin with -", nullptr,
           command::run},
};

// `parse` compares with this before it calls `find`, so the "--" row of the table serves only the
// listing.
constexpr std::string_view kEndOfOptions = "--";

// The texts of the usage and the help.
constexpr std::string_view kExample = "example:\n\t";
constexpr std::string_view kExampleTail = " input.txt output.txt\n";
constexpr std::string_view kFormHead = "usage: ";
constexpr std::string_view kFormTail = " [OPTION]... INPUT REPORT\n";
constexpr std::string_view kGradeTail =
    " --grade [OPTION]... ASSIGNMENT [ANSWER]...\n";
constexpr std::string_view kAbout =
    "Writes INPUT and the verdict of the tableau test to REPORT.\n";
constexpr std::string_view kDash =
    "An INPUT of - is standard input, a REPORT of - standard output.\n";
constexpr std::string_view kFormat =
    "INPUT: a line per component, names separated by commas (A,B,C),\n"
    "and a line per functional dependency, its sides joined by -> (A,B->C).\n";
constexpr std::string_view kOptionsHead = "options:\n";
constexpr std::string_view kProgram = "lossless ";

// The one-line errors of a command line that is wrong in a way of its own;
// an option's name goes between the head and the tail.
constexpr std::string_view kOptionHead = "ERROR: option \"";
constexpr std::string_view kAfterPathTail =
    "\" comes after a path: options go before the paths\n";
constexpr std::string_view kAloneTail =
    "\" goes alone, without other arguments\n";
constexpr std::string_view kGradeOnlyTail = "\" goes only with --grade\n";
constexpr std::string_view kNeedsTail = "\" needs a ";
constexpr std::string_view kNoValueTail = "\" takes no value after =\n";
constexpr std::string_view kNotGradingTail = "\" does not apply to --grade\n";
constexpr std::string_view kGradeShort =
    "ERROR: --grade needs an assignment and at least one answer\n";

// The result points into the constant table, so it stays valid for the whole run. The test for an
// empty alias keeps an empty `arg` from matching the rows that have none.
const option* find(std::string_view arg) {
  const auto it =
      std::find_if(kOptions.begin(), kOptions.end(), [arg](const option& o) {
        return arg == o.name || (!o.alias.empty() && arg == o.alias);
      });
  return it == kOptions.end() ? nullptr : &*it;
}

// An argument read as an option: the option, and the value after "=" in
// "--rubric=FILE" (`valued`), or null when it names none. "--" and the alias
// take no "=".
struct spelling {
  const option* o = nullptr;
  bool valued = false;
  std::string_view value;
};

spelling spelt_as(std::string_view arg) {
  if (const option* o = find(arg)) {
    return {o, false, {}};
  }
  const std::size_t eq = arg.find('=');
  if (!arg.starts_with("--") || eq == std::string_view::npos) {
    return {};
  }
  const option* o = find(arg.substr(0, eq));
  if (o == nullptr || o->name == kEndOfOptions) {
    return {};
  }
  return {o, true, arg.substr(eq + 1)};
}

// How an option is spelt in the help: "-h, --help" or "--explain".
std::string spelt(const option& o) {
  std::string s;
  if (!o.alias.empty()) {
    s.append(o.alias).append(", ");
  }
  s.append(o.name);
  return o.value != nullptr ? s.append(" ").append(o.what) : s;
}

// A command line that asks for `what` and sets nothing else.
invocation asking(command what) {
  // Starting from a fresh `invocation` drops any switches read before the error or the lone
  // command.
  invocation r;
  r.what = what;
  return r;
}

// A command line wrong as `o`'s name between the head and `tail` says.
invocation misused(const option& o, std::string_view tail) {
  invocation r = asking(command::misuse);
  r.problem.append(kOptionHead).append(o.name).append(tail);
  return r;
}

// A command line that gave `o` no value: how to give it one, as "needs a
// file: --rubric FILE or --rubric=FILE".
invocation valueless(const option& o) {
  invocation r = misused(o, kNeedsTail);
  for (const char c : o.what) {
    r.problem += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  r.problem.append(": ").append(o.name).append(" ").append(o.what);
  r.problem.append(" or ").append(o.name).append("=").append(o.what);
  r.problem += '\n';
  return r;
}

// Whether the command line grades: "--grade" comes before any "--". Then
// its options may come anywhere, as the paths of a long list of answers
// leave them at the end.
bool grading(std::span<const std::string_view> args) {
  for (const std::string_view arg : args) {
    if (arg == kEndOfOptions) {
      return false;
    }
    if (arg == "--grade") {
      return true;
    }
  }
  return false;
}

// The grading command line `r`, or the error of a switch that does not
// apply to grading. The values of its own options, the names of formats and
// media, are the program's to judge (main.cpp).
invocation graded_as(invocation r) {
  // The switches of a report mean nothing to grading: said, not ignored.
  // --status is what grading does anyway (2 when an answer failed).
  for (bool invocation::*f :
       {&invocation::explain, &invocation::json, &invocation::strict,
        &invocation::utf8, &invocation::mvd}) {
    if (r.*f) {
      const auto o = std::find_if(kOptions.begin(), kOptions.end(),
                                  [f](const option& x) { return x.flag == f; });
      return misused(*o, kNotGradingTail);
    }
  }
  return r;
}

}  // namespace

std::span<const option> options() {
  return kOptions;
}

invocation parse(std::span<const std::string_view> args) {
  invocation r;
  const option* alone = nullptr;  // --help or --version, given with others
  bool ended = false;             // "--" ended the options
  const bool any_order = grading(args);
  std::vector<std::string_view> loose;  // paths among the options
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == kEndOfOptions) {
      ended = true;
      ++i;
      break;
    }
    // A path: one that does not begin with "-", or "-" itself.
    if (arg.size() < 2 || arg[0] != '-') {
      if (any_order) {
        loose.push_back(arg);
        continue;
      }
      break;
    }
    const spelling s = spelt_as(arg);
    const option* o = s.o;
    if (o == nullptr) {
      // The first of the last two arguments is INPUT, whatever its name.
      if (!any_order && args.size() - i == 2) {
        break;
      }
      invocation wrong = asking(command::unknown);
      wrong.unknown = arg;
      return wrong;
    }
    if (o->value == nullptr && s.valued) {
      return misused(*o, kNoValueTail);
    }
    if (o->value != nullptr) {
      if (!s.valued && i + 1 == args.size()) {
        return valueless(*o);
      }
      const std::string_view value = s.valued ? s.value : args[++i];
      if (value.empty()) {
        return valueless(*o);
      }
      r.*(o->value) = value;
    } else if (o->flag != nullptr) {
      r.*(o->flag) = true;
    } else if (args.size() == 1) {
      return asking(o->alone);
    } else if (alone == nullptr) {
      alone = o;
    }
  }
  loose.insert(loose.end(), args.begin() + static_cast<std::ptrdiff_t>(i),
               args.end());
  const std::span<const std::string_view> paths = loose;
  // An option among the paths was meant as one, but for the last of two
  // paths, which is REPORT whatever its name, as it always was; after "--"
  // every argument is a path.
  if (!ended && (r.grade || paths.size() != 2)) {
    for (const std::string_view arg : paths) {
      const spelling s = spelt_as(arg);
      if (s.o != nullptr && s.o->name != kEndOfOptions) {
        return misused(*s.o, kAfterPathTail);
      }
    }
  }
  if (alone != nullptr) {
    return misused(*alone, kAloneTail);
  }
  // The switches of grading mean nothing without it.
  if (!r.grade) {
    for (const std::string_view name :
         {"--format", "--csv", "--rubric", "--feedback", "--files-from",
          "--out"}) {
      const option* o = find(name);
      if (o->flag != nullptr ? r.*(o->flag) : !(r.*(o->value)).empty()) {
        return misused(*o, kGradeOnlyTail);
      }
    }
  }
  if (r.grade) {
    r = graded_as(std::move(r));
    if (r.what != command::run) {
      return r;
    }
    if (paths.empty() || (paths.size() < 2 && r.files_from.empty())) {
      invocation wrong = asking(command::misuse);
      wrong.problem = kGradeShort;
      return wrong;
    }
    r.input = paths[0];
    r.answers.assign(paths.begin() + 1, paths.end());
    return r;
  }
  // INPUT alone: only the explanation, and no report.
  if (paths.size() == 1 && (r.explain || r.json)) {
    r.input = paths[0];
    return r;
  }
  if (paths.size() != 2) {
    return asking(command::usage);
  }
  r.input = paths[0];
  r.report = paths[1];
  return r;
}

invocation parse(int argc, const char* const* argv) {
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) {
    // These views borrow from `argv`, but the `invocation` holds strings of its own, so it may
    // outlive them.
    args.emplace_back(argv[i]);
  }
  return parse(args);
}

std::string usage(std::string_view program) {
  std::string s(kExample);
  return s.append(program).append(kExampleTail);
}

std::string help(std::string_view program) {
  std::string s(kFormHead);
  s.append(program).append(kFormTail);
  s.append(kFormHead).append(program).append(kGradeTail);
  s.append(kAbout).append(kDash).append(kFormat).append(kOptionsHead);
  std::size_t width = 0;
  for (const option& o : kOptions) {
    width = std::max(width, spelt(o).size());
  }
  // Each text starts two columns past the longest spelling and is wrapped
  // at its blanks; its later lines start in that same column.
  const std::size_t indent = 2 + width + 2;
  for (const option& o : kOptions) {
    const std::string left = spelt(o);
    s.append("  ").append(left).append(width + 2 - left.size(), ' ');
    std::size_t column = indent;
    std::string_view rest = o.text;
    for (bool first = true; !rest.empty(); first = false) {
      const std::size_t blank = rest.find(' ');
      const std::string_view word = rest.substr(0, blank);
      rest.remove_prefix(blank == std::string_view::npos ? rest.size()
                                                         : blank + 1);
      if (!first && column + 1 + word.size() > kHelpWidth) {
        s.append("\n").append(indent, ' ');
        column = indent;
      } else if (!first) {
        s.append(" ");
        ++column;
      }
      s.append(word);
      column += word.size();
    }
    s.append("\n");
  }
  return s.append(usage(program));
}

std::string version() {
  std::string s(kProgram);
  return s.append(LOSSLESS_VERSION).append("\n");
}
