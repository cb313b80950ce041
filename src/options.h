// The command line: `lossless [OPTION]... INPUT REPORT`, `lossless --explain
// INPUT` or `--json INPUT` for the explanation alone, `lossless --grade` with
// an assignment and answers, and --help or --version alone. Options come
// before the paths, or anywhere under --grade; `--` ends them; a path "-" is
// a standard stream.
#ifndef LOSSLESS_OPTIONS_H_
#define LOSSLESS_OPTIONS_H_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What the command line asks for.
enum class command {
  run,      // decide INPUT and write REPORT
  help,     // print the help
  version,  // print the version
  usage,    // a wrong argument count: print the error and the usage
  unknown,  // an unknown option: print the error and the usage
  misuse,   // any other mistake: print its one-line error, `problem`
};

// The command line, read.
struct invocation {
  command what = command::run;
  bool explain = false;  // print the explanation once the report is written
  bool json = false;     // print the explanation as JSON instead of text
  bool strict = false;   // any warning is an error, and no report is written
  bool status = false;   // exit 2 for a lossy verdict
  bool utf8 = false;     // write the verdict's e acute as UTF-8
  bool mvd = false;      // read "->>" lines as multivalued dependencies
  std::string input;     // "-" for standard input
  std::string report;    // "-" for standard output, empty for no report
  std::string unknown;   // the unknown option, as given
  std::string problem;   // the misuse's "ERROR: ..." line, newline included
  // Grading: `lossless --grade [OPTION]... ASSIGNMENT [ANSWER]...` reads
  // `input` as the assignment and grades each of `answers`, then each file
  // `files_from` lists. Its options may come anywhere before "--".
  bool grade = false;
  bool csv = false;                  // --format csv, as it was first spelt
  std::string rubric;                // the rubric file, or empty
  std::string format;                // --format's name, or empty for jsonl
  std::string feedback;              // --feedback's medium, or empty
  std::string out;                   // --out's folder, or empty
  std::string files_from;            // --files-from's list, or empty
  std::vector<std::string> answers;  // the answer files, in order
  // `lossless --generate SPEC OUTDIR`: `input` is the spec, `report` the
  // folder the exercises go to.
  bool generate = false;
  // --max-input's size as given, or empty for the default.
  std::string max_input;
};

// One option. A switch sets its flag; --help and --version stand alone and
// ask for their command; `--` does neither and ends the options.
struct option {
  std::string_view name;   // "--explain"
  std::string_view alias;  // "-h", or empty
  std::string_view text;   // its line in the help
  bool invocation::*flag;  // the switch it sets, or null
  command alone;           // the command it stands for alone, or run
  // An option that takes a value, the next argument or what follows "=" in
  // "--rubric=FILE", or null.
  std::string invocation::*value = nullptr;
  std::string_view what = "FILE";  // how the help names the value
};

// Every option, in the order the help lists them.
[[nodiscard]] std::span<const option> options();

// Reads the arguments after the program name.
[[nodiscard]] invocation parse(std::span<const std::string_view> args);
[[nodiscard]] invocation parse(int argc, const char* const* argv);

// The two usage lines printed after a command-line error: "example:", then a
// tab, `program` and " input.txt output.txt".
[[nodiscard]] std::string usage(std::string_view program);

// What --help prints: the form of the command ("usage: ..."), what it does,
// the input format in two lines, each option with its text wrapped to fit 80
// columns, and the usage's example.
[[nodiscard]] std::string help(std::string_view program);

// The widest line --help prints, for a program name of up to 18 characters
// ("lossless", as it is installed, or "./build/lossless").
inline constexpr std::size_t kHelpWidth = 80;

// What --version prints: "lossless" and the version, and a newline.
[[nodiscard]] std::string version();

#endif  // LOSSLESS_OPTIONS_H_
