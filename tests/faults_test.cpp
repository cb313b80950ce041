// End-to-end, under faults: a file size limit, a kill while the report is
// being written or in the window before its rename, a full file system,
// outputs that refuse every byte, closed and non-blocking standard streams,
// an input past its bound. An old report is kept whole or replaced whole, no
// temporary file outlives the next run, and a failure says so with status 1.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "run.h"

namespace {

const std::string kBin = LOSSLESS_BIN;

constexpr const char* kInput = "P,Q\nP,R\nP->Q\n";
constexpr const char* kReport = "P,Q\nP,R\nP->Q\n\nvesztes\xE9gmentes";
constexpr const char* kOld = "an older report\n";
constexpr const char* kStdoutFail = "ERROR: can not write standard output\n";

// How the child runs: descriptors to close or point at a file, limits, and a
// signal to send it after a delay.
struct fault {
  std::vector<int> closed;    // descriptors closed before exec
  const char* out = nullptr;  // standard output, when not the capture file
  const char* err = nullptr;  // standard error, likewise
  rlim_t file_size = RLIM_INFINITY;
  int kill_signal = 0;
  std::chrono::milliseconds kill_after{0};
  const char* writer = nullptr;  // LOSSLESS_TEST_WRITER, when set
  std::vector<int> ignored;      // signals ignored from the start (nohup)
};

struct ended {
  int status = -1;  // exit status, or -1
  int signal = 0;   // the signal that ended it, or 0
  std::string out, err;
};

// Runs the program with `args` in `dir` under fault `f`.
ended run_under(const std::vector<std::string>& args, const fs::path& dir,
                const fault& f) {
  // A capture file of its own, for runs side by side in one folder.
  static std::atomic<int> g_runs{0};
  const fs::path out = dir.parent_path() / (dir.filename().string() + ".o" +
                                            std::to_string(g_runs++));
  // The arguments as writable copies, as execv takes them, made before the
  // fork.
  std::vector<std::string> words = {kBin};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& w : words) {
    argv.push_back(w.data());
  }
  argv.push_back(nullptr);
  // Standard error through a pipe, which no file size limit cuts short.
  int drain[2] = {-1, -1};
  if (f.err == nullptr && pipe(drain) != 0) {
    return {};
  }
  const pid_t pid = fork();
  if (pid == 0) {
    const int o =
        open(f.out ? f.out : out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = f.err ? open(f.err, O_WRONLY) : drain[1];
    if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 ||
        chdir(dir.c_str()) != 0) {
      _exit(127);
    }
    close(o);
    close(e);
    if (drain[0] >= 0) {
      close(drain[0]);
    }
    const rlimit limit = {f.file_size, f.file_size};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
      _exit(127);
    }
    for (const int fd : f.closed) {
      close(fd);
    }
    for (const int sig : f.ignored) {
      std::signal(sig, SIG_IGN);
    }
    if (f.writer != nullptr) {
      setenv("LOSSLESS_TEST_WRITER", f.writer, 1);
    }
    execv(kBin.c_str(), argv.data());
    _exit(127);
  }
  if (f.kill_signal != 0) {
    std::this_thread::sleep_for(f.kill_after);
    kill(pid, f.kill_signal);
  }
  ended r;
  if (drain[1] >= 0) {
    close(drain[1]);
    char buf[4096];
    for (ssize_t n = 0; (n = read(drain[0], buf, sizeof buf)) > 0;) {
      r.err.append(buf, static_cast<std::size_t>(n));
    }
    close(drain[0]);
  }
  int wstatus = 0;
  if (pid > 0 && waitpid(pid, &wstatus, 0) == pid) {
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    r.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
  }
  r.out = slurp(out);
  fs::remove(out);
  return r;
}

// Whether `name` is a temporary file of the report `report`: hidden, the
// report's name, ".lossless-tmp-" and 16 hex digits.
bool temp_of(const std::string& name, const std::string& report) {
  const std::string head = "." + report + ".lossless-tmp-";
  return name.size() == head.size() + 16 && name.starts_with(head) &&
         name.find_first_not_of("0123456789abcdef", head.size()) ==
             std::string::npos;
}

