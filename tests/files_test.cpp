// The report writer (files.h) called directly, along both of its ways to a
// temporary file: unnamed (O_TMPFILE) and under a hidden name beside the
// report. What each promises: the mode kept or the umask's, a linked report
// written in place, nothing left behind on a failed write or on a signal, a
// folder closed to new files, and writes that go on after an interruption.
#include "files.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "run.h"
#include "spelling.h"

namespace {

constexpr const char* kOld = "an older report\n";
constexpr const char* kHead = "P,Q\nP,R\nP->Q\n";
constexpr const char* kTail = "\nvesztes\xE9gmentes";

// The two ways to a temporary file, for the cases that hold for both.
const struct {
  const char* name;
  bool unnamed;
} kWays[] = {{"unnamed temporary file", true}, {"named temporary file", false}};

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

ino_t inode_of(const fs::path& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Sets the umask for a scope.
struct with_umask {
  mode_t was;
  explicit with_umask(mode_t mask) : was(umask(mask)) {}
  ~with_umask() { umask(was); }
  with_umask(const with_umask&) = delete;
  with_umask& operator=(const with_umask&) = delete;
};

// Runs `body` in a child process and returns its wait status.
template <typename Body>
int in_child(Body body) {
  const pid_t pid = fork();
  if (pid == 0) {
    _exit(body());
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid ? status : -1;
}

// What the hook before the rename saw: the temporary file's name and its
// bytes, from the parent's point of view the same process (no fork).
std::string g_seen_name;
std::string g_seen_bytes;

void look(const std::string& temp) {
  g_seen_name = temp;
  g_seen_bytes = slurp(temp);
}

// A hidden name beside `report`: a dot, its name, ".lossless-tmp-" and 16
// hex digits.
bool hidden_beside(const fs::path& temp, const fs::path& report) {
  const std::string name = temp.filename().string();
  const std::string head = "." + report.filename().string() + ".lossless-tmp-";
  return temp.parent_path() == report.parent_path() &&
         name.size() == head.size() + 16 && name.starts_with(head) &&
         name.find_first_not_of("0123456789abcdef", head.size()) ==
             std::string::npos;
}

// The report's bytes reach a temporary file with a hidden name beside it
// before they reach the report, whichever way the file was opened: the
// unnamed one gets the name just before the rename. Then the report is the
// new bytes and nothing else is left.
TEST(ReportWriter, TheTemporaryFileIsCompleteAndHiddenBesideTheReport) {
  for (const auto& way : kWays) {
    SCOPED_TRACE(way.name);
    for (const bool old : {false, true}) {
      SCOPED_TRACE(old ? "replacing a report" : "a new report");
      const scratch s;
      const fs::path out = s.dir / "out.txt";
      if (old) {
        spill(out, kOld);
      }
      g_seen_name.clear();
      g_seen_bytes.clear();
      EXPECT_EQ(write_report(out.string(), kHead, kTail,
                             {.unnamed = way.unnamed, .before_rename = look}),
                written::ok);
      EXPECT_TRUE(hidden_beside(g_seen_name, out)) << g_seen_name;
      EXPECT_EQ(g_seen_bytes, std::string(kHead) + kTail);
      EXPECT_EQ(slurp(out), std::string(kHead) + kTail);
      EXPECT_EQ(listing(s.dir), (std::vector<std::string>{"out.txt"}));
    }
  }
}

// Modes: an old report's is kept even where the umask would take bits away
// (0666 under 022, 0604 under 077); a new report gets the umask's.
TEST(ReportWriter, KeepsTheOldModeAndGivesANewReportTheUmasks) {
  const struct {
    const char* name;
    bool old;
    mode_t was;  // the old report's mode
    mode_t mask;
    mode_t want;
  } cases[] = {
      {"old 0666 under 022", true, 0666, 022, 0666},
      {"old 0604 under 077", true, 0604, 077, 0604},
      {"old 0600 under 0", true, 0600, 0, 0600},
      {"new under 022", false, 0, 022, 0644},
      {"new under 027", false, 0, 027, 0640},
      {"new under 0", false, 0, 0, 0666},
  };
  for (const auto& way : kWays) {
    SCOPED_TRACE(way.name);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      const scratch s;
      const fs::path out = s.dir / "out.txt";
      if (c.old) {
        spill(out, kOld);
        ASSERT_EQ(chmod(out.c_str(), c.was), 0);
      }
      const with_umask mask(c.mask);
      EXPECT_EQ(
          write_report(out.string(), kHead, kTail, {.unnamed = way.unnamed}),
          written::ok);
      EXPECT_EQ(mode_of(out), c.want);
      EXPECT_EQ(slurp(out), std::string(kHead) + kTail);
    }
  }
}

// A report with another hard link is written in place, as files.h says: it
// stays the same file, so the other name shows the new report too, and no
// temporary file is made.
TEST(ReportWriter, AHardLinkedReportIsWrittenInPlace) {
  for (const auto& way : kWays) {
    SCOPED_TRACE(way.name);
    const scratch s;
    const fs::path out = s.dir / "out.txt";
    spill(out, std::string(100, 'o'));  // longer than the report: truncated
    fs::create_hard_link(out, s.dir / "other.txt");
    const ino_t inode = inode_of(out);
    g_seen_name = "not called";
    EXPECT_EQ(write_report(out.string(), kHead, kTail,
                           {.unnamed = way.unnamed, .before_rename = look}),
              written::ok);
    EXPECT_EQ(g_seen_name, "not called");
    EXPECT_EQ(inode_of(out), inode);
    EXPECT_EQ(slurp(out), std::string(kHead) + kTail);
    EXPECT_EQ(slurp(s.dir / "other.txt"), std::string(kHead) + kTail);
    EXPECT_EQ(fs::hard_link_count(out), 2U);
  }
}

// A write that fails (a file size limit, in a child so that the limit goes
// with it): the old report is kept, a new one is not made, and no temporary
// file is left.
TEST(ReportWriter, AFailedWriteLeavesNothingBehind) {
  for (const auto& way : kWays) {
    SCOPED_TRACE(way.name);
    for (const bool old : {false, true}) {
      SCOPED_TRACE(old ? "replacing a report" : "a new report");
      const scratch s;
      const fs::path out = s.dir / "out.txt";
      if (old) {
        spill(out, kOld);
      }
      const int status = in_child([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit = {4, 4};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
          return 2;
        }
        return write_report(out.string(), kHead, kTail,
                            {.unnamed = way.unnamed}) == written::failed
                   ? 0
                   : 1;
      });
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      EXPECT_EQ(listing(s.dir), old ? std::vector<std::string>{"out.txt"}
                                    : std::vector<std::string>{});
      if (old) {
        EXPECT_EQ(slurp(out), kOld);
      }
    }
  }
}

// SIGINT, SIGTERM and SIGHUP while the temporary file has a name, at the
// last moment before the rename: the process ends by the signal, as it
// would have without the writer, the old report is kept and the temporary
// file is gone.
TEST(ReportWriter, ASignalBeforeTheRenameRemovesTheTemporaryFile) {
  for (const auto& way : kWays) {
    SCOPED_TRACE(way.name);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE("signal " + std::to_string(sig));
      const scratch s;
      const fs::path out = s.dir / "out.txt";
      spill(out, kOld);
      static int g_signal = 0;
      g_signal = sig;
      const int status = in_child([&] {
        const written w = write_report(
            out.string(), kHead, kTail,
            {.unnamed = way.unnamed, .before_rename = [](const std::string&) {
               std::raise(g_signal);
             }});
        return w == written::ok ? 3 : 4;  // not reached when the signal kills
      });
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
      EXPECT_EQ(slurp(out), kOld);
      EXPECT_EQ(listing(s.dir), (std::vector<std::string>{"out.txt"}));
    }
  }
}

