#include "files.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>

namespace {

// The name of a named temporary report while it exists, for the signal
// handler to remove: a fixed buffer, since a handler may not allocate.
char g_temp_name[4096];
std::atomic<bool> g_temp_live{false};

// The signals whose default is to end the process and that may be caught:
// while a temporary file has a name, they remove it first. SIGKILL and
// SIGSTOP cannot be caught; the next run removes what they leave.
constexpr std::array kEnding = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM,
                                SIGUSR1, SIGUSR2,   SIGALRM, SIGPIPE,
                                SIGPROF, SIGVTALRM, SIGXCPU};
std::array<struct sigaction, kEnding.size()> g_was{};
std::array<bool, kEnding.size()> g_caught{};

extern "C" void remove_temp_and_die(int sig) {
  if (g_temp_live.load()) {
    unlink(g_temp_name);
  }
  // The default action again, and the signal, blocked until this handler
  // returns, then ends the process as it would have.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// Catches the signals that end a run politely, so that a named temporary
// report goes with it. A signal that the process ignores or handles itself
// (nohup, a caller's handler) is left as it is.
void guard_temp(const std::string& name) {
  if (name.size() >= sizeof g_temp_name) {
    return;  // too long to remember; the next run removes it
  }
  std::memcpy(g_temp_name, name.c_str(), name.size() + 1);
  g_temp_live.store(true);
  struct sigaction act = {};
  act.sa_handler = remove_temp_and_die;
  sigemptyset(&act.sa_mask);
  for (std::size_t k = 0; k < kEnding.size(); ++k) {
    g_caught[k] = sigaction(kEnding[k], nullptr, &g_was[k]) == 0 &&
                  g_was[k].sa_handler == SIG_DFL &&
                  sigaction(kEnding[k], &act, nullptr) == 0;
  }
}

void unguard_temp() {
  g_temp_live.store(false);
  for (std::size_t k = 0; k < kEnding.size(); ++k) {
    if (g_caught[k]) {
      sigaction(kEnding[k], &g_was[k], nullptr);
      g_caught[k] = false;
    }
  }
}

// Holds the signals above back for a scope, so that none lands between the
// moment a temporary file gets its name and the moment the handler knows it:
// one that comes meanwhile is delivered at the end of the scope, to the
// handler.
class signals_held {
 public:
  signals_held() {
    sigset_t held;
    sigemptyset(&held);
    for (const int sig : kEnding) {
      sigaddset(&held, sig);
    }
    sigprocmask(SIG_BLOCK, &held, &was_);
  }
  ~signals_held() { sigprocmask(SIG_SETMASK, &was_, nullptr); }
  signals_held(const signals_held&) = delete;
  signals_held& operator=(const signals_held&) = delete;

 private:
  sigset_t was_{};
};

void pause_for(unsigned ms) {
  timespec left = {static_cast<time_t>(ms / 1000),
                   static_cast<long>(ms % 1000) * 1'000'000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

// The folder a path names a file in, "." for a bare file name.
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The report's file name and the path of its folder up to the slash.
struct place {
  std::string at;    // "" or "dir/"
  std::string base;  // "out.txt"
};

place place_of(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  if (slash == std::string::npos) {
    return {"", target};
  }
  return {target.substr(0, slash + 1), target.substr(slash + 1)};
}

constexpr std::string_view kMark = ".lossless-tmp-";
constexpr std::size_t kDigits = 16;

// The longest file name the report's folder takes.
std::size_t name_max_of(const std::string& target) {
  const long n = pathconf(folder_of(target).c_str(), _PC_NAME_MAX);
  return n > 0 ? static_cast<std::size_t>(n) : 255;
}

bool all_hex(std::string_view s) {
  return s.size() == kDigits &&
         s.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// A name beside `target` that no file has yet: the prefix and a random
// suffix, so that a listing shows whose it is and what.
std::string temp_name(const std::string& target) {
  static std::mt19937_64 random(std::random_device{}() ^
                                static_cast<std::uint64_t>(getpid()));
  const place p = place_of(target);
  char suffix[kDigits + 1];
  std::snprintf(suffix, sizeof suffix, "%016llx",
                static_cast<unsigned long long>(random()));
  return p.at + temp_prefix(p.base, name_max_of(target)) + suffix;
}

// Removes the temporary files of earlier runs on `target` that no run holds
// any more. A writer holds a lock on its temporary file from before it has
// a name (or, named from the start, from before it writes a byte) until it
// is renamed; a file of the right name that can be locked was left by a run
// that ended before its rename, a kill most likely.
void remove_stale(const std::string& target) {
  const place p = place_of(target);
  const std::string prefix = temp_prefix(p.base, name_max_of(target));
  DIR* dir = opendir(folder_of(target).c_str());
  if (dir == nullptr) {
    return;
  }
  while (const dirent* e = readdir(dir)) {
    const std::string_view name = e->d_name;
    if (!name.starts_with(prefix) || !all_hex(name.substr(prefix.size()))) {
      continue;
    }
    const std::string path = p.at + std::string(name);
    // Only a regular file is opened: opening a device can act on it.
    if (struct stat l{}; lstat(path.c_str(), &l) != 0 || !S_ISREG(l.st_mode)) {
      continue;
    }
    constexpr int kHow = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = open(path.c_str(), O_RDONLY | kHow);
    if (fd < 0) {
      fd = open(path.c_str(), O_WRONLY | kHow);
    }
    if (fd < 0) {
      continue;
    }
    struct stat held {};
    struct stat now {};
    // Unlocked, and the name still this file: a writer that made the name
    // but has not locked it yet finds it gone once it has, and starts over.
    if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_nlink == 1 &&
        flock(fd, LOCK_EX | LOCK_NB) == 0 && lstat(path.c_str(), &now) == 0 &&
        now.st_dev == held.st_dev && now.st_ino == held.st_ino) {
      unlink(path.c_str());
    }
    close(fd);
  }
  closedir(dir);
}

// Takes the lock on `fd` that waits for any other holder. A file system
// without locks goes on unlocked: its stale temporary files then stay (they
// cannot be told from live ones), and two writers in place may mix there.
bool lock(int fd) {
  while (flock(fd, LOCK_EX) != 0) {
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) {
      return true;
    }
    if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

// A written report: the open file and, when it has one, its temporary name.
struct temp_file {
  int fd = -1;
  std::string name;  // empty for an unnamed (O_TMPFILE) file
};

// Gives the unnamed file `fd` the name `name`, through its /proc entry.
bool link_unnamed(int fd, const std::string& name) {
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  return linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(),
                AT_SYMLINK_FOLLOW) == 0;
}

// Opens and locks a temporary file under a new hidden name beside `target`.
temp_file open_named(const std::string& target, mode_t mode) {
  temp_file t;
  const signals_held held_back;
  for (int tries = 0; tries < 100; ++tries) {
    t.name = temp_name(target);
    t.fd = open(t.name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
    if (t.fd < 0) {
      if (errno != EEXIST) {
        break;
      }
      continue;
    }
    // Locked, and the name still this file (another run's cleaning may
    // have taken it in the moment before the lock).
    struct stat held {};
    struct stat now {};
    if (lock(t.fd) && fstat(t.fd, &held) == 0 &&
        lstat(t.name.c_str(), &now) == 0 && now.st_ino == held.st_ino &&
        now.st_dev == held.st_dev) {
      guard_temp(t.name);
      return t;
    }
    close(t.fd);
    t.fd = -1;
  }
  t.name.clear();
  return t;
}

// Opens a temporary file in the folder of `target`, unnamed (when `unnamed`)
// where the system can give it a name later, with mode `mode` (before the
// umask); locked either way.
temp_file open_temp(const std::string& target, mode_t mode, bool unnamed) {
  temp_file t;
#ifdef O_TMPFILE
  if (unnamed && access("/proc/self/fd", X_OK) == 0) {
    t.fd =
        open(folder_of(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (t.fd >= 0) {
      if (!lock(t.fd)) {
        close(t.fd);
        t.fd = -1;
      }
      return t;
    }
    // Only a file system without unnamed files falls back to a name; any
    // other failure (no folder, no right to write in it) would recur.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      return t;
    }
  }
#endif
  return open_named(target, mode);
}

// Drops a temporary file that is not to become the report.
void discard(temp_file& t) {
  if (!t.name.empty()) {
    unlink(t.name.c_str());
    unguard_temp();
    t.name.clear();
  }
  if (t.fd >= 0) {
    close(t.fd);
    t.fd = -1;
  }
}

// How putting the temporary file in the report's place went.
enum class installed { ok, failed, refused };

// Puts the complete temporary file `t` in the place of `target`. Its bytes
// are on the disk before it has a name, so that the rename has nothing to
// flush (ext4 otherwise writes a replaced file's data out at the rename),
// and the name lives no longer than the rename takes. `refused`: the folder
// lets no file replace the report (a sticky folder, another's report).
installed install(temp_file& t, const std::string& target,
                  const write_options& how) {
  if (fdatasync(t.fd) != 0 && errno != EINVAL) {
    return installed::failed;
  }
  std::string name = t.name;
  if (name.empty()) {
    // An unnamed file gets a hidden name first: link cannot replace a file,
    // rename can, and does so in one step.
    const signals_held held_back;
    for (int tries = 0; tries < 100 && name.empty(); ++tries) {
      name = temp_name(target);
      if (!link_unnamed(t.fd, name)) {
        if (errno != EEXIST) {
          return installed::failed;
        }
        name.clear();
      }
    }
    if (name.empty()) {
      return installed::failed;
    }
    t.name = name;
    guard_temp(name);
  }
  if (how.before_rename != nullptr) {
    how.before_rename(name);
  }
  if (how.pause_ms > 0) {
    pause_for(how.pause_ms);
  }
  if (std::rename(name.c_str(), target.c_str()) != 0) {
    return errno == EPERM || errno == EACCES ? installed::refused
                                             : installed::failed;
  }
  unguard_temp();
  t.name.clear();
  // The lock goes with the last descriptor; the bytes are on the disk
  // already, so that closing has nothing left to report.
  close(t.fd);
  t.fd = -1;
  return installed::ok;
}

// Reserves room for `size` bytes of the open file `fd`, whose size is
// `was`, without changing its size or its bytes where the file system can:
// a file size limit or a full disk fails here, before the old report is
// touched.
bool reserve(int fd, off_t size, off_t was) {
  if (rlimit limit{}; getrlimit(RLIMIT_FSIZE, &limit) == 0 &&
                      limit.rlim_cur != RLIM_INFINITY &&
                      static_cast<rlim_t>(size) > limit.rlim_cur) {
    errno = EFBIG;
    return false;
  }
  if (size == 0 || fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) == 0) {
    return true;
  }
  if (errno != EOPNOTSUPP) {
    // Blocks a reservation cut short took past the end go back, as far as
    // the file system frees them at a truncation to the same size.
    const int error = errno;
    if (ftruncate(fd, was) != 0) {
      // The size and the bytes are as they were either way.
    }
    errno = error;
    return false;
  }
  // A file system without the call: the C library's reservation, which
  // writes zeros past the old end (and only there); cut off again when it
  // fails.
  const int error = posix_fallocate(fd, 0, size);
  if (error != 0) {
    struct stat now {};
    if (fstat(fd, &now) == 0 && now.st_size > was && ftruncate(fd, was) != 0) {
      // The old bytes are there, zeros after them.
    }
    errno = error;
    return false;
  }
  return true;
}

// Gives the new, empty temporary file `fd` its `size` bytes' blocks before
// they are written, where the file system can: ext4 then takes them in one
// call instead of page by page as they are written back, about a sixth of
// the system time of writing a report of 40 MB. Only a saving: where it
// fails (a full disk, a size limit, no such call) the writes say so, or
// succeed, as they would have.
void preallocate(int fd, std::size_t size) {
  if (rlimit limit{};
      size == 0 || (getrlimit(RLIMIT_FSIZE, &limit) == 0 &&
                    limit.rlim_cur != RLIM_INFINITY &&
                    static_cast<rlim_t>(size) > limit.rlim_cur)) {
    return;
  }
  if (fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0) {
    // Nothing was promised: the writes find out for themselves.
  }
}

// Writes the regular file `fd` in place: locked, so that two writers take
// turns, and its whole new size reserved before its first byte is changed.
bool overwrite(int fd, std::string_view head, std::string_view tail,
               const write_options& how) {
  struct stat was {};
  const auto size = static_cast<off_t>(head.size() + tail.size());
  if (!lock(fd) || fstat(fd, &was) != 0 || !reserve(fd, size, was.st_size)) {
    return false;
  }
  if (how.pause_ms > 0) {
    pause_for(how.pause_ms);
  }
  return write_all(fd, head) && write_all(fd, tail) && ftruncate(fd, size) == 0;
}

// Writes the report in place: a special file as a stream, a regular one by
// `overwrite`.
written in_place(const std::string& path, std::string_view head,
                 std::string_view tail, const write_options& how) {
  const int fd =
      open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    return written::not_opened;
  }
  struct stat st {};
  bool ok = fstat(fd, &st) == 0;
  if (ok && S_ISREG(st.st_mode)) {
    ok = overwrite(fd, head, tail, how);
  } else if (ok) {
    ok = write_all(fd, head) && write_all(fd, tail);
  }
  return close(fd) == 0 && ok ? written::ok : written::failed;
}

// Gives the temporary file the old report's owner, group and mode; false
// when the owner or the group cannot be given (the runner is not root, and
// the report is another user's or in a group the runner is not in).
bool keep_owner(const temp_file& t, const struct stat& old) {
  struct stat now {};
  if (fstat(t.fd, &now) != 0) {
    return false;
  }
  if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
      fchown(t.fd, old.st_uid, old.st_gid) != 0) {
    return false;
  }
  // The umask applied at creation; the mode is set again, after the owner,
  // which may clear the set-id bits.
  return fchmod(t.fd, old.st_mode & 07777) == 0;
}

}  // namespace

std::string temp_prefix(std::string_view report, std::size_t name_max) {
  const std::size_t room = name_max > 1 + kMark.size() + kDigits
                               ? name_max - 1 - kMark.size() - kDigits
                               : 0;
  std::string_view stem = report.substr(0, std::min(room, report.size()));
  // Cut at a character: no continuation byte left without its lead byte.
  if (stem.size() < report.size()) {
    while (!stem.empty() &&
           (static_cast<unsigned char>(report[stem.size()]) & 0xC0) == 0x80) {
      stem.remove_suffix(1);
    }
  }
  std::string out = ".";
  out += stem;
  out += kMark;
  return out;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // A non-blocking descriptor that is full: wait until it takes more.
        pollfd p = {fd, POLLOUT, 0};
        if (poll(&p, 1, -1) < 0 && errno != EINTR) {
          return false;
        }
        continue;
      }
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

write_options test_switches(const char* setting) {
  write_options how;
  if (setting == nullptr) {
    return how;
  }
  std::string_view rest = setting;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view word = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? "" : rest.substr(comma + 1);
    constexpr std::string_view kPause = "pause=";
    if (word == "named") {
      how.unnamed = false;
    } else if (word.starts_with(kPause)) {
      const std::optional<std::size_t> ms = size_of(word.substr(kPause.size()));
      how.pause_ms =
          ms && *ms < 600'000 ? static_cast<unsigned>(*ms) : how.pause_ms;
    }
  }
  return how;
}