// A size limit anywhere in the report, the first byte to the last: the old
// report stays whole, no temporary file is left, and the failure is the
// write error, not a silent death by SIGXFSZ. A report that would end just
// after the echoed input must not pass for one with a verdict.
TEST(Faults, AFileSizeLimitKeepsTheOldReport) {
  const std::string report = kReport;
  const std::string input = kInput;
  // Replaced, or written in place for its second hard link; the named
  // temporary file too.
  for (const char* way : {"replaced", "hard-linked", "named"}) {
    const bool linked = std::string(way) == "hard-linked";
    for (const rlim_t size :
         {rlim_t{0}, rlim_t{1}, rlim_t{input.size()}, rlim_t{input.size() + 1},
          rlim_t{report.size() - 1}}) {
      SCOPED_TRACE(std::string(way) + ", limit " + std::to_string(size));
      const scratch s;
      spill(s.dir / "in.txt", input);
      spill(s.dir / "out.txt", kOld);
      std::vector<std::string> names = {"in.txt", "out.txt"};
      if (linked) {
        fs::create_hard_link(s.dir / "out.txt", s.dir / "other.txt");
        names = {"in.txt", "other.txt", "out.txt"};
      }
      fault f;
      f.file_size = size;
      f.writer = std::string(way) == "named" ? "named" : nullptr;
      const ended r = run_under({"in.txt", "out.txt"}, s.dir, f);
      EXPECT_EQ(r.signal, 0);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "ERROR: can not write output file\n");
      EXPECT_EQ(slurp(s.dir / "out.txt"), kOld);
      EXPECT_EQ(listing(s.dir), names);
      if (linked) {
        EXPECT_EQ(fs::hard_link_count(s.dir / "out.txt"), 2U);
      }
    }
  }
  // A new report under the limit: none is made.
  const scratch s;
  spill(s.dir / "in.txt", input);
  fault f;
  f.file_size = 4;
  EXPECT_EQ(run_under({"in.txt", "new.txt"}, s.dir, f).status, 1);
  EXPECT_EQ(listing(s.dir), (std::vector<std::string>{"in.txt"}));
}

// An explanation cut short by a file size limit on standard output, which
// is written as it is made: the report before it is whole (an old one
// replaced), what was written of the explanation is the start of the whole
// one, the failure says so with status 1, and no temporary file is left.
TEST(Faults, AnExplanationCutShortKeepsTheWholeReport) {
  std::string input;
  for (int i = 0; i < 3000; ++i) {
    const std::string n = std::to_string(i);
    input.append("P").append(n).append(",Q").append(n).append("\n");
  }
  const std::string report = input + "\nnem vesztes\xE9gmentes";
  for (const char* how : {"--explain", "--json"}) {
    for (const bool to_file : {true, false}) {
      SCOPED_TRACE(std::string(how) + (to_file ? ", report file" : ", -"));
      const std::vector<std::string> args = {how, "in.txt",
                                             to_file ? "out.txt" : "-"};
      const scratch s;
      spill(s.dir / "in.txt", input);
      spill(s.dir / "out.txt", kOld);
      const ended whole = run_under(args, s.dir, fault{});
      ASSERT_EQ(whole.status, 0);
      ASSERT_GT(whole.out.size(), 4 * input.size() + 200'000);
      spill(s.dir / "out.txt", kOld);
      fault f;
      f.file_size = input.size() + 200'000;
      const ended r = run_under(args, s.dir, f);
      EXPECT_EQ(r.signal, 0);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, kStdoutFail);
      EXPECT_EQ(r.out.size(), f.file_size);
      EXPECT_TRUE(whole.out.starts_with(r.out));
      EXPECT_EQ(slurp(s.dir / "out.txt"), to_file ? report : kOld);
      EXPECT_EQ(listing(s.dir),
                (std::vector<std::string>{"in.txt", "out.txt"}));
      if (!to_file) {
        EXPECT_TRUE(r.out.starts_with(report + "\n\n"));
      }
    }
  }
}