// Once the report is in place the signals are the process's own again: a
// later SIGTERM ends it and removes nothing, the report included.
TEST(ReportWriter, AfterTheRenameTheSignalsAreLeftAlone) {
  for (const auto& way : kWays) {
    SCOPED_TRACE(way.name);
    const scratch s;
    const fs::path out = s.dir / "out.txt";
    spill(out, kOld);
    const int status = in_child([&] {
      if (write_report(out.string(), kHead, kTail, {.unnamed = way.unnamed}) !=
          written::ok) {
        return 1;
      }
      return std::signal(SIGTERM, SIG_DFL) == SIG_DFL ? 0 : 2;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(slurp(out), std::string(kHead) + kTail);
  }
}

// Another user's report, in a folder closed to new files or open to all.
// Closed: a report that may be written is written in place; a new one is
// not made. Either way a report that may not be written is not opened and
// is kept, and one replaced through an open folder keeps its mode. Root may
// write anything, so the writer runs as the user "nobody" there, in a child.
TEST(ReportWriter, AFolderClosedToNewFilesHasItsReportWrittenInPlace) {
  const struct {
    const char* name;
    const char* bytes;  // the report's afterwards, if not the new ones
    mode_t folder;
    mode_t mode;  // the old report's
    written want;
    bool old;
    bool same_file;  // the old report's file, written in place
  } cases[] = {
      {"closed, a writable report", nullptr, 0555, 0666, written::ok, true,
       true},
      {"closed, a read-only report", kOld, 0555, 0444, written::not_opened,
       true, true},
      {"closed, a new report", nullptr, 0555, 0, written::not_opened, false,
       false},
      {"open, a writable report", nullptr, 0777, 0666, written::ok, true,
       false},
      {"open, a read-only report", kOld, 0777, 0444, written::not_opened, true,
       true},
  };
  constexpr uid_t kNobody = 65534;
  for (const auto& way : kWays) {
    SCOPED_TRACE(way.name);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      const scratch s;
      ASSERT_EQ(chmod(s.dir.c_str(), 0755), 0);  // for nobody to pass
      const fs::path folder = s.dir / "folder";
      fs::create_directory(folder);
      const fs::path out = folder / "out.txt";
      if (c.old) {
        spill(out, kOld);
        ASSERT_EQ(chmod(out.c_str(), c.mode), 0);
      }
      ASSERT_EQ(chmod(folder.c_str(), c.folder), 0);
      const ino_t inode = inode_of(out);
      const int status = in_child([&] {
        if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
          return 100;
        }
        if (geteuid() != 0 && c.folder == 0777 && c.old) {
          return 101;  // the report would be this user's own
        }
        const with_umask mask(022);
        return static_cast<int>(
            write_report(out.string(), kHead, kTail, {.unnamed = way.unnamed}));
      });
      ASSERT_TRUE(WIFEXITED(status)) << status;
      if (WEXITSTATUS(status) == 100) {
        GTEST_SKIP() << "running as root, and cannot become nobody to meet "
                        "a folder that refuses new files";
      }
      if (WEXITSTATUS(status) == 101) {
        continue;  // only root can give the report to another user
      }
      EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(c.want));
      EXPECT_EQ(listing(folder), c.old || c.want == written::ok
                                     ? std::vector<std::string>{"out.txt"}
                                     : std::vector<std::string>{});
      if (c.old) {
        EXPECT_EQ(inode_of(out) == inode, c.same_file);
        EXPECT_EQ(mode_of(out), c.mode);
        EXPECT_EQ(slurp(out), c.bytes != nullptr ? std::string(c.bytes)
                                                 : std::string(kHead) + kTail);
      }
    }
  }
}

