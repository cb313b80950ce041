// Timings of the fast chase against the pass-based tableau, and of whole runs
// of the program on inputs that a dense tableau or a pass-based chase cannot
// handle. Medians of five repetitions; the ratios at the end compare figures
// measured in the same run, which is what counts on a shared machine.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "acyclic.h"
#include "analysis.h"
#include "basis.h"
#include "engine.h"
#include "explain.h"
#include "explanation.h"
#include "gen.h"
#include "generate.h"
#include "input.h"
#include "json.h"
#include "mvd_chase.h"
#include "support.h"
#include "tableau.h"

namespace {

const std::string kBin = LOSSLESS_BIN;

std::string scratch(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir != nullptr ? dir : "/tmp") + "/lossless-bench-" + name;
}

// Writes `text` to a scratch file once per name and returns its path.
std::string file_of(const std::string& name, const std::string& text) {
  std::string path = scratch(name + ".txt");
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Whole runs are started by a small process forked before the benchmark has
// allocated anything: a child's peak memory as the kernel reports it starts
// from its parent's, so a large parent would hide the program's own figure.
class launcher {
 public:
  void start() {
    int ask[2];
    int tell[2];
    if (pipe(ask) != 0 || pipe(tell) != 0) {
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      close(ask[1]);
      close(tell[0]);
      serve(ask[0], tell[1]);
      _exit(0);
    }
    close(ask[0]);
    close(tell[1]);
    to_ = ask[1];
    from_ = tell[0];
  }

  // Runs the program on `input`, with `option` first when it is given;
  // returns its peak memory in MiB, or -1.
  double run(const std::string& input, const std::string& option = "") const {
    const std::string line = option + '\t' + input + "\n";
    double mib = -1;
    if (write(to_, line.data(), line.size()) ==
            static_cast<ssize_t>(line.size()) &&
        read(from_, &mib, sizeof mib) != static_cast<ssize_t>(sizeof mib)) {
      mib = -1;
    }
    return mib;
  }

 private:
  static void serve(int in, int out) {
    std::string path;
    char ch = 0;
    while (read(in, &ch, 1) == 1) {
      if (ch != '\n') {
        path += ch;
        continue;
      }
      double mib = -1;
      const pid_t pid = fork();
      if (pid == 0) {
        // The line is the option (perhaps none), a tab and the input's path.
        const std::size_t tab = path.find('\t');
        const std::string option = path.substr(0, tab);
        const std::string input = path.substr(tab + 1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        const std::string report = scratch("report.txt");
        if (option.empty()) {
          execl(kBin.c_str(), kBin.c_str(), input.c_str(), report.c_str(),
                static_cast<char*>(nullptr));
        } else {
          execl(kBin.c_str(), kBin.c_str(), option.c_str(), input.c_str(),
                report.c_str(), static_cast<char*>(nullptr));
        }
        _exit(127);
      }
      int status = 0;
      rusage usage{};
      if (pid > 0 && wait4(pid, &status, 0, &usage) == pid &&
          WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        mib = static_cast<double>(usage.ru_maxrss) / 1024.0;
      }
      if (write(out, &mib, sizeof mib) != static_cast<ssize_t>(sizeof mib)) {
        return;
      }
      path.clear();
    }
  }

  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
};

launcher& programs() {
  static launcher l;
  return l;
}

void whole_run(benchmark::State& state, const std::string& path,
               const std::string& option = "") {
  double peak = 0;
  bool failed = false;
  for (auto _ : state) {
    const double mib = programs().run(path, option);
    failed = failed || mib < 0;
    peak = std::max(peak, mib);
  }
  if (failed) {
    state.SkipWithError("the program failed");
  }
  state.counters["peak_MiB"] = peak;
}

bool reference(const std::string& text) {
  return lossless(read(text));
}

bool fast(const std::string& text, effort* work = nullptr) {
  return decide(read(text), work);
}

const std::string& random_text() {
  static const std::string text = gen::random(300, 100, 500, 1);
  return text;
}

const std::string& large_random_text() {
  static const std::string text = gen::random(3000, 1000, 5000, 1);
  return text;
}

void BM_RandomReference(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(reference(random_text()));
  }
}

void BM_RandomEngine(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(fast(random_text()));
  }
}

void BM_LargeRandomEngine(benchmark::State& state) {
  effort work;
  for (auto _ : state) {
    work = effort{};
    benchmark::DoNotOptimize(fast(large_random_text(), &work));
  }
  state.counters["merges"] = static_cast<double>(work.merges);
}

// The reverse chain, as a whole run of the program.
void BM_ChainRun(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::string text = gen::chain(n);
  effort work;
  benchmark::DoNotOptimize(fast(text, &work));
  state.counters["merges"] = static_cast<double>(work.merges);
  whole_run(state, file_of("chain" + std::to_string(n), text));
}

// The reverse chain explained: the pass-based chase moves row 1 on by one
// column per pass, so the steps, and the text, grow with the square of the
// links; beyond 100 links the tableaux are left out.
void BM_ChainExplainRun(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  whole_run(state, file_of("chain" + std::to_string(n), gen::chain(n)),
            "--explain");
}