// Killed at any moment of a long write, by any signal: the report is the
// old one or the whole new one, never a part, and nothing else is left.
TEST(Faults, AKillWhileWritingLeavesTheOldReportOrTheNewOne) {
  const scratch s;
  std::string input;
  for (int i = 0; i < 2'000'000; ++i) {
    input += "P,Q\nP,R\nP->Q\n";  // 26 MB
  }
  spill(s.dir / "in.txt", input);
  const std::string whole = input + "\nvesztes\xE9gmentes";
  // A run left alone, timed, so that the kills below fall late in a run,
  // when the report is being written, on a fast machine or a slow one.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(run_under({"in.txt", "out.txt"}, s.dir, fault{}).status, 0);
  const auto full = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  EXPECT_EQ(slurp(s.dir / "out.txt"), whole);
  int old_kept = 0;
  for (const int sig : {SIGKILL, SIGTERM, SIGINT}) {
    for (const int percent : {50, 80, 95}) {
      const auto after = full * percent / 100;
      SCOPED_TRACE("signal " + std::to_string(sig) + " after " +
                   std::to_string(after.count()) + " ms");
      spill(s.dir / "out.txt", kOld);
      fault f;
      f.kill_signal = sig;
      f.kill_after = after;
      const ended r = run_under({"in.txt", "out.txt"}, s.dir, f);
      const std::string got = slurp(s.dir / "out.txt");
      // Killed, the report is the old one, or already the whole new one
      // when the kill came after the rename; never a part.
      if (r.signal != 0) {
        old_kept += got == kOld ? 1 : 0;
        EXPECT_TRUE(got == kOld || got == whole) << got.size() << " bytes";
      } else {
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(got == whole) << got.size() << " bytes";
      }
      // SIGKILL between the link and the rename strands the temporary
      // file, a hidden one that the next run removes.
      const std::vector<std::string> left = listing(s.dir);
      if (r.signal == SIGKILL && left.size() == 3) {
        EXPECT_TRUE(temp_of(left[0], "out.txt")) << left[0];
        EXPECT_EQ(run_under({"in.txt", "out.txt"}, s.dir, fault{}).status, 0);
      }
      EXPECT_EQ(listing(s.dir),
                (std::vector<std::string>{"in.txt", "out.txt"}));
    }
  }
  // On a slow machine every run may finish first, on a fast one every run be
  // killed; either way the report was whole. Say which was seen.
  std::cout << "killed before the end: " << old_kept << " of 9\n";
}

// A file system that fills up: the old report stays, and nothing of the new
// one is left taking the space. Needs a small tmpfs, which only root may
// mount.
TEST(Faults, AFullFileSystemKeepsTheOldReport) {
  const scratch s;
  const fs::path small = s.dir / "small";
  fs::create_directory(small);
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
  }
  constexpr std::size_t kKiB = 1024;
  std::string input;
  while (input.size() < 48 * kKiB) {
    input += "P,Q\nP,R\nP->Q\n";
  }
  spill(s.dir / "in.txt", input);
  spill(small / "out.txt", std::string(20 * kKiB, 'o'));
  const ended r = run_under({"../in.txt", "out.txt"}, small, fault{});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ERROR: can not write output file\n");
  EXPECT_EQ(slurp(small / "out.txt"), std::string(20 * kKiB, 'o'));
  EXPECT_EQ(listing(small), (std::vector<std::string>{"out.txt"}));
  // With a second hard link the report is written in place, over its own
  // blocks: a report larger than the whole file system then fails, the
  // space it needs reserved first and not found, before a byte changes.
  fs::create_hard_link(small / "out.txt", small / "other.txt");
  while (input.size() < 80 * kKiB) {
    input += "P,Q\nP,R\nP->Q\n";
  }
  spill(s.dir / "big.txt", input);
  const ended linked = run_under({"../big.txt", "out.txt"}, small, fault{});
  EXPECT_EQ(linked.status, 1);
  EXPECT_EQ(linked.err, "ERROR: can not write output file\n");
  EXPECT_TRUE(slurp(small / "out.txt") == std::string(20 * kKiB, 'o'));
  EXPECT_EQ(fs::file_size(small / "out.txt"), 20 * kKiB);
  EXPECT_EQ(listing(small), (std::vector<std::string>{"other.txt", "out.txt"}));
  umount(small.c_str());
}