written write_report(const std::string& path, std::string_view head,
                     std::string_view tail, const write_options& how) {
  // A symbolic link stays a link: its target is what is replaced.
  std::string target = path;
  if (struct stat l{}; lstat(path.c_str(), &l) == 0 && S_ISLNK(l.st_mode)) {
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) {
      // A dangling link: make its target.
      return in_place(path, head, tail, how);
    }
    target = real;
    std::free(real);
  }
  struct stat old {};
  const bool exists = stat(target.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) {
    return written::not_opened;
  }
  // What a killed run on this report left, whichever way it is written now.
  if (!exists || S_ISREG(old.st_mode)) {
    remove_stale(target);
  }
  if (exists && (!S_ISREG(old.st_mode) || old.st_nlink > 1)) {
    return in_place(target, head, tail, how);
  }
  if (exists && access(target.c_str(), W_OK) != 0) {
    return written::not_opened;  // as opening it for writing would say
  }
  temp_file t =
      open_temp(target, exists ? (old.st_mode & 07777) : 0666, how.unnamed);
  if (t.fd < 0) {
    // No new file may be made in the folder, but the report itself may be
    // written: do so, as the report was always written.
    const bool barred = errno == EACCES || errno == EPERM || errno == EROFS;
    return exists && barred ? in_place(target, head, tail, how)
                            : written::not_opened;
  }
  // A report keeps its owner: one whose owner or group this user cannot give
  // a new file is written in place.
  if (exists && !keep_owner(t, old)) {
    discard(t);
    return in_place(target, head, tail, how);
  }
  preallocate(t.fd, head.size() + tail.size());
  if (!write_all(t.fd, head) || !write_all(t.fd, tail)) {
    discard(t);
    return written::failed;
  }
  switch (install(t, target, how)) {
    case installed::ok:
      return written::ok;
    case installed::refused:
      discard(t);
      return exists ? in_place(target, head, tail, how) : written::not_opened;
    case installed::failed:
      break;
  }
  discard(t);
  return written::failed;
}

void settle_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      // open takes the lowest free number, which is this one; open for the
      // other direction, so that using the stream fails as a closed one.
      if (open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY) < 0) {
        std::_Exit(1);
      }
    }
  }
  std::signal(SIGXFSZ, SIG_IGN);
}

std::optional<std::size_t> size_of(std::string_view text) {
  std::size_t unit = 1;
  if (!text.empty()) {
    switch (text.back()) {
      case 'K':
        unit = std::size_t{1} << 10U;
        break;
      case 'M':
        unit = std::size_t{1} << 20U;
        break;
      case 'G':
        unit = std::size_t{1} << 30U;
        break;
      default:
        break;
    }
    if (unit > 1) {
      text.remove_suffix(1);
    }
  }
  if (text.empty() || text.size() > 19 ||
      text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  std::size_t n = 0;
  for (const char c : text) {
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  if (n > SIZE_MAX / unit) {
    return std::nullopt;
  }
  return n * unit;
}
