#include <gtest/gtest.h>

#include <string>

#include "e2e/process.h"
#include "repair/desktop.h"
#include "support/process_list.h"
#include "support/temporary_directory.h"

// An upgrade while the watcher runs, as Windows Installer makes it of a program in use: the
// running file renamed aside and the new build put at its path. The watcher hands its place
// over to the new program, so the upgrade takes effect without a sign-out.
namespace {

using namespace repairtest;
using testsupport::readFile;
using testsupport::writeFile;

// The same program carrying another trampoline: the build after this one, as far as the
// watcher and the installer can tell (the marker, other bytes).
std::string carrying(std::string program, const std::string& from, const std::string& to) {
  const size_t at = program.find(from);
  if (at == std::string::npos || from.size() != to.size()) return "";
  program.replace(at, from.size(), to);
  return program;
}

// Ends, with the test, every process whose program lies in the folder: the new watcher
// was started by the old one, not by the test.
class endsProcessesIn {
 public:
  explicit endsProcessesIn(std::wstring folder) : folder_(std::move(folder)) {}
  endsProcessesIn(const endsProcessesIn&) = delete;
  endsProcessesIn& operator=(const endsProcessesIn&) = delete;
  ~endsProcessesIn() {
    for (const DWORD id : testsupport::processesIn(folder_)) {
      HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
      if (process == nullptr) continue;
      TerminateProcess(process, 9);
      WaitForSingleObject(process, 10000);
      CloseHandle(process);
    }
  }

 private:
  std::wstring folder_;
};

bool awaitRouted(const desktop& d, const std::wstring& dir, const std::string& trampoline) {
  const LARGE_INTEGER begin = counterNow();
  while (!d.routed(dir, claudeCodeBytes(), trampoline)) {
    if (millisecondsSince(begin) > 20000) return false;
    Sleep(10);
  }
  return true;
}

TEST(Repair, AWatcherWhoseProgramIsReplacedHandsOverAndTheNextVersionGetsTheNewBuild) {
  SKIP_BESIDE_A_SESSION_WATCHER();
  desktop d;
  const std::wstring folder = d.root() + L"\\Murvo Desktop";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  endsProcessesIn ending(folder);
  const std::wstring repair = folder + L"\\murvo-desktop-repair.exe";
  const std::wstring installer = folder + L"\\murvo-desktop-install.exe";
  const std::string installerBytes =
      readFile(e2e::besideTestProgram(L"murvo-desktop-install.exe")).value_or("");
  const std::string repairBytes = readFile(repairProgram()).value_or("");
  ASSERT_TRUE(writeFile(repair, repairBytes));
  ASSERT_TRUE(writeFile(installer, installerBytes));
  std::string next = trampolineBytes();
  next.back() = static_cast<char>(next.back() ^ 0x5A);
  const std::string nextRepair = carrying(repairBytes, trampolineBytes(), next);
  const std::string nextInstaller = carrying(installerBytes, trampolineBytes(), next);
  ASSERT_FALSE(nextRepair.empty() || nextInstaller.empty()) << "the programs carry the trampoline";

  running old(d.watch(repair));
  ASSERT_TRUE(d.awaitLog("watching ")) << d.log();
  const std::wstring before = d.version(L"2.1.300");
  ASSERT_TRUE(CreateDirectoryW(before.c_str(), nullptr));
  ASSERT_TRUE(writeFile(before + L"\\claude.exe", claudeCodeBytes()));
  ASSERT_TRUE(awaitRouted(d, before, trampolineBytes())) << d.log();

  ASSERT_TRUE(MoveFileExW(repair.c_str(), (repair + L".old").c_str(), 0)) << GetLastError();
  ASSERT_TRUE(writeFile(repair, nextRepair));
  ASSERT_TRUE(writeFile(installer, nextInstaller));
  EXPECT_TRUE(awaitRouted(d, before, next))
      << "the upgrade takes effect at once: the version there gets the new build\n"
      << d.log();
  ASSERT_EQ(WaitForSingleObject(old.get(), 10000), WAIT_OBJECT_0) << "the old watcher ends";
  DWORD code = 1;
  GetExitCodeProcess(old.get(), &code);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(testsupport::processesIn(folder).size(), 1u) << "one watcher, the new one";
  EXPECT_NE(d.log().find("was replaced (an upgrade): the new program takes over"),
            std::string::npos)
      << d.log();
  EXPECT_NE(d.log().find("took over from the watcher before this one"), std::string::npos)
      << d.log();
  const std::wstring after = d.version(L"2.1.351");
  ASSERT_TRUE(CreateDirectoryW(after.c_str(), nullptr));
  ASSERT_TRUE(writeFile(after + L"\\claude.exe", claudeCodeBytes()));
  EXPECT_TRUE(awaitRouted(d, after, next)) << "the next version gets the new build\n" << d.log();
  const e2e::outcome status = d.run({L"status", d.versions()}, installer);
  EXPECT_EQ(status.exitCode, 0u) << status.output << d.output();
}

}  // namespace