// Inputs of a few dozen kilobytes whose explanation, left unbounded, ran
// for minutes or out of memory: the budgets of the chase shown, of the
// preservation test and of the repair's chases keep each to seconds.
std::string bounded_text(const std::string& shape) {
  std::string text;
  const auto lines = [&](std::size_t n, const auto& line) {
    for (std::size_t i = 0; i < n; ++i) {
      text += line(i) + '\n';
    }
  };
  const auto a = [](std::size_t i) { return gen::attr(i); };
  if (shape == "star") {  // K,Ai then K->Ai: n steps per dependency
    lines(2000, [&](std::size_t i) { return "K," + a(i); });
    lines(2000, [&](std::size_t i) { return "K->" + a(i); });
  } else if (shape == "chain") {  // Ai,Ai+1 then Ai->Ai+1
    text = gen::forward(2000);
  } else if (shape == "wide_rhs") {  // 16 components, one 25,000-name side
    lines(16, [&](std::size_t i) { return "K,B" + std::to_string(i); });
    text += "K->";
    for (std::size_t i = 0; i < 25000; ++i) {
      gen::add(text, i, a(i));
    }
    text += '\n';
  } else if (shape == "singles") {  // 8,000 one-name components: lossy
    text = gen::singles(8000);
  } else {  // random: 2,000 components, the first seed that is lossy
    for (unsigned seed = 1;; ++seed) {
      text = gen::random(2000, 2000, 3600, seed);
      if (!decide(read(text))) {
        break;
      }
    }
  }
  return text;
}

void explain_run(benchmark::State& state, const char* shape,
                 const char* option) {
  const std::string text = bounded_text(shape);
  state.counters["input_KB"] = static_cast<double>(text.size()) / 1000.0;
  whole_run(state, file_of(std::string("bounded_") + shape, text), option);
}

void BM_SinglesRun(benchmark::State& state) {
  whole_run(state, file_of("singles", gen::singles(100000)));
}

const std::string& short_lines_path() {
  static const std::string path = file_of("short", gen::short_lines(50U << 20));
  return path;
}

void BM_ShortLinesRun(benchmark::State& state) {
  whole_run(state, short_lines_path());
}

// The least any run must do: read the file, split its lines and names,
// intern the names and write the echo, once.
void read_split_intern(const std::string& path, const std::string& out) {
  struct hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const {
      return std::hash<std::string_view>{}(s);
    }
  };
  std::FILE* in = std::fopen(path.c_str(), "r");
  std::string text;
  std::vector<char> buf(1 << 16);
  std::size_t got = 0;
  while ((got = std::fread(buf.data(), 1, buf.size(), in)) > 0) {
    text.append(buf.data(), got);
  }
  std::fclose(in);
  std::unordered_map<std::string, std::size_t, hash, std::equal_to<>> ids;
  std::vector<std::string_view> pieces;
  std::size_t total = 0;
  each_line(text, [&](std::string_view line, std::uint32_t) {
    const std::size_t arrow = line.find("->");
    explode(arrow == std::string_view::npos
                ? line
                : std::string_view(line).substr(0, arrow),
            ",", pieces);
    if (arrow != std::string_view::npos) {
      std::vector<std::string_view> right;
      explode(line.substr(arrow + 2), ",", right);
      pieces.insert(pieces.end(), right.begin(), right.end());
    }
    for (const std::string_view name : pieces) {
      auto it = ids.find(name);
      if (it == ids.end()) {
        it = ids.emplace(name, ids.size()).first;
      }
      total += it->second;
    }
  });
  benchmark::DoNotOptimize(total);
  std::FILE* echo = std::fopen(out.c_str(), "w");
  std::fwrite(text.data(), 1, text.size(), echo);
  std::fclose(echo);
}

void minimal_loop(benchmark::State& state, const std::string& path) {
  const std::string out = scratch("echo.txt");
  for (auto _ : state) {
    read_split_intern(path, out);
  }
}

// An exercise of the size people write by hand: 30 names, 8 components of
// two to eight names, 30 dependencies.
const std::string& hand_sized_text() {
  static const std::string text = gen::random(8, 30, 30, 7, 8);
  return text;
}

// The verdict alone, which the program writes before anything is explained.
void BM_HandSizedVerdict(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(fast(hand_sized_text()));
  }
}

// The whole --explain text, the analyses included.
void BM_HandSizedExplain(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(text_of(explained(read(hand_sized_text()))));
  }
}

void analyses(benchmark::State& state, const std::string& text) {
  const model m = read(text);
  const budgets b = scaled(m);
  const bool verdict = decide(m);  // known before --explain runs
  analysis a;
  for (auto _ : state) {
    a = analyse(m, b, verdict);
    benchmark::DoNotOptimize(a);
  }
  state.counters["keys"] = static_cast<double>(a.keys.keys.size());
  state.counters["repair_tried"] = static_cast<double>(a.fix.tried);
}

void BM_HandSizedAnalysis(benchmark::State& state) {
  analyses(state, hand_sized_text());
}

// 2^15 keys over 31 names: the keys, the component and the BCNF check of R
// all run out of budget.
void BM_ManyKeysAnalysis(benchmark::State& state) {
  analyses(state, gen::pairs(15));
}

// 1000 names and 5000 dependencies: the budgets shrink with the input.
void BM_LargeRandomAnalysis(benchmark::State& state) {
  analyses(state, large_random_text());
}

