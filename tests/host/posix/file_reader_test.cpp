/*
 * Puts real files, links, a pipe and a device before readConfigFile through the POSIX reader, and
 * checks what is read or why it is refused. Two further tests go beneath that: one shows that a
 * path's identity changes when another file is renamed over it, the other that a POSIX mode
 * becomes attributes, tag and type that classifyEntry can judge.
 */
#include "posix/file_reader.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "checker/support.h"
#include "config/config_file.h"
#include "platform/entry_kind.h"

// The guarded read over the POSIX seam, on real files.
namespace trampoline::posix {
namespace {

using checkertest::scratchDirectory;
using checkertest::writeBytes;

TEST(PosixFileReader, TheGuardedReadTakesOnlyAPlainFileOfAtMost64KiB) {
  scratchDirectory dir;
  writeBytes(dir / "plain.conf", "base_url = https://x\n");
  writeBytes(dir / "full.conf", std::string(65536, '#'));
  writeBytes(dir / "big.conf", std::string(65537, '#'));
  writeBytes(dir / "empty.conf", "");
  // The link targets are relative names, so the commands first change into the scratch directory.
  // link.conf leads to a good file and dangling to none, yet both must give the symlink reason:
  // the entry itself is judged, not its target. The fifo has to be refused before a blocking open,
  // which would wait for a writer.
  std::system(("cd '" + dir.path() + "' && mkdir folder && ln -s plain.conf link.conf && " +
               "ln -s folder dirlink && mkfifo fifo && ln -s missing dangling")
                  .c_str());
  // plain.conf/x uses a file as if it were a folder, and that counts as no config file, just like
  // a missing name.
  const struct {
    const char* name;
    std::optional<size_t> bytes;  // read; or refused with the reason
    const char* reason;
  } cases[] = {
      {"plain.conf", 21, ""},
      {"full.conf", 65536, ""},
      {"empty.conf", 0, ""},
      {"big.conf", std::nullopt, "config is too large"},
      {"missing.conf", std::nullopt, "no config file"},
      {"nowhere/gateway.conf", std::nullopt, "no config file"},
      {"plain.conf/x", std::nullopt, "no config file"},
      {"folder", std::nullopt, "config is not a regular file"},
      {"fifo", std::nullopt, "config is not a regular file"},
      {"link.conf", std::nullopt, "config is not a regular file (symlink/reparse point)"},
      {"dirlink", std::nullopt, "config is not a regular file (symlink/reparse point)"},
      {"dangling", std::nullopt, "config is not a regular file (symlink/reparse point)"},
  };
  posixFileReader files;
  for (const auto& c : cases) {
    result<std::string> text = readConfigFile(files, dir / c.name);
    EXPECT_EQ(text.ok(), c.bytes.has_value()) << c.name;
    if (text.ok() && c.bytes) EXPECT_EQ(text.value().size(), *c.bytes) << c.name;
    if (!text.ok()) EXPECT_EQ(text.failure().message, c.reason) << c.name;
  }
}

TEST(PosixFileReader, ADeviceIsNotAPlainFile) {
  posixFileReader files;
  result<std::string> text = readConfigFile(files, "/dev/null");
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.failure().message, "config is not a regular file");
}

TEST(PosixFileReader, AFileSwappedAfterItsStatusIsRefused) {
  scratchDirectory dir;
  writeBytes(dir / "gateway.conf", "base_url = https://x\n");
  // Both files exist at once, so their inodes differ; a file deleted and written anew might get
  // the old number back.
  writeBytes(dir / "other.conf", "base_url = https://y\n");
  posixFileReader files;
  result<std::optional<fileStatus>> before = files.entryStatus(dir / "gateway.conf");
  ASSERT_TRUE(before.ok() && before.value());
  ASSERT_EQ(rename((dir / "other.conf").c_str(), (dir / "gateway.conf").c_str()), 0);
  EXPECT_NE(files.entryIdentity(dir / "gateway.conf"), before.value()->identity);
}

TEST(StatusFromMode, TellsEachKindInTheTermsTheGuardsTake) {
  const struct {
    uint32_t mode;
    entryKind kind;
  } cases[] = {
      {S_IFREG | 0644, entryKind::regularFile},     {S_IFLNK | 0777, entryKind::linkOrReparsePoint},
      {S_IFDIR | 0755, entryKind::notRegularFile},  {S_IFCHR | 0666, entryKind::notRegularFile},
      {S_IFBLK | 0660, entryKind::notRegularFile},  {S_IFIFO | 0644, entryKind::notRegularFile},
      {S_IFSOCK | 0755, entryKind::notRegularFile},
  };
  for (const auto& c : cases) {
    // The last argument, 0x300000004, splits into the halves 3 and 4 of the identity, while the
    // halves 1 and 2 of 0x100000002 come back as the one number 3.
    const fileStatus s = statusFromMode(c.mode, 5, 0x100000002, 0x300000004);
    EXPECT_EQ(classifyEntry(s.attributes, s.reparseTag, s.fileType), c.kind) << c.mode;
    // Devices and inodes beyond 32 bits still tell files apart.
    EXPECT_EQ(s.identity, (fileIdentity{0x3, 0x3, 0x4}));
  }
}

}  // namespace
}  // namespace trampoline::posix