// Every output refusing every byte (/dev/full): a message where one can still
// be written, and status 1. The report, when it is a file, is still written.
TEST(Faults, EveryOutputThatFailsIsAnError) {
  struct refusal {
    const char* name;
    std::vector<std::string> args;
    const char* out;  // standard output to /dev/full?
    const char* err;
    int status;
    const char* message;
  };
  const refusal cases[] = {
      {"report",
       {"in.txt", "/dev/full"},
       nullptr,
       nullptr,
       1,
       "ERROR: can not write output file\n"},
      {"report on standard output",
       {"in.txt", "-"},
       "/dev/full",
       nullptr,
       1,
       "ERROR: can not write output file\n"},
      {"explanation",
       {"--explain", "in.txt", "out.txt"},
       "/dev/full",
       nullptr,
       1,
       "ERROR: can not write standard output\n"},
      {"JSON",
       {"--json", "in.txt", "out.txt"},
       "/dev/full",
       nullptr,
       1,
       "ERROR: can not write standard output\n"},
      {"help",
       {"--help"},
       "/dev/full",
       nullptr,
       1,
       "ERROR: can not write standard output\n"},
      {"version",
       {"--version"},
       "/dev/full",
       nullptr,
       1,
       "ERROR: can not write standard output\n"},
      {"warnings", {"warned.txt", "out.txt"}, nullptr, "/dev/full", 1, ""},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.name);
    const scratch s;
    spill(s.dir / "in.txt", kInput);
    spill(s.dir / "warned.txt", "P,Q\nP->Z\n");
    fault f;
    f.out = c.out;
    f.err = c.err;
    const ended r = run_under(c.args, s.dir, f);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, c.status);
    if (c.err == nullptr) {
      EXPECT_EQ(r.err, c.message);
    }
  }
}

// A standard stream closed at start: no file the program opens takes its
// number, so a report on standard output is not mistaken for the input; and
// whatever was meant for it is an error, status 1, never a silent success.
// Standard input closed reads as a failed read, not as an empty input;
// standard error closed fails a run that has warnings or a summary to give
// (its message cannot be shown), while a run with nothing to say there
// succeeds.
TEST(Faults, ClosedStandardStreamsAreErrors) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    int closed;
    int status;
    const char* err;  // when standard error is open
    bool report;      // out.txt is written
  } cases[] = {
      {"report on standard output", {"in.txt", "-"}, 1, 1, kStdoutFail, false},
      {"explanation",
       {"--explain", "in.txt", "out.txt"},
       1,
       1,
       kStdoutFail,
       true},
      {"JSON", {"--json", "in.txt", "out.txt"}, 1, 1, kStdoutFail, true},
      {"help", {"--help"}, 1, 1, kStdoutFail, false},
      {"version", {"--version"}, 1, 1, kStdoutFail, false},
      {"grading",
       {"--grade", "task.txt", "good.txt"},
       1,
       1,
       kStdoutFail,
       false},
      {"a report file alone", {"in.txt", "out.txt"}, 1, 0, "", true},
      {"input",
       {"-", "out.txt"},
       0,
       1,
       "ERROR: can not read input file\n",
       false},
      {"warnings", {"warned.txt", "out.txt"}, 2, 1, nullptr, false},
      {"grading summary",
       {"--grade", "task.txt", "good.txt"},
       2,
       1,
       nullptr,
       false},
      {"nothing to say", {"in.txt", "out.txt"}, 2, 0, nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const scratch s;
    spill(s.dir / "in.txt", kInput);
    spill(s.dir / "warned.txt", "P,Q\nP->Z\n");
    spill(s.dir / "task.txt", "A,B,C\nA->B\n");
    spill(s.dir / "good.txt", "A,B\nA,C\n");
    fault f;
    f.closed = {c.closed};
    const ended r = run_under(c.args, s.dir, f);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, c.status);
    if (c.err != nullptr) {
      EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(fs::exists(s.dir / "out.txt"), c.report);
    if (c.report) {
      EXPECT_EQ(slurp(s.dir / "out.txt"), kReport);
    }
  }
}