// A folder is no report, and a report in a folder that does not exist
// cannot be made.
TEST(ReportWriter, AFolderOrAMissingFolderIsNotOpened) {
  for (const auto& way : kWays) {
    SCOPED_TRACE(way.name);
    const scratch s;
    EXPECT_EQ(
        write_report(s.dir.string(), kHead, kTail, {.unnamed = way.unnamed}),
        written::not_opened);
    EXPECT_EQ(write_report((s.dir / "none" / "out.txt").string(), kHead, kTail,
                           {.unnamed = way.unnamed}),
              written::not_opened);
    EXPECT_TRUE(listing(s.dir).empty());
  }
}

std::atomic<int> g_alarms{0};

extern "C" void count_alarm(int /*sig*/) {
  ++g_alarms;
}

// A write interrupted by a signal, with nothing or part of it written, goes
// on: a pipe too full to take a byte, a timer's signal (without SA_RESTART)
// arriving again and again while the write waits, and a reader that drains
// the pipe only once a few have come.
TEST(ReportWriter, WritesGoOnAfterAnInterruption) {
  int ends[2] = {-1, -1};
  ASSERT_EQ(pipe(ends), 0);
  // Fill the pipe.
  const int flags = fcntl(ends[1], F_GETFL);
  ASSERT_EQ(fcntl(ends[1], F_SETFL, flags | O_NONBLOCK), 0);
  const std::string chunk(4096, 'f');
  std::size_t filled = 0;
  for (ssize_t n = 0; (n = write(ends[1], chunk.data(), chunk.size())) > 0;) {
    filled += static_cast<std::size_t>(n);
  }
  ASSERT_EQ(fcntl(ends[1], F_SETFL, flags), 0);

  struct sigaction on_alarm = {}, was = {};
  on_alarm.sa_handler = count_alarm;  // no SA_RESTART: write gets EINTR
  ASSERT_EQ(sigaction(SIGALRM, &on_alarm, &was), 0);
  // The reader does not take the timer's signals: block them while it is
  // made, so that it inherits the mask.
  sigset_t alarm_only, before;
  sigemptyset(&alarm_only);
  sigaddset(&alarm_only, SIGALRM);
  pthread_sigmask(SIG_BLOCK, &alarm_only, &before);
  g_alarms = 0;
  std::atomic<bool> gave_up{false};  // a writer that stops must not hang us
  std::string got;
  std::thread reader([&] {
    while (g_alarms < 3 && !gave_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    char buf[1 << 16];
    for (ssize_t n = 0; (n = read(ends[0], buf, sizeof buf)) > 0;) {
      got.append(buf, static_cast<std::size_t>(n));
    }
  });
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  const itimerval every = {{0, 10'000}, {0, 10'000}};
  setitimer(ITIMER_REAL, &every, nullptr);
  std::string bytes;
  for (int i = 0; bytes.size() < 300'000; ++i) {
    bytes += std::to_string(i) + '\n';
  }
  const bool ok = write_all(ends[1], bytes);
  gave_up = true;
  const itimerval off = {};
  setitimer(ITIMER_REAL, &off, nullptr);
  close(ends[1]);
  reader.join();
  close(ends[0]);
  sigaction(SIGALRM, &was, nullptr);
  EXPECT_TRUE(ok);
  EXPECT_GE(g_alarms.load(), 3);
  EXPECT_EQ(got, std::string(filled, 'f') + bytes);
}

// The owner and group of `p`.
std::pair<uid_t, gid_t> owner_of(const fs::path& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0 ? std::pair{st.st_uid, st.st_gid}
                                   : std::pair{uid_t{0}, gid_t{0}};
}

// A report keeps its owner and group. Written by a user who may write it but
// could not give a new file its owner or group (another user's report, or
// the runner's own in a group the runner is not in), it is written in place,
// in a plain folder and in a sticky one alike; the runner's own report is
// replaced. Only root can set up the other users, so the writer runs in a
// child as user 4242, in group 65534 or not.
TEST(ReportWriter, AReportKeepsItsOwnerAndGroup) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "not root: cannot make a report owned by another user";
  }
  constexpr uid_t kRunner = 4242;
  constexpr gid_t kShared = 65534;
  const struct {
    const char* name;
    mode_t folder;
    uid_t uid;      // the old report's owner
    gid_t gid;      // and group
    bool in_group;  // the runner is in kShared
    bool same_file;
  } cases[] = {
      {"another's, shared folder", 0777, kShared, kShared, true, true},
      {"another's, sticky folder", 01777, kShared, kShared, true, true},
      {"own, a group not the runner's", 0777, kRunner, kShared, false, true},
      {"own, sticky folder", 01777, kRunner, kShared, true, false},
  };
  for (const auto& way : kWays) {
    SCOPED_TRACE(way.name);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      const scratch s;
      ASSERT_EQ(chmod(s.dir.c_str(), 0755), 0);
      const fs::path folder = s.dir / "shared";
      fs::create_directory(folder);
      ASSERT_EQ(chmod(folder.c_str(), c.folder), 0);
      const fs::path out = folder / "out.txt";
      spill(out, kOld);
      ASSERT_EQ(chown(out.c_str(), c.uid, c.gid), 0);
      ASSERT_EQ(chmod(out.c_str(), 0660), 0);
      const ino_t inode = inode_of(out);
      const int status = in_child([&] {
        const gid_t groups[] = {c.in_group ? kShared : kRunner};
        if (setgroups(1, groups) != 0 || setgid(kRunner) != 0 ||
            setuid(kRunner) != 0) {
          return 100;
        }
        return static_cast<int>(
            write_report(out.string(), kHead, kTail, {.unnamed = way.unnamed}));
      });
      ASSERT_TRUE(WIFEXITED(status)) << status;
      ASSERT_NE(WEXITSTATUS(status), 100);
      EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(written::ok));
      EXPECT_EQ(slurp(out), std::string(kHead) + kTail);
      EXPECT_EQ(owner_of(out), std::pair(c.uid, c.gid));
      EXPECT_EQ(mode_of(out), 0660U);
      EXPECT_EQ(inode_of(out) == inode, c.same_file);
      EXPECT_EQ(listing(folder), (std::vector<std::string>{"out.txt"}));
    }
  }
}

