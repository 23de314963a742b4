#include <windows.h>

#include <gtest/gtest.h>

#include <functional>

#include "config/config_file.h"
#include "support/links.h"
#include "support/temporary_directory.h"
#include "win32/file_reader.h"
#include "win32/utf16.h"

// The guarded read against links that Windows makes; Wine makes none.
namespace trampoline::win32 {
namespace {

using testsupport::temporaryDirectory;

// The real file layer with a step of the test's between the first status and the open.
class linkedBeforeOpen final : public fileReader {
 public:
  explicit linkedBeforeOpen(std::function<void()> act) : act_(std::move(act)) {}
  result<std::optional<fileStatus>> entryStatus(const std::string& path) override {
    return real_.entryStatus(path);
  }
  result<std::unique_ptr<openFile>> openForReading(const std::string& path) override {
    act_();
    return real_.openForReading(path);
  }
  void waitBriefly(uint32_t milliseconds) override { real_.waitBriefly(milliseconds); }
  std::optional<fileIdentity> entryIdentity(const std::string& path) override {
    return real_.entryIdentity(path);
  }

 private:
  std::function<void()> act_;
  windowsFileReader real_;
};

std::string readResult(fileReader& files, const std::wstring& path) {
  result<std::string> got = readConfigFile(files, toUtf8(path));
  return got.ok() ? "ok: " + got.value() : "error: " + got.failure().message;
}

// The entry's status is its own, never its target's: a link shows as one.
TEST(ConfigFileLinks, TheStatusOfALinkIsTheLinksOwn) {
  temporaryDirectory directory(L"links");
  ASSERT_TRUE(testsupport::writeFile(directory / L"real.conf", "base_url = https://x\n"));
  ASSERT_TRUE(CreateDirectoryW((directory / L"folder").c_str(), nullptr));
  for (const std::string& refused :
       {testsupport::makeSymbolicLink(directory / L"symlink", directory / L"real.conf"),
        testsupport::makeJunction(directory / L"junction", directory / L"folder")}) {
    if (!refused.empty()) GTEST_SKIP() << refused;
  }

  windowsFileReader files;
  for (const auto& [name, tag] :
       {std::pair<const wchar_t*, DWORD>{L"symlink", IO_REPARSE_TAG_SYMLINK},
        {L"junction", IO_REPARSE_TAG_MOUNT_POINT}}) {
    SCOPED_TRACE(toUtf8(name));
    result<std::optional<fileStatus>> status = files.entryStatus(toUtf8(directory / name));
    ASSERT_TRUE(status.ok() && status.value()) << (status.ok() ? "" : status.failure().message);
    EXPECT_EQ(status.value()->reparseTag, tag);
    EXPECT_TRUE(status.value()->attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_EQ(readResult(files, directory / name),
              "error: config is not a regular file (symlink/reparse point)");
  }
}

// The file renamed away and a link to that very file put in its place: what is opened is
// the same file as before, but the entry now is a link, and the read is refused.
TEST(ConfigFileLinks, ALinkPutInPlaceOfTheFileBeforeTheOpenIsRefused) {
  temporaryDirectory directory(L"links");
  const std::wstring path = directory / L"gateway.conf";
  ASSERT_TRUE(testsupport::writeFile(path, "base_url = https://good\n"));
  std::string refused;
  linkedBeforeOpen files([&] {
    const std::wstring moved = directory / L"moved.conf";
    ASSERT_TRUE(MoveFileExW(path.c_str(), moved.c_str(), 0)) << GetLastError();
    refused = testsupport::makeSymbolicLink(path, moved);
  });
  const std::string got = readResult(files, path);
  if (!refused.empty()) GTEST_SKIP() << refused;
  EXPECT_EQ(got, "error: config changed while opening");
}

}  // namespace
}  // namespace trampoline::win32
