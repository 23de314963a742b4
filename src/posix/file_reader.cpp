/*
 * Answers the guarded read's questions through lstat, open, fstat and read, turning each stat
 * record into the Windows-style status the guards compare. Lookups by path report a link as
 * itself, while an opened file answers from its descriptor, whatever the path has come to name
 * since. Both routes pass through statusOf, so a status taken before the open is comparable with
 * one taken after it.
 */
#include "posix/file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/entry_kind.h"
#include "posix/system.h"

namespace trampoline::posix {
namespace {

// ENOTDIR counts too: a parent that is no directory cannot hold the entry. Other codes, such as
// EACCES, do not prove absence and stay errors.
bool notFound(int code) {
  return code == ENOENT || code == ENOTDIR;
}

fileStatus statusOf(const struct stat& s) {
  fileStatus status =
      statusFromMode(static_cast<uint32_t>(s.st_mode), static_cast<uint64_t>(s.st_size),
                     static_cast<uint64_t>(s.st_dev), static_cast<uint64_t>(s.st_ino));
  // The seconds are widened first, so the product is 64-bit: 2 s and 5 ns give 2000000005.
  status.lastWriteTime = static_cast<uint64_t>(s.st_mtim.tv_sec) * 1000000000u +
                         static_cast<uint64_t>(s.st_mtim.tv_nsec);
  return status;
}

// Sole owner of the descriptor. A copy would close the same number twice, and by then it might
// belong to another file.
class posixOpenFile final : public openFile {
 public:
  explicit posixOpenFile(int fd) : fd_(fd) {}
  ~posixOpenFile() override { close(fd_); }
  posixOpenFile(const posixOpenFile&) = delete;
  posixOpenFile& operator=(const posixOpenFile&) = delete;

  result<fileStatus> status() override {
    struct stat s;
    if (fstat(fd_, &s) != 0) return systemError("fstat", errno);
    return statusOf(s);
  }

  result<fileStatus> contentStatus() override {
    result<fileStatus> now = status();
    // Only the identity is dropped; size and write time stay, and a failed status passes through
    // as it is.
    if (now.ok()) now.value().identity.reset();
    return now;
  }

  result<std::string> read(size_t limit) override { return readUpTo(fd_, limit); }

 private:
  int fd_;
};

}  // namespace

fileStatus statusFromMode(uint32_t mode, uint64_t size, uint64_t device, uint64_t inode) {
  using namespace fileFacts;
  fileStatus status;
  status.size = size;
  // The device number is folded to 32 bits by XOR, so its high half still counts: 0x100000002
  // becomes 3. The inode is kept whole, as two halves.
  status.identity = fileIdentity{static_cast<uint32_t>(device ^ (device >> 32)),
                                 static_cast<uint32_t>(inode >> 32), static_cast<uint32_t>(inode)};
  switch (mode & S_IFMT) {
    case S_IFLNK:
      status.attributes = attributeReparsePoint;
      status.reparseTag = tagSymlink;
      status.fileType = typeDisk;
      break;
    case S_IFDIR:
      status.attributes = attributeDirectory;
      status.fileType = typeDisk;
      break;
    case S_IFCHR:
    case S_IFBLK:
      status.fileType = typeChar;
      break;
    case S_IFIFO:
    case S_IFSOCK:
      status.fileType = typePipe;
      break;
    case S_IFREG:
      status.fileType = typeDisk;
      break;
    default:
      status.fileType = typeUnknown;
      break;
  }
  return status;
}

result<std::optional<fileStatus>> posixFileReader::entryStatus(const std::string& path) {
  struct stat s;
  if (lstat(path.c_str(), &s) != 0) {
    // Absence is a success holding an empty optional, which callers can tell from a lookup that
    // failed.
    if (notFound(errno)) return std::optional<fileStatus>();
    return systemError("lstat", errno);
  }
  return std::optional<fileStatus>(statusOf(s));
}

// Never blocks on a FIFO put in the file's place since its status was taken: the guards
// refuse it once it is open.
result<std::unique_ptr<openFile>> posixFileReader::openForReading(const std::string& path) {
  // O_CLOEXEC keeps the descriptor out of programs started by exec, and O_NOCTTY keeps a terminal
  // from becoming the controlling one.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return systemError("open", errno);
  return std::unique_ptr<openFile>(new posixOpenFile(fd));
}

// POSIX has no share modes to keep a writer out, so no open waits for one: a change while
// the file is read is caught by the size and time checks after it.
void posixFileReader::waitBriefly(uint32_t milliseconds) {
  usleep(static_cast<useconds_t>(milliseconds) * 1000);
}

std::optional<fileIdentity> posixFileReader::entryIdentity(const std::string& path) {
  struct stat s;
  if (lstat(path.c_str(), &s) != 0) return std::nullopt;
  return statusOf(s).identity;
}

}  // namespace trampoline::posix