// The temporary file's name fits in the folder's longest name whatever the
// report's: 250 and 255 bytes, and 254 bytes of two-byte characters, cut
// at a character so that the name stays UTF-8.
TEST(ReportWriter, TheTemporaryNameFitsALongReportName) {
  EXPECT_EQ(temp_prefix("out.txt", 255), ".out.txt.lossless-tmp-");
  std::string accents;
  for (int k = 0; k < 127; ++k) {
    accents += "\xC3\xA9";
  }
  for (const auto& way : kWays) {
    SCOPED_TRACE(way.name);
    for (const std::string& name :
         {std::string(250, 'r'), std::string(255, 'r'), accents}) {
      SCOPED_TRACE(name.size());
      const scratch s;
      const fs::path out = s.dir / name;
      spill(out, kOld);
      g_seen_name.clear();
      EXPECT_EQ(write_report(out.string(), kHead, kTail,
                             {.unnamed = way.unnamed, .before_rename = look}),
                written::ok);
      const std::string temp = fs::path(g_seen_name).filename().string();
      EXPECT_LE(temp.size(), 255U);
      EXPECT_TRUE(temp.starts_with(temp_prefix(name, 255))) << temp;
      EXPECT_EQ(utf8_length(temp.substr(temp.size() - 17)), 1U);
      std::string_view rest = temp;
      while (!rest.empty() && utf8_length(rest) > 0) {
        rest.remove_prefix(utf8_length(rest));
      }
      EXPECT_TRUE(rest.empty()) << "not UTF-8 at " << temp.size() - rest.size();
      EXPECT_EQ(slurp(out), std::string(kHead) + kTail);
      EXPECT_EQ(listing(s.dir), (std::vector<std::string>{name}));
    }
  }
}