// A large set of dependencies over a few names (gen::dependency_set: N
// dependencies over M names, the arguments). The polynomial sections, the
// minimal cover, the 3NF synthesis and the BCNF decomposition, run to their
// end whatever the size; the counters say they did.
void dependency_counters(benchmark::State& state, const analysis& a) {
  state.counters["cover"] = static_cast<double>(a.cover.size());
  state.counters["synthesis_made"] = a.synthesis().done ? 1 : 0;
  state.counters["bcnf_pieces"] = static_cast<double>(a.bcnf().comps.size());
}

const std::string& dependency_text(const benchmark::State& state) {
  static std::map<std::pair<std::int64_t, std::int64_t>, std::string> texts;
  std::string& text = texts[{state.range(0), state.range(1)}];
  if (text.empty()) {
    text = gen::dependency_set(static_cast<std::size_t>(state.range(0)),
                               static_cast<std::size_t>(state.range(1)));
  }
  return text;
}

// The whole --explain text, every section as the program builds it.
void BM_DependencySetExplain(benchmark::State& state) {
  const std::string& text = dependency_text(state);
  explanation e;
  for (auto _ : state) {
    e = explained(read(text));
    benchmark::DoNotOptimize(text_of(e));
  }
  dependency_counters(state, *e.analyses);
}

// The polynomial sections alone: the exponential ones (the keys, the
// components, the repair) are given no budget.
void BM_DependencySetCover(benchmark::State& state) {
  const model m = read(dependency_text(state));
  budgets polynomial;
  polynomial.keys = polynomial.components = polynomial.repair = 0;
  const bool verdict = decide(m);
  analysis a;
  for (auto _ : state) {
    a = analyse(m, polynomial, verdict);
    benchmark::DoNotOptimize(a);
  }
  dependency_counters(state, a);
}

// A class's exercises generated: 100 of 6 to 8 names to each of three
// specs, and 300 variants, one per student, of the first.
void BM_GenerateExercises(benchmark::State& state, const char* text) {
  const auto spec = std::get<exercise_spec>(spec_of(text));
  std::size_t made = 0;
  for (auto _ : state) {
    const auto xs = generated(spec);
    made = std::get<std::vector<exercise>>(xs).size();
    benchmark::DoNotOptimize(made);
  }
  state.counters["exercises"] = static_cast<double>(made);
}
BENCHMARK_CAPTURE(BM_GenerateExercises, any_100, "names: 6-8\ncount: 100\n")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK_CAPTURE(BM_GenerateExercises, third_not_bcnf_100,
                  "names: 6-8\nform: 3NF\ncount: 100\n")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK_CAPTURE(BM_GenerateExercises, lossy_not_preserving_100,
                  "names: 6-8\ndecomposition: lossy\npreserving: no\n"
                  "count: 100\n")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK_CAPTURE(BM_GenerateExercises, class_of_300,
                  "names: 6-8\ncount: 300\n")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

// The same --explain as a whole run of the program, its peak memory beside.
void BM_DependencySetExplainRun(benchmark::State& state) {
  const std::string name = "dependency_set" + std::to_string(state.range(0)) +
                           "_" + std::to_string(state.range(1));
  whole_run(state, file_of(name, dependency_text(state)), "--explain");
}

void BM_ShortLinesMinimalLoop(benchmark::State& state) {
  minimal_loop(state, short_lines_path());
}

// The shapes built to defeat the fast chase. Each runs in the library, once
// through the fast chase and once through the plain pass-based chase with
// union-find (tests/support), or as a whole run of the program beside the
// minimal loop on the same file where the plain chase cannot store the
// tableau. Sizes are a factor 4 apart.

std::string make(const char* name, std::size_t n) {
  const std::string shape = name;
  if (shape == "long_left") {
    return gen::long_left(n, 256);
  }
  if (shape == "staircase") {
    return gen::staircase(n, 256);
  }
  if (shape == "readers") {
    return gen::readers(n);
  }
  if (shape == "forward") {
    return gen::forward(n);
  }
  if (shape == "forward_reversed") {
    return gen::forward(n, true);
  }
  if (shape == "fixpoint") {
    return gen::fixpoint(n);
  }
  if (shape == "singles") {
    return gen::singles(n);
  }
  if (shape == "many_deps") {
    return gen::many_deps(n);
  }
  // The reader's shapes: n one-name lines N0..N(n-1); n dependencies Ai->Bj
  // over 1,000 names a side, after one component A0,B0; and about n bytes of
  // short lines.
  if (shape == "one_name") {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) {
      text += gen::named("N", i);
      text += '\n';
    }
    return text;
  }
  if (shape == "pair_deps") {
    std::mt19937 rng(1);
    std::string text = "A0,B0\n";
    for (std::size_t i = 0; i < n; ++i) {
      text += gen::named("A", rng() % 1000);
      text += "->";
      text += gen::named("B", rng() % 1000);
      text += '\n';
    }
    return text;
  }
  if (shape == "short") {
    return gen::short_lines(n);
  }
  if (shape == "outside_deps") {
    return gen::outside_deps(n);
  }
  if (shape == "fixpoint_long") {
    return gen::fixpoint_long(n);
  }
  if (shape == "huge_rhs") {
    return gen::huge_rhs(n, 256);
  }
  // Long left sides and staircases over 1,024 rows, whose tableaux pass
  // 2^25 cells at 32,768 names, and blocks of 1,024 rows: `blocks` in 8
  // groups, `blocksG` in G.
  if (shape == "long_left_1k") {
    return gen::long_left(n, 1024);
  }
  if (shape == "staircase_1k") {
    return gen::staircase(n, 1024);
  }
  if (shape.rfind("blocks", 0) == 0) {
    const std::size_t groups =
        shape.size() > 6 ? std::strtoull(shape.c_str() + 6, nullptr, 10) : 8;
    return gen::blocks(n, 1024, std::max<std::size_t>(groups, 1));
  }
  if (shape == "hub") {
    return gen::hub(n);
  }
  if (shape == "hub_cold") {
    return gen::hub(n, true);
  }
  if (shape == "many_keys") {
    return gen::many_keys(n);
  }
  return gen::chain(n);
}

