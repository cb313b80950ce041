#include "options.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Every option, one line each; --help prints them in this order. A new switch
// is a row here and a flag in `invocation`.
constexpr std::array kOptions = {
    option{"--explain", "",
           "after the report, explain it: the chase, a counterexample, "
           "preservation, keys, a minimal cover, normal forms, 3NF and BCNF "
           "decompositions, a repair",
           &invocation::explain, command::run},
    option{"--json", "",
           "after the report, print that explanation as JSON instead",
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
           "grade ANSWER files against ASSIGNMENT: one JSON line each",
           &invocation::grade, command::run},
    option{"--csv", "", "with --grade, write CSV instead of JSON Lines",
           &invocation::csv, command::run},
    option{"--rubric", "", "with --grade, weigh the checks as FILE says",
           nullptr, command::run, &invocation::rubric},
    option{"--mvd", "",
           "read X->>Y as a multivalued dependency and chase with it too",
           &invocation::mvd, command::run},
    option{"--max-input", "",
           "read at most SIZE bytes of input (default 256M; K, M, G multiply)",
           nullptr, command::run, &invocation::max_input, "SIZE"},
    option{"--help", "-h", "print this help and exit", nullptr, command::help},
    option{"--version", "", "print the version and exit", nullptr,
           command::version},
    option{"--", "", "end the options: a path may then begin with -", nullptr,
           command::run},
};

constexpr std::string_view kEndOfOptions = "--";

// The texts of the usage and the help.
constexpr std::string_view kExample = "example:\n\t";
constexpr std::string_view kExampleTail = " input.txt output.txt\n";
constexpr std::string_view kFormHead = "usage: ";
constexpr std::string_view kFormTail = " [OPTION]... INPUT REPORT\n";
constexpr std::string_view kGradeTail =
    " --grade [--csv] [--rubric FILE] ASSIGNMENT ANSWER...\n";
constexpr std::string_view kAbout =
    "Writes INPUT and the verdict of the tableau test to REPORT.\n";
constexpr std::string_view kDash =
    "An INPUT of - is standard input, a REPORT of - standard output.\n";
constexpr std::string_view kFormat =
    "INPUT: a line per component, names separated by commas (A,B,C),\n"
    "and a line per functional dependency, its sides joined by -> (A,B->C).\n";
constexpr std::string_view kOptionsHead = "options:\n";
constexpr std::string_view kProgram = "lossless ";

const option* find(std::string_view arg) {
  const auto it =
      std::find_if(kOptions.begin(), kOptions.end(), [arg](const option& o) {
        return arg == o.name || (!o.alias.empty() && arg == o.alias);
      });
  return it == kOptions.end() ? nullptr : &*it;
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
  invocation r;
  r.what = what;
  return r;
}

}  // namespace

std::span<const option> options() {
  return kOptions;
}

invocation parse(std::span<const std::string_view> args) {
  invocation r;
  bool alone = false;  // --help or --version was given
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == kEndOfOptions) {
      ++i;
      break;
    }
    // A path: one that does not begin with "-", or "-" itself.
    if (arg.size() < 2 || arg[0] != '-') {
      break;
    }
    const option* o = find(arg);
    if (o == nullptr) {
      // The first of the last two arguments is INPUT, whatever its name.
      if (args.size() - i == 2) {
        break;
      }
      invocation wrong = asking(command::unknown);
      wrong.unknown = arg;
      return wrong;
    }
    if (o->value != nullptr && i + 1 < args.size()) {
      r.*(o->value) = args[++i];
    } else if (o->value != nullptr) {
      return asking(command::usage);
    } else if (o->flag != nullptr) {
      r.*(o->flag) = true;
    } else if (args.size() == 1) {
      return asking(o->alone);
    } else {
      alone = true;
    }
  }
  if (r.grade && !alone && args.size() - i >= 2) {
    r.input = args[i];
    r.answers.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                     args.end());
    return r;
  }
  // The switches of grading mean nothing without it.
  if (alone || args.size() - i != 2 || r.csv || !r.rubric.empty()) {
    return asking(command::usage);
  }
  r.input = args[i];
  r.report = args[i + 1];
  return r;
}

invocation parse(int argc, const char* const* argv) {
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) {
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
  for (const option& o : kOptions) {
    const std::string left = spelt(o);
    s.append("  ").append(left).append(width + 2 - left.size(), ' ');
    s.append(o.text).append("\n");
  }
  return s.append(usage(program));
}

std::string version() {
  std::string s(kProgram);
  return s.append(LOSSLESS_VERSION).append("\n");
}
