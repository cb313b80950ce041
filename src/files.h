// The program's files and standard streams, for the driver (not in the library
// or the page; the tests call the writer directly): a report is written whole
// or not at all (doc/design.md, "Writing the report").
#ifndef LOSSLESS_FILES_H_
#define LOSSLESS_FILES_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// How writing the report went.
enum class written {
  ok,
  not_opened,  // the report could not be created or opened
  failed,      // a write failed: nothing of it is left, the old file is kept
};

// How `write_report` goes about its temporary file. The program takes the
// defaults; the tests set them to reach the named temporary file on a file
// system that has unnamed ones, and to act at the moment before the rename.
struct write_options {
  bool unnamed = true;  // false: a hidden name from the start, no O_TMPFILE
  // Called with the temporary file's name, complete and about to be renamed
  // over the report, when given.
  void (*before_rename)(const std::string& temp) = nullptr;
  // A pause, in milliseconds, just before the rename, and in place after the
  // report is locked and its size reserved, before its first byte: for tests
  // to kill the program in the window that a kill can otherwise only hit by
  // chance.
  unsigned pause_ms = 0;
};

// The options a test asks of the program through the environment variable
// LOSSLESS_TEST_WRITER, whose value `setting` is: words separated by commas,
// "named" for no O_TMPFILE and "pause=MS" for `pause_ms`. Null or anything
// else: the defaults.
[[nodiscard]] write_options test_switches(const char* setting);

// Writes `head` and then `tail` as the report `path`. A regular file, or a
// new one, is replaced whole: its bytes go to a temporary file beside it,
// which is renamed over it, and which keeps the old file's permissions,
// owner and group (a new file gets those of the umask). A stale temporary
// file of an earlier run on the same report, one that a kill left, is
// removed first. A special file (a terminal, a pipe, /dev/full) is written
// as a stream. A file with other hard links, a report in a folder where no
// new file may be made or none may replace it, and a report whose owner or
// group the runner could not give a new file, is written in place: locked,
// and its whole size reserved before its first byte is changed.
[[nodiscard]] written write_report(const std::string& path,
                                   std::string_view head, std::string_view tail,
                                   const write_options& how = {});

// The name a temporary file for `report` starts with: a dot, the report's
// name (cut short, at a character, so that the whole name fits in
// `name_max` bytes), and ".lossless-tmp-"; 16 hex digits follow.
[[nodiscard]] std::string temp_prefix(std::string_view report,
                                      std::size_t name_max);

// Writes all of `bytes` to descriptor `fd`, going on after short writes and
// interruptions, and waiting for a non-blocking descriptor that is full;
// false when a write fails.
[[nodiscard]] bool write_all(int fd, std::string_view bytes);

// Makes each of the descriptors 0, 1 and 2 that is closed refer to /dev/null
// the wrong way round, so that no file the program opens takes a standard
// stream's number, and that reading or writing the closed stream fails
// (EBADF) instead of seeming to succeed; and makes a file size limit an
// ordinary write error (EFBIG) instead of a signal that ends the process
// without a word.
void settle_streams();

// A size such as "1048576", "512K", "256M" or "2G" (K, M and G multiply by
// 1024, 1024^2 and 1024^3), in bytes; nothing when `text` is no such size or
// the size does not fit.
[[nodiscard]] std::optional<std::size_t> size_of(std::string_view text);

#endif  // LOSSLESS_FILES_H_