const std::string& text_of(const char* shape, std::size_t n) {
  static std::map<std::string, std::string> texts;
  std::string& text = texts[std::string(shape) + std::to_string(n)];
  if (text.empty()) {
    text = make(shape, n);
  }
  return text;
}

void engine_on(benchmark::State& state, const char* shape) {
  const std::string& text =
      text_of(shape, static_cast<std::size_t>(state.range(0)));
  const model m = read(text);
  effort work;
  for (auto _ : state) {
    work = effort{};
    benchmark::DoNotOptimize(decide(m, &work));
  }
  state.counters["merges"] = static_cast<double>(work.merges);
  state.counters["lookups"] = static_cast<double>(work.lookups);
  state.counters["passes"] = static_cast<double>(work.passes);
  state.counters["sweeps"] = static_cast<double>(work.sweeps);
}

void plain_on(benchmark::State& state, const char* shape) {
  const model m =
      read(text_of(shape, static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) {
    benchmark::DoNotOptimize(plain(m));
  }
}

void run_on(benchmark::State& state, const char* shape) {
  const auto n = static_cast<std::size_t>(state.range(0));
  whole_run(state, file_of(shape + std::to_string(n), text_of(shape, n)));
}

void loop_on(benchmark::State& state, const char* shape) {
  const auto n = static_cast<std::size_t>(state.range(0));
  minimal_loop(state, file_of(shape + std::to_string(n), text_of(shape, n)));
}

// Grading: an exercise over six names and 10,000 answer files of textbook
// size (two to four components, now and then a dependency, a title line or a
// reason), written once under the scratch folder.
std::vector<std::string> grading_files() {
  static std::vector<std::string> paths = [] {
    std::vector<std::string> out;
    out.push_back(file_of("grade-assignment",
                          "A,B,C,D,E,F\nA->B\nB->C\nA,D->E\nE->F\n"
                          "target: 3NF\n"));
    std::mt19937 rng(10000);
    const std::string names = "ABCDEF";
    for (int k = 0; k < 10000; ++k) {
      std::string text = rng() % 10 == 0 ? "Exercise 3\n" : "";
      const std::size_t comps = 2 + rng() % 3;
      for (std::size_t c = 0; c < comps; ++c) {
        std::string line;
        for (const char name : names) {
          if (rng() % 2 == 0) {
            line += line.empty() ? "" : ",";
            line += name;
          }
        }
        text += (line.empty() ? "A" : line) + "\n";
      }
      text += rng() % 4 == 0 ? "A->B\nB->C\nA,D->E\nE->F\n" : "";
      text += rng() % 4 == 0 ? "keys: A,D\n" : "";
      text += rng() % 4 == 0 ? "cover: A->B; B->C; A,D->E; E->F\n" : "";
      text += rng() % 4 == 0 ? "nf: 1NF because A->B\n" : "";
      out.push_back(file_of("grade-" + std::to_string(k), text));
    }
    return out;
  }();
  return paths;
}

// An exercise over 40 names and 300 random dependencies of one to three
// names on the left, and 10,000 answers of three to six components of two to
// six names each, now and then with a key or a claim: the exercise, then the
// answers. The first 1,000 are the same whatever the count.
const std::vector<std::string>& forty_name_all() {
  static const std::vector<std::string> paths = [] {
    std::vector<std::string> out;
    std::mt19937 rng(40);
    const auto name = [](std::size_t i) { return gen::named("N", i); };
    const std::string task = gen::forty_names(rng);
    out.push_back(file_of("grade40-assignment", task + "target: 3NF\n"));
    for (int a = 0; a < 10000; ++a) {
      std::string text;
      const std::size_t comps = 3 + rng() % 4;
      for (std::size_t c = 0; c < comps; ++c) {
        const std::size_t k = 2 + rng() % 5;
        for (std::size_t j = 0; j < k; ++j) {
          gen::add(text, j, name(rng() % 40));
        }
        text += '\n';
      }
      text += rng() % 4 == 0 ? "keys: N1,N2\n" : "";
      text += rng() % 4 == 0 ? "nf: 1NF because N1->N2\n" : "";
      out.push_back(file_of("grade40-" + std::to_string(a), text));
    }
    return out;
  }();
  return paths;
}

// One whole run of `lossless --grade` over `files`, the assignment first.
void grade_run(benchmark::State& state, const std::vector<std::string>& files) {
  std::vector<std::string> args = {kBin, "--grade"};
  args.insert(args.end(), files.begin(), files.end());
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& a : args) {
    argv.push_back(a.data());
  }
  argv.push_back(nullptr);
  for (auto _ : state) {
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execv(kBin.c_str(), argv.data());
      _exit(127);
    }
    int status = 0;
    // Status 2: some answers did not pass, as expected.
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 2) {
      state.SkipWithError("the program failed");
    }
  }
}