// A run removes what a killed run on the same report left: an unlocked
// regular file of the temporary name. It leaves alone a temporary file
// that a live run holds, another report's, and anything that only looks
// like one: a name of another form, a folder, a symbolic link.
TEST(ReportWriter, AStaleTemporaryFileIsRemovedAndNothingElse) {
  const std::string hex = "0123456789abcdef";
  const std::string prefix = ".out.txt.lossless-tmp-";
  for (const auto& way : kWays) {
    SCOPED_TRACE(way.name);
    const scratch s;
    const fs::path out = s.dir / "out.txt";
    spill(out, kOld);
    spill(s.dir / (prefix + hex), "stale");
    const std::vector<std::string> kept = {
        prefix + "0123",                   // too short
        prefix + "0123456789ABCDEF",       // not lowercase
        ".other.txt.lossless-tmp-" + hex,  // another report's
        "out.txt.lossless-tmp-" + hex,     // not hidden
        prefix + "fedcba9876543210",       // held by a live run
        prefix + "00000000000000ff",       // a folder
        prefix + "0000000000000011",       // a symbolic link
    };
    for (std::size_t k = 0; k < 5; ++k) {
      spill(s.dir / kept[k], "kept");
    }
    fs::create_directory(s.dir / kept[5]);
    fs::create_symlink("out.txt", s.dir / kept[6]);
    const int held = open((s.dir / kept[4]).c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    EXPECT_EQ(
        write_report(out.string(), kHead, kTail, {.unnamed = way.unnamed}),
        written::ok);
    close(held);
    std::vector<std::string> want = kept;
    want.emplace_back("out.txt");
    std::sort(want.begin(), want.end());
    EXPECT_EQ(listing(s.dir), want);
    EXPECT_EQ(slurp(out), std::string(kHead) + kTail);
  }
  // Written in place, too.
  const scratch s;
  const fs::path out = s.dir / "out.txt";
  spill(out, kOld);
  fs::create_hard_link(out, s.dir / "other.txt");
  spill(s.dir / (prefix + hex), "stale");
  EXPECT_EQ(write_report(out.string(), kHead, kTail), written::ok);
  EXPECT_EQ(listing(s.dir), (std::vector<std::string>{"other.txt", "out.txt"}));
}

// A hard-linked report under a file size limit, anywhere from nothing to one
// byte short: written in place, it fails before a byte of it changes, and
// both its names keep the old report.
TEST(ReportWriter, AHardLinkedReportUnderASizeLimitIsKept) {
  const std::string whole = std::string(kHead) + kTail;
  for (const rlim_t size : {rlim_t{0}, rlim_t{1}, rlim_t{std::strlen(kHead)},
                            rlim_t{whole.size() - 1}}) {
    SCOPED_TRACE(size);
    const scratch s;
    const fs::path out = s.dir / "out.txt";
    spill(out, kOld);
    fs::create_hard_link(out, s.dir / "other.txt");
    const int status = in_child([&] {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit = {size, size};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        return 2;
      }
      return write_report(out.string(), kHead, kTail) == written::failed ? 0
                                                                         : 1;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(slurp(out), kOld);
    EXPECT_EQ(slurp(s.dir / "other.txt"), kOld);
    EXPECT_EQ(listing(s.dir),
              (std::vector<std::string>{"other.txt", "out.txt"}));
  }
}

// A non-blocking descriptor that is full: the write waits until a reader
// makes room, and every byte arrives in order.
TEST(ReportWriter, AFullNonBlockingDescriptorIsWaitedFor) {
  int ends[2] = {-1, -1};
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK), 0);
  std::string bytes;
  for (int i = 0; bytes.size() < 1'000'000; ++i) {
    bytes += std::to_string(i) + '\n';
  }
  std::string got;
  std::thread reader([&] {
    char buf[1 << 12];
    for (ssize_t n = 0; (n = read(ends[0], buf, sizeof buf)) > 0;) {
      got.append(buf, static_cast<std::size_t>(n));
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  const bool ok = write_all(ends[1], bytes);
  close(ends[1]);
  reader.join();
  close(ends[0]);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(got == bytes) << got.size() << " of " << bytes.size();
}

// Sizes as --max-input reads them, and the writer's test switches.
TEST(ReportWriter, SizesAndTestSwitchesRead) {
  const struct {
    const char* text;
    std::optional<std::size_t> want;
  } sizes[] = {
      {"0", 0},
      {"1048576", 1048576},
      {"512K", 512U << 10U},
      {"256M", std::size_t{256} << 20U},
      {"2G", std::size_t{2} << 30U},
      {"", std::nullopt},
      {"K", std::nullopt},
      {"12X", std::nullopt},
      {"-1", std::nullopt},
      {"1.5M", std::nullopt},
      {"1k", std::nullopt},
      {"18446744073709551615", std::nullopt},
      {"17179869184G", std::nullopt},
  };
  for (const auto& c : sizes) {
    EXPECT_EQ(size_of(c.text), c.want) << c.text;
  }
  EXPECT_TRUE(test_switches(nullptr).unnamed);
  EXPECT_EQ(test_switches(nullptr).pause_ms, 0U);
  EXPECT_FALSE(test_switches("named").unnamed);
  const write_options both = test_switches("pause=250,named");
  EXPECT_FALSE(both.unnamed);
  EXPECT_EQ(both.pause_ms, 250U);
  EXPECT_TRUE(test_switches("unnamed,pause=x").unnamed);
  EXPECT_EQ(test_switches("unnamed,pause=x").pause_ms, 0U);
}

}  // namespace