// Replacing the report keeps what the old file was: its permissions, and a
// symbolic link stays a link to the file that gets the report.
TEST(Faults, AReplacedReportKeepsItsModeAndItsLink) {
  const scratch s;
  spill(s.dir / "in.txt", kInput);
  spill(s.dir / "out.txt", kOld);
  fs::permissions(s.dir / "out.txt", fs::perms::owner_read |
                                         fs::perms::owner_write |
                                         fs::perms::group_read);
  EXPECT_EQ(run_under({"in.txt", "out.txt"}, s.dir, fault{}).status, 0);
  EXPECT_EQ(slurp(s.dir / "out.txt"), kReport);
  EXPECT_EQ(
      fs::status(s.dir / "out.txt").permissions(),
      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  spill(s.dir / "target.txt", kOld);
  fs::create_symlink("target.txt", s.dir / "link.txt");
  EXPECT_EQ(run_under({"in.txt", "link.txt"}, s.dir, fault{}).status, 0);
  EXPECT_TRUE(fs::is_symlink(s.dir / "link.txt"));
  EXPECT_EQ(slurp(s.dir / "target.txt"), kReport);
}

// The temporary files of `report` in `dir`.
std::vector<std::string> temps_in(const fs::path& dir,
                                  const std::string& report) {
  std::vector<std::string> out;
  for (const std::string& name : listing(dir)) {
    if (temp_of(name, report)) {
      out.push_back(name);
    }
  }
  return out;
}

// Waits, up to ten seconds, until `dir` holds a temporary file of `report`.
bool temp_appears(const fs::path& dir, const std::string& report) {
  for (int k = 0; k < 1000; ++k) {
    if (!temps_in(dir, report).empty()) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

namespace {

// Sends `sig` to the program running in the folder `dir`: the one child of
// the test paused there.
void signal_program(const fs::path& dir, int sig) {
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string pid = e.path().filename().string();
    if (pid.find_first_not_of("0123456789") == std::string::npos &&
        slurp(e.path() / "cmdline").starts_with(kBin + '\0') &&
        fs::equivalent(e.path() / "cwd", dir)) {
      kill(std::stoi(pid), sig);
    }
  }
}

}  // namespace

// A kill in the window between the link and the rename, held open by the
// writer's test switch, on either way to a temporary file. A signal that
// can be caught removes the temporary file and ends the run as it would
// have; SIGKILL strands it, under a hidden name that says what it is, and
// the next run on the report removes it. Either way the report is the old
// one until a run completes.
TEST(Faults, AKillBeforeTheRenameLeavesNothingAfterTheNextRun) {
  for (const char* writer : {"pause=5000", "named,pause=5000"}) {
    for (const int sig : {SIGKILL, SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1,
                          SIGUSR2, SIGALRM}) {
      SCOPED_TRACE(std::string(writer) + ", signal " + std::to_string(sig));
      const scratch s;
      spill(s.dir / "in.txt", kInput);
      spill(s.dir / "out.txt", kOld);
      ended r;
      std::thread run([&] {
        fault f;
        f.writer = writer;
        r = run_under({"in.txt", "out.txt"}, s.dir, f);
      });
      const bool seen = temp_appears(s.dir, "out.txt");
      signal_program(s.dir, sig);
      run.join();
      ASSERT_TRUE(seen);
      EXPECT_EQ(r.signal, sig);
      EXPECT_EQ(slurp(s.dir / "out.txt"), kOld);
      EXPECT_EQ(temps_in(s.dir, "out.txt").size(), sig == SIGKILL ? 1U : 0U);
      EXPECT_EQ(run_under({"in.txt", "out.txt"}, s.dir, fault{}).status, 0);
      EXPECT_EQ(slurp(s.dir / "out.txt"), kReport);
      EXPECT_EQ(listing(s.dir),
                (std::vector<std::string>{"in.txt", "out.txt"}));
    }
  }
}

// A signal the run was started ignoring (nohup) stays ignored while the
// temporary file has a name: the run goes on and writes its report.
TEST(Faults, AnIgnoredSignalStaysIgnored) {
  const scratch s;
  spill(s.dir / "in.txt", kInput);
  spill(s.dir / "out.txt", kOld);
  ended r;
  std::thread run([&] {
    fault f;
    f.writer = "named,pause=1500";
    f.ignored = {SIGHUP};
    r = run_under({"in.txt", "out.txt"}, s.dir, f);
  });
  ASSERT_TRUE(temp_appears(s.dir, "out.txt"));
  signal_program(s.dir, SIGHUP);
  run.join();
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(slurp(s.dir / "out.txt"), kReport);
  EXPECT_EQ(listing(s.dir), (std::vector<std::string>{"in.txt", "out.txt"}));
}

// A run that is still writing holds its temporary file: a second run on the
// same report in the meantime leaves it alone, and each run's report is
// whole when it ends, the later rename last.
TEST(Faults, ALiveRunsTemporaryFileIsNotTakenForAStaleOne) {
  for (const char* writer : {"pause=1500", "named,pause=1500"}) {
    SCOPED_TRACE(writer);
    const scratch s;
    spill(s.dir / "a.txt", "A,B\nA,C\nA->B\n");
    spill(s.dir / "b.txt", kInput);
    spill(s.dir / "out.txt", kOld);
    ended first;
    std::thread run([&] {
      fault f;
      f.writer = writer;
      first = run_under({"a.txt", "out.txt"}, s.dir, f);
    });
    ASSERT_TRUE(temp_appears(s.dir, "out.txt"));
    const std::vector<std::string> held = temps_in(s.dir, "out.txt");
    EXPECT_EQ(run_under({"b.txt", "out.txt"}, s.dir, fault{}).status, 0);
    EXPECT_EQ(slurp(s.dir / "out.txt"), kReport);
    EXPECT_EQ(temps_in(s.dir, "out.txt"), held);
    run.join();
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(slurp(s.dir / "out.txt"), "A,B\nA,C\nA->B\n\nvesztes\xE9gmentes");
    EXPECT_EQ(listing(s.dir),
              (std::vector<std::string>{"a.txt", "b.txt", "out.txt"}));
  }
}

// Written in place (a second hard link): two runs take turns on the lock,
// so the report is one run's whole, never a mix; and a kill after the
// report is locked and reserved, before its first byte, leaves it as it was.
TEST(Faults, InPlaceRunsTakeTurnsAndAKillBeforeTheFirstByteKeepsTheReport) {
  const scratch s;
  std::string longer;
  while (longer.size() < 4096) {
    longer += "P,Q,S\nP,R,S\nP->Q\n";
  }
  spill(s.dir / "long.txt", longer);
  spill(s.dir / "in.txt", kInput);
  spill(s.dir / "out.txt", kOld);
  fs::create_hard_link(s.dir / "out.txt", s.dir / "other.txt");
  ended first;
  std::thread run([&] {
    fault f;
    f.writer = "pause=1500";
    first = run_under({"long.txt", "out.txt"}, s.dir, f);
  });
  // The first run holds the lock from well before the second one starts.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(run_under({"in.txt", "out.txt"}, s.dir, fault{}).status, 0);
  run.join();
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(slurp(s.dir / "out.txt"), kReport);
  EXPECT_EQ(slurp(s.dir / "other.txt"), kReport);

  fault f;
  f.writer = "pause=3000";
  f.kill_signal = SIGKILL;
  f.kill_after = std::chrono::milliseconds(1000);
  const ended r = run_under({"long.txt", "out.txt"}, s.dir, f);
  EXPECT_EQ(r.signal, SIGKILL);
  EXPECT_EQ(slurp(s.dir / "out.txt"), kReport);
  EXPECT_EQ(fs::hard_link_count(s.dir / "out.txt"), 2U);
  EXPECT_EQ(listing(s.dir), (std::vector<std::string>{"in.txt", "long.txt",
                                                      "other.txt", "out.txt"}));
}

// A report name of 250 bytes, and of 255, the most a name may have: the
// temporary file's name is cut to fit, on either way to it, and the report
// is written.
TEST(Faults, ALongReportNameIsWritten) {
  for (const std::size_t length : {std::size_t{250}, std::size_t{255}}) {
    for (const char* writer : {static_cast<const char*>(nullptr), "named"}) {
      SCOPED_TRACE(std::to_string(length) + (writer ? " named" : ""));
      const scratch s;
      const std::string name = std::string(length - 4, 'r') + ".txt";
      spill(s.dir / "in.txt", kInput);
      spill(s.dir / name, kOld);
      fault f;
      f.writer = writer;
      const ended r = run_under({"in.txt", name}, s.dir, f);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(slurp(s.dir / name), kReport);
      EXPECT_EQ(listing(s.dir), (std::vector<std::string>{"in.txt", name}));
    }
  }
}

// A non-blocking standard output that a slow reader empties: the program
// waits for it, and every byte of a report far larger than a pipe arrives.
TEST(Faults, ANonBlockingStandardOutputIsWaitedFor) {
  const scratch s;
  std::string input;
  while (input.size() < 2'000'000) {
    input += "P,Q\nP,R\nP->Q\n";
  }
  spill(s.dir / "in.txt", input);
  int ends[2] = {-1, -1};
  ASSERT_EQ(pipe(ends), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    if (dup2(ends[1], 1) < 0 || chdir(s.dir.c_str()) != 0 ||
        fcntl(1, F_SETFL, fcntl(1, F_GETFL) | O_NONBLOCK) != 0) {
      _exit(127);
    }
    close(ends[0]);
    close(ends[1]);
    execl(kBin.c_str(), kBin.c_str(), "in.txt", "-", nullptr);
    _exit(127);
  }
  close(ends[1]);
  std::string got;
  char buf[4096];
  for (ssize_t n = 0; (n = read(ends[0], buf, sizeof buf)) > 0;) {
    got.append(buf, static_cast<std::size_t>(n));
    if (got.size() % 65536 < sizeof buf) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  close(ends[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(got.size(),
            input.size() + 1 + std::string("vesztes\xE9gmentes").size());
  EXPECT_TRUE(got == input + "\nvesztes\xE9gmentes");
}

// The input's bound: a file over it is refused by its size, before a byte
// is read; a stream (an endless one included) once it passes it; each with
// one ERROR line and status 1, no report, and an old one kept. A size that
// is no size is an error too.
TEST(Faults, AnInputPastItsBoundIsRefusedAtOnce) {
  const std::string over =
      "ERROR: the input is larger than 10 bytes, the most --max-input "
      "allows\n";
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* from;  // standard input, when not the test's
    int status;
    std::string err;
  } cases[] = {
      {"a file over it",
       {"--max-input", "10", "in.txt", "out.txt"},
       nullptr,
       1,
       over},
      {"a file at it",
       {"--max-input", "14", "in.txt", "out.txt"},
       nullptr,
       0,
       ""},
      {"standard input over it",
       {"--max-input", "10", "-", "out.txt"},
       "in.txt",
       1,
       over},
      {"an endless stream",
       {"--max-input", "1M", "/dev/zero", "out.txt"},
       nullptr,
       1,
       "ERROR: the input is larger than 1048576 bytes, the most --max-input "
       "allows\n"},
      {"an assignment over it",
       {"--max-input", "10", "--grade", "in.txt", "in.txt"},
       nullptr,
       1,
       "ERROR: can not read assignment file\n"},
      {"no size",
       {"--max-input", "10X", "in.txt", "out.txt"},
       nullptr,
       1,
       "ERROR: --max-input takes a size in bytes, such as 1048576, 512K or "
       "1G\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const scratch s;
    spill(s.dir / "in.txt", kInput);
    spill(s.dir / "out.txt", kOld);
    ended r;
    if (c.from == nullptr) {
      r = run_under(c.args, s.dir, fault{});
    } else {
      std::vector<std::string> argv = {kBin};
      argv.insert(argv.end(), c.args.begin(), c.args.end());
      setting from;
      from.from = c.from;
      const outcome o = run(kBin, argv, s.dir, from);
      r = {o.status, 0, o.out, o.err};
    }
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(slurp(s.dir / "out.txt"), c.status == 0 ? kReport : kOld);
  }
}

}  // namespace