// One whole run of `lossless --grade` over the 10,000 answers.
void BM_GradeTenThousandRun(benchmark::State& state) {
  grade_run(state, grading_files());
}

// The 40-name exercise and its first `n` answers.
std::vector<std::string> forty_name_files(std::size_t n) {
  const std::vector<std::string>& all = forty_name_all();
  return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(
                                         std::min(n + 1, all.size()))};
}

// One whole run over the first n answers to the 40-name exercise: the
// assignment's own work is done once, so from 1,000 to 10,000 answers the
// time grows by about 10, each answer paying for its components alone.
void BM_GradeFortyNamesRun(benchmark::State& state) {
  grade_run(state, forty_name_files(static_cast<std::size_t>(state.range(0))));
}

// One answer of n two-name components over a chain of 200 names (random
// pairs, so that many repeat): the components check looks up each set
// among the others, and at n and 4n the time grows by about 4, not 16.
std::vector<std::string> wide_answer_files(std::size_t n) {
  std::vector<std::string> out;
  std::string task;
  for (std::size_t i = 0; i < 200; ++i) {
    gen::add(task, i, gen::named("N", i));
  }
  task += '\n';
  for (std::size_t i = 0; i + 1 < 200; ++i) {
    task += gen::named("N", i) + "->" + gen::named("N", i + 1) + '\n';
  }
  out.push_back(file_of("grade-wide-assignment", task));
  std::mt19937 rng(static_cast<std::uint32_t>(n));
  std::string text;
  for (std::size_t c = 0; c < n; ++c) {
    text += gen::named("N", rng() % 200) + "," + gen::named("N", rng() % 200) +
            '\n';
  }
  out.push_back(file_of("grade-wide-" + std::to_string(n), text));
  return out;
}

void BM_GradeOneWideAnswerRun(benchmark::State& state) {
  grade_run(state, wide_answer_files(static_cast<std::size_t>(state.range(0))));
}

// The output of --json on shapes whose BCNF pieces nest, in bytes per byte
// of input ("out_per_in"): a split names its piece by number past a bound
// linear in the input (doc/json.md), so the ratio stays flat from n to 4n.
// The forward chain parts one link off a piece of all the names left; the
// outside chain does the same on names that no component holds.
std::string nested_text(std::int64_t shape, std::size_t n) {
  if (shape == 0) {
    return gen::forward(n);
  }
  std::string text = "A\n";
  for (std::size_t i = 0; i < n; ++i) {
    text += gen::named("N", i) + "->" + gen::named("N", i + 1) + "\n";
  }
  return text;
}

