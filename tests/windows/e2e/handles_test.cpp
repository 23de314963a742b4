#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace e2e {
namespace {

// The stand-in started directly, as the check that a test can tell what it looks for.
launch standInDirectly(const versionDirectory& version) {
  launch how;
  how.program = version.realPath();
  how.commandLine = quoteArgument(version.realPath());
  return how;
}

TEST(Handles, OnlyTheStandardHandlesAreInherited) {
  versionDirectory version;
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  // Inheritable, and start() creates processes with inheritance on, so the trampoline itself
  // receives this handle; the test is whether it goes one step further.
  HANDLE probe = CreateFileW((version / L"probe.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                             &inheritable, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(probe, INVALID_HANDLE_VALUE);
  const std::wstring value = std::to_wstring(reinterpret_cast<uintptr_t>(probe));
  auto probed = [&](launch how) {
    how.environment[L"STAND_IN_PROBE_HANDLE"] = value;
    const outcome result = version.run(how);
    return result.record ? result.record->one("probe") : L"no record";
  };

  const std::wstring direct = probed(standInDirectly(version));
  // Without this control, not finding the file below would prove nothing.
  ASSERT_EQ(direct.rfind(L"valid ", 0), 0u) << utf8(direct);
  ASSERT_NE(direct.find(L"probe.txt"), std::wstring::npos) << utf8(direct);

  const std::wstring through_trampoline = probed(version.trampoline());
  // Looks for the file's name and not for validity, because the same number may name some other
  // handle in the child.
  EXPECT_EQ(through_trampoline.find(L"probe.txt"), std::wstring::npos) << utf8(through_trampoline);
  CloseHandle(probe);
}

TEST(Handles, ANullStandardInputStaysNull) {
  versionDirectory version;
  const outcome direct = version.run(standInDirectly(version));
  ASSERT_TRUE(direct.record);
  ASSERT_EQ(direct.record->one("stdin"), L"null");

  const outcome result = version.run(version.trampoline());
  ASSERT_TRUE(result.record);
  EXPECT_EQ(result.record->one("stdin"), L"null");
  EXPECT_EQ(result.record->one("stdout"), L"file");
  EXPECT_EQ(result.record->one("stderr"), L"file");
}

TEST(Handles, DataFlowsBetweenTheHarnessAndTheChild) {
  versionDirectory version;
  version.writeConfig(routedConfig);
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, &inheritable, 0));
  // A child holding a copy of the write end would keep the pipe open, and reading to the end of
  // input would never finish.
  SetHandleInformation(write_end, HANDLE_FLAG_INHERIT, 0);
  const std::string input = "first line\nsecond line, Zoë 😀\n";
  DWORD written = 0;
  // Nothing reads yet, so the text must stay small enough for the pipe's buffer or this call would
  // block.
  ASSERT_TRUE(
      WriteFile(write_end, input.data(), static_cast<DWORD>(input.size()), &written, nullptr));
  CloseHandle(write_end);

  launch how = version.trampoline();
  how.input = read_end;
  how.environment[L"STAND_IN_ECHO_STDIN"] = L"1";
  how.environment[L"STAND_IN_STDOUT"] = L"[out]";
  how.environment[L"STAND_IN_STDERR"] = L"to standard error\n";
  const HANDLE process = version.start(how);
  // Only after start(), since the handle has to be open when the process is created to be
  // inherited.
  CloseHandle(read_end);
  const outcome result = version.finish(process);
  ASSERT_TRUE(result.ended);
  EXPECT_EQ(result.exitCode, 0u);
  EXPECT_EQ(result.output, input + "[out]");
  EXPECT_EQ(result.errors, "to standard error\n");
  ASSERT_TRUE(result.record);
  EXPECT_EQ(result.record->one("stdin"), L"pipe");
}

// Whatever is wrong with standard error, the run takes its course; only messages are lost.
TEST(Handles, ABrokenStandardErrorChangesNothingElse) {
  // A value that names no handle, as a closed one does; a really closed value would soon be
  // reused by the harness's own next handle.
  const HANDLE closed = reinterpret_cast<HANDLE>(0xBAD0);
  DWORD flags = 0;
  ASSERT_FALSE(GetHandleInformation(closed, &flags));
  for (HANDLE broken : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE, closed}) {
    SCOPED_TRACE(reinterpret_cast<uintptr_t>(broken));
    {
      versionDirectory version;
      launch how = version.trampoline({L"arg"});
      // An optional holding NULL still counts as set, so start() passes even that on and opens no
      // stderr.txt.
      how.errors = broken;
      how.environment[L"STAND_IN_EXIT"] = L"4";
      how.environment[L"STAND_IN_STDOUT"] = L"still here";
      how.environment[L"STAND_IN_STDERR"] = L"lost";
      const outcome result = version.run(how);
      ASSERT_TRUE(result.ended);
      EXPECT_EQ(result.exitCode, 4u);
      EXPECT_EQ(result.output, "still here");
      ASSERT_TRUE(result.record);
      // Two: the program's path as argument 0, then "arg".
      EXPECT_EQ(result.record->all("arg").size(), 2u);
    }
    {
      // With no real executable the trampoline has an error of its own to report; the status must
      // still be 72 when that can't be written.
      versionDirectory version(false);
      launch how = version.trampoline();
      how.errors = broken;
      const outcome result = version.run(how);
      ASSERT_TRUE(result.ended);
      EXPECT_EQ(result.exitCode, 72u);
    }
  }
}

}  // namespace
}  // namespace e2e