void BM_JsonOfNestedPieces(benchmark::State& state) {
  const std::string text =
      nested_text(state.range(0), static_cast<std::size_t>(state.range(1)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = json_of(explained(text)).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["out_per_in"] =
      static_cast<double>(bytes) / static_cast<double>(text.size());
}

// --explain on n components of two names each, no dependency: each
// component's analysis is linear in its own names, so 4n costs about 4
// times n.
void BM_TwoNameComponentsExplainRun(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::string text;
  for (std::size_t i = 0; i < n; ++i) {
    text += gen::named("A", i) + "," + gen::named("B", i) + "\n";
  }
  whole_run(state, file_of("twos" + std::to_string(n), text), "--explain");
}

// The chase with multivalued dependencies on gen::mvd_mix(n), whose chase in
// order makes n^(n+1) + 1 rows before it can say "not lossless"; no
// dependency reads the Ai columns, so the chase for the verdict keeps only
// whether a cell there is distinguished, and makes at most 2^n + 1.
void BM_MvdChase(benchmark::State& state) {
  const model m =
      read(gen::mvd_mix(static_cast<std::size_t>(state.range(0))), true);
  mvd_chased chased;
  for (auto _ : state) {
    chased = chase_mvd(m);
    benchmark::DoNotOptimize(chased);
  }
  state.counters["rows"] = static_cast<double>(chased.rows);
}

// Acyclic decompositions under --mvd (gen::mvd_two, mvd_star, mvd_chain, by
// range(0); range(1) names), all lossless: decided by the join tree and the
// dependency basis (decide_mvd), no budget.
std::string acyclic_text(std::int64_t shape, std::int64_t names) {
  const auto n = static_cast<std::size_t>(names);
  return shape == 0   ? gen::mvd_two(n)
         : shape == 1 ? gen::mvd_star(n)
                      : gen::mvd_chain(n);
}

void BM_MvdAcyclic(benchmark::State& state) {
  const model m = read(acyclic_text(state.range(0), state.range(1)), true);
  mvd_verdict verdict = mvd_verdict::lossy;
  for (auto _ : state) {
    verdict = decide_mvd(m);
    benchmark::DoNotOptimize(verdict);
  }
  if (verdict != mvd_verdict::lossless) {
    state.SkipWithError("not lossless");
  }
}

// The same inputs through the chase alone, as the program decided them
// before the join tree: the figure is the time to pass its budget.
void BM_MvdAcyclicChase(benchmark::State& state) {
  const model m = read(acyclic_text(state.range(0), state.range(1)), true);
  mvd_chased chased;
  for (auto _ : state) {
    chased = chase_mvd(m);
    benchmark::DoNotOptimize(chased);
  }
  state.counters["rows"] = static_cast<double>(chased.rows);
  state.counters["over_budget"] =
      chased.verdict == mvd_verdict::over_budget ? 1 : 0;
}

// A whole run of the program with --mvd on them.
void BM_MvdAcyclicRun(benchmark::State& state) {
  const std::string name = "mvd_acyclic" + std::to_string(state.range(0)) +
                           "_" + std::to_string(state.range(1));
  whole_run(state, file_of(name, acyclic_text(state.range(0), state.range(1))),
            "--mvd");
}

// The chase for the verdict on random cyclic inputs, gen::mvd_random(n, 1)
// (n components over n/3 names, n/2 functional and n/4 multivalued
// dependencies): the rows it made, the work it counted, and whether it
// decided (1) or spent its budget of work (0).
void BM_MvdRandom(benchmark::State& state) {
  const model m =
      read(gen::mvd_random(static_cast<std::size_t>(state.range(0)), 1), true);
  mvd_chased chased;
  for (auto _ : state) {
    chased = chase_mvd(m);
    benchmark::DoNotOptimize(chased);
  }
  state.counters["rows"] = static_cast<double>(chased.rows);
  state.counters["work"] = static_cast<double>(chased.work);
  state.counters["decided"] =
      chased.verdict == mvd_verdict::over_budget ? 0.0 : 1.0;
}

// The explanation of a star of n multivalued dependencies, components K,Ai
// and K->>Ai, with --mvd: its chase shown and the 4NF checks, which take a
// dependency basis per left side tried, each over n dependencies and n + 1
// columns. Its peak is the chase's tableau.
void BM_MvdStarExplained(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::string text;
  for (std::size_t i = 0; i < n; ++i) {
    text += "K,A" + std::to_string(i) + "\n";
  }
  for (std::size_t i = 0; i < n; ++i) {
    text += "K->>A" + std::to_string(i) + "\n";
  }
  const model m = read(text, true);
  for (auto _ : state) {
    explanation e = explained(model(m));
    benchmark::DoNotOptimize(e);
  }
}

// The chase on gen::three_part_join(n): the rows of a three-part join
// dependency matched up through the columns the parts share.
void BM_MvdJoin(benchmark::State& state) {
  const model m = read(
      gen::three_part_join(static_cast<std::size_t>(state.range(0))), true);
  mvd_chased chased;
  for (auto _ : state) {
    chased = chase_mvd(m);
    benchmark::DoNotOptimize(chased);
  }
  state.counters["work"] = static_cast<double>(chased.work);
  if (chased.verdict != mvd_verdict::lossy) {
    state.SkipWithError("not lossy");
  }
}

// Five repetitions each, reported as mean, median and spread.
#define LOSSLESS_BENCH(fn)                                         \
  BENCHMARK(fn)->Repetitions(5)->ReportAggregatesOnly(true)->Unit( \
      benchmark::kMillisecond)

LOSSLESS_BENCH(BM_RandomReference)->Iterations(1);
LOSSLESS_BENCH(BM_RandomEngine);
LOSSLESS_BENCH(BM_LargeRandomEngine);
LOSSLESS_BENCH(BM_ChainRun)->Arg(2000)->Arg(4000);
LOSSLESS_BENCH(BM_ChainExplainRun)->Arg(100)->Arg(200)->Arg(400);
LOSSLESS_BENCH(BM_SinglesRun);
LOSSLESS_BENCH(BM_ShortLinesMinimalLoop)->Iterations(1);
LOSSLESS_BENCH(BM_ShortLinesRun)->Iterations(1);
LOSSLESS_BENCH(BM_HandSizedVerdict);
LOSSLESS_BENCH(BM_HandSizedExplain);
LOSSLESS_BENCH(BM_HandSizedAnalysis);
LOSSLESS_BENCH(BM_ManyKeysAnalysis);
LOSSLESS_BENCH(BM_LargeRandomAnalysis)->Iterations(1);
LOSSLESS_BENCH(BM_MvdChase)->Arg(5)->Arg(6);
LOSSLESS_BENCH(BM_MvdAcyclic)->ArgsProduct({{0, 1, 2}, {1000, 10000}});
// The chase on the chain of 1,000 names runs 45 s to its budget: left out.
LOSSLESS_BENCH(BM_MvdAcyclicChase)
    ->Args({0, 1000})
    ->Args({1, 1000})
    ->ArgsProduct({{0, 1, 2}, {10000}})
    ->Iterations(1);
LOSSLESS_BENCH(BM_MvdAcyclicRun)->ArgsProduct({{0, 1, 2}, {1000, 10000}});
LOSSLESS_BENCH(BM_MvdJoin)->Arg(60)->Arg(120)->Arg(240);
LOSSLESS_BENCH(BM_MvdRandom)
    ->Arg(50)
    ->Arg(75)
    ->Arg(250)
    ->Arg(300)
    ->Iterations(1);
LOSSLESS_BENCH(BM_MvdStarExplained)->Arg(800)->Arg(3200)->Iterations(1);
LOSSLESS_BENCH(BM_GradeTenThousandRun)->Iterations(1);
LOSSLESS_BENCH(BM_GradeFortyNamesRun)->Arg(1000)->Arg(10000)->Iterations(1);
LOSSLESS_BENCH(BM_GradeOneWideAnswerRun)->Arg(10000)->Arg(40000)->Iterations(1);
LOSSLESS_BENCH(BM_JsonOfNestedPieces)
    ->Args({0, 500})
    ->Args({0, 2000})
    ->Args({1, 1000})
    ->Args({1, 4000})
    ->Iterations(1);
LOSSLESS_BENCH(BM_TwoNameComponentsExplainRun)
    ->Arg(100000)
    ->Arg(400000)
    ->Iterations(1);
LOSSLESS_BENCH(BM_DependencySetExplain)
    ->Args({10000, 30})
    ->Args({100000, 60})
    ->Iterations(1);
LOSSLESS_BENCH(BM_DependencySetCover)
    ->Args({10000, 30})
    ->Args({100000, 60})
    ->Iterations(1);
LOSSLESS_BENCH(BM_DependencySetExplainRun)
    ->Args({10000, 30})
    ->Args({100000, 60})
    ->Iterations(1);

#define LOSSLESS_BOUNDED(shape)                                        \
  BENCHMARK_CAPTURE(explain_run, shape##_explain, #shape, "--explain") \
      ->Repetitions(5)                                                 \
      ->ReportAggregatesOnly(true)                                     \
      ->Unit(benchmark::kMillisecond)                                  \
      ->Iterations(1);                                                 \
  BENCHMARK_CAPTURE(explain_run, shape##_json, #shape, "--json")       \
      ->Repetitions(5)                                                 \
      ->ReportAggregatesOnly(true)                                     \
      ->Unit(benchmark::kMillisecond)                                  \
      ->Iterations(1)

LOSSLESS_BOUNDED(star);
LOSSLESS_BOUNDED(chain);
LOSSLESS_BOUNDED(wide_rhs);
LOSSLESS_BOUNDED(singles);
LOSSLESS_BOUNDED(random);

// The fast chase and the plain chase on the same models.
#define LOSSLESS_VERSUS(shape, a, b)          \
  BENCHMARK_CAPTURE(engine_on, shape, #shape) \
      ->Repetitions(5)                        \
      ->ReportAggregatesOnly(true)            \
      ->Unit(benchmark::kMillisecond)         \
      ->Arg(a)                                \
      ->Arg(b);                               \
  BENCHMARK_CAPTURE(plain_on, shape, #shape)  \
      ->Repetitions(5)                        \
      ->ReportAggregatesOnly(true)            \
      ->Unit(benchmark::kMillisecond)         \
      ->Iterations(1)                         \
      ->Arg(a)                                \
      ->Arg(b)
// Whole runs of the program and the minimal loop on the same files.
#define LOSSLESS_RUNS(shape, a, b)          \
  BENCHMARK_CAPTURE(run_on, shape, #shape)  \
      ->Repetitions(5)                      \
      ->ReportAggregatesOnly(true)          \
      ->Unit(benchmark::kMillisecond)       \
      ->Iterations(1)                       \
      ->Arg(a)                              \
      ->Arg(b);                             \
  BENCHMARK_CAPTURE(loop_on, shape, #shape) \
      ->Repetitions(5)                      \
      ->ReportAggregatesOnly(true)          \
      ->Unit(benchmark::kMillisecond)       \
      ->Iterations(1)                       \
      ->Arg(a)                              \
      ->Arg(b)

LOSSLESS_VERSUS(long_left, 512, 2048);
LOSSLESS_VERSUS(staircase, 512, 2048);
LOSSLESS_VERSUS(readers, 1024, 4096);
LOSSLESS_VERSUS(forward, 1024, 4096);
LOSSLESS_VERSUS(fixpoint, 250, 1000);
// The shapes whose bookkeeping outgrew the chase: above 2^21 cells (long
// left sides, staircases, huge right sides), a hub of sweeps and its cold
// twin, many keys, a filling tableau with one long left side.
LOSSLESS_VERSUS(long_left, 8192, 32768);
LOSSLESS_VERSUS(staircase, 2048, 8192);
LOSSLESS_VERSUS(huge_rhs, 16384, 65536);
LOSSLESS_VERSUS(hub, 1024, 4096);
LOSSLESS_VERSUS(hub_cold, 1024, 4096);
LOSSLESS_VERSUS(many_keys, 1024, 4096);
LOSSLESS_VERSUS(fixpoint_long, 250, 1000);
// Blocks of 8 groups of rows, each filling its own slice: 2^21 and 2^23
// cells, which the plain passes take since the chase proper lost to the
// plain chase there.
LOSSLESS_VERSUS(blocks, 2048, 8192);
LOSSLESS_RUNS(long_left, 8192, 32768);
LOSSLESS_RUNS(huge_rhs, 16384, 65536);
LOSSLESS_RUNS(hub, 1024, 4096);
LOSSLESS_RUNS(many_keys, 1024, 4096);
LOSSLESS_RUNS(readers, 2048, 8192);
LOSSLESS_RUNS(forward, 250000, 1000000);
LOSSLESS_RUNS(forward_reversed, 250000, 1000000);
LOSSLESS_RUNS(chain, 250000, 1000000);
LOSSLESS_RUNS(fixpoint, 1000, 4000);
LOSSLESS_RUNS(singles, 1000000, 4000000);
LOSSLESS_RUNS(many_deps, 500000, 2000000);
LOSSLESS_RUNS(outside_deps, 2000000, 8000000);

// Keeps the median real time of every benchmark, to print ratios at the end.
class median_reporter : public benchmark::ConsoleReporter {
 public:
  median_reporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.aggregate_name == "median") {
        std::string name = run.run_name.function_name;
        if (!run.run_name.args.empty()) {
          name += "/" + run.run_name.args;
        }
        medians[name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> medians;
};

void ratio(const median_reporter& r, const char* what, const std::string& a,
           const std::string& b) {
  const auto x = r.medians.find(a);
  const auto y = r.medians.find(b);
  if (x != r.medians.end() && y != r.medians.end() && y->second > 0) {
    std::printf("%-52s %8.2f\n", what, x->second / y->second);
  }
}

// One shape at one size, once, in this process, for its peak memory (the
// kernel's high-water mark of the process, which Google Benchmark does not
// report): `lossless_bench --shape NAME N HOW`, HOW one of `write` (the
// shape's file, under the scratch folder, for the others), `fast` (read the
// file, build the model and decide, as a run of the program does), `plain`
// (the same with the plain chase), `loop` (read_split_intern), and
// `passes` or `proper` (`fast` with the plain passes taken or left out
// whatever the filling). Prints NAME N HOW, the CPU milliseconds of the
// work after the file is written, the peak in MiB and, for the fast chase,
// the effort. bench/peaks.sh runs each in
// a process of its own, interleaved.
double cpu_ms() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) *
             1e3 +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) /
             1e3;
}

double peak_mib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) {
      return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
  }
  return -1;
}

int one_shape(const char* shape, const char* size, const std::string& how) {
  const auto n = static_cast<std::size_t>(std::strtoull(size, nullptr, 10));
  const std::string path = scratch(std::string(shape) + size + ".txt");
  if (how == "write") {
    std::ofstream(path, std::ios::binary) << make(shape, n);
    return 0;
  }
  const double start = cpu_ms();
  effort work;
  bool verdict = false;
  if (how == "loop") {
    read_split_intern(path, scratch("echo.txt"));
  } else {
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)),
                           std::istreambuf_iterator<char>());
    const model m = read(text);
    // `passes` and `proper` force the regime of a larger tableau either
    // way, for the measurements behind kPassFill.
    const strategy forced = how == "passes"   ? strategy{.pass_fill = 0}
                            : how == "proper" ? strategy{.pass_work = 0}
                                              : strategy{};
    verdict = how == "plain" ? plain(m) : decide(m, &work, forced);
  }
  std::printf("%s %s %s %.1f ms %.1f MiB verdict %d", shape, size, how.c_str(),
              cpu_ms() - start, peak_mib(), verdict ? 1 : 0);
  if (how != "plain" && how != "loop") {
    std::printf(
        " merges %zu lookups %zu passes %zu sweeps %zu applied %zu tracked %zu",
        work.merges, work.lookups, work.passes, work.sweeps, work.applied,
        work.tracked);
  }
  std::printf("\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--shape") {
    return one_shape(argv[2], argv[3], argv[4]);
  }
  programs().start();
  benchmark::Initialize(&argc, argv);
  benchmark::AddCustomContext("note", "medians of 5 repetitions");
  median_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nratios of medians\n");
  ratio(reporter, "random: reference / engine", "BM_RandomReference",
        "BM_RandomEngine");
  ratio(reporter, "reverse chain run: 4000 links / 2000 links",
        "BM_ChainRun/4000", "BM_ChainRun/2000");
  ratio(reporter, "--explain, chain: 200 links / 100 links",
        "BM_ChainExplainRun/200", "BM_ChainExplainRun/100");
  ratio(reporter, "--explain, chain: 400 links / 200 links",
        "BM_ChainExplainRun/400", "BM_ChainExplainRun/200");
  ratio(reporter, "50 MB of short lines: whole run / minimal loop",
        "BM_ShortLinesRun", "BM_ShortLinesMinimalLoop");
  ratio(reporter, "hand-sized: --explain with the analyses / verdict",
        "BM_HandSizedExplain", "BM_HandSizedVerdict");
  ratio(reporter, "multivalued chase: mvd_mix 6 / 5", "BM_MvdChase/6",
        "BM_MvdChase/5");
  ratio(reporter, "three-part join: 240 / 120 components", "BM_MvdJoin/240",
        "BM_MvdJoin/120");
  ratio(reporter, "hand-sized: analyses / whole --explain",
        "BM_HandSizedAnalysis", "BM_HandSizedExplain");
  for (const char* shape :
       {"long_left", "staircase", "readers", "forward", "fixpoint", "huge_rhs",
        "hub", "hub_cold", "many_keys", "fixpoint_long", "blocks"}) {
    for (const auto& [name, time] : reporter.medians) {
      const std::string prefix = std::string("engine_on/") + shape + "/";
      if (name.rfind(prefix, 0) == 0) {
        const std::string arg = name.substr(prefix.size());
        ratio(reporter,
              ("plain / fast chase: " + std::string(shape) + " " + arg).c_str(),
              std::string("plain_on/") + shape + "/" + arg, name);
      }
    }
  }
  for (const char* shape : {"readers", "forward", "forward_reversed", "chain",
                            "fixpoint", "singles", "many_deps", "outside_deps",
                            "long_left", "huge_rhs", "hub", "many_keys"}) {
    for (const auto& [name, time] : reporter.medians) {
      const std::string prefix = std::string("run_on/") + shape + "/";
      if (name.rfind(prefix, 0) == 0) {
        const std::string arg = name.substr(prefix.size());
        ratio(reporter,
              ("whole run / minimal loop: " + std::string(shape) + " " + arg)
                  .c_str(),
              name, std::string("loop_on/") + shape + "/" + arg);
      }
    }
  }
  benchmark::Shutdown();
  return 0;
}
