#include <gtest/gtest.h>

#include <algorithm>

#include "e2e/harness.h"
#include "win32/system_message.h"

// A version directory and a gateway.conf beyond the old 260-character limit. The release
// program declares itself long-path aware; the system honours that only with its long-path
// setting on (LongPathsEnabled), which these tests need and do not change.
namespace e2e {
namespace {

// Why these tests cannot run here: empty when the system's long-path setting is on.
std::string longPathsOff() {
  using query = BOOLEAN(NTAPI*)();
  const auto enabled = reinterpret_cast<query>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlAreLongPathsEnabled")));
  if (enabled == nullptr)
    return "this system cannot tell its long-path setting (no RtlAreLongPathsEnabled)";
  if (enabled()) return "";
  return "the system's long-path setting is off (LongPathsEnabled under "
         "HKLM\\SYSTEM\\CurrentControlSet\\Control\\FileSystem), so no program may use "
         "paths beyond 260 characters";
}

// Directories below a temporary one that take a path well past 260 characters.
std::wstring deepFolders() {
  std::wstring below;
  for (int i = 0; i < 3; ++i) below += L"\\" + std::wstring(100, static_cast<wchar_t>(L'a' + i));
  return below;
}

const std::wstring gateway = L"https://gateway.invalid";

// Why the system cannot start a program at this path, as any host of the trampoline would
// need to; empty when it can.
std::string cannotStart(const std::wstring& program) {
  std::wstring line = quoteArgument(program);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return "this system starts no program at a path beyond 260 characters (CreateProcessW: " +
           trampoline::win32::systemMessage(GetLastError()) + ")";
  }
  WaitForSingleObject(process.hProcess, 10000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return "";
}

TEST(LongPaths, AVersionDirectoryBeyond260Characters) {
  const std::string off = longPathsOff();
  if (!off.empty()) GTEST_SKIP() << off;
  versionDirectory version(true, deepFolders());
  ASSERT_GT(version.realPath().size(), 300u);
  const std::string unstartable = cannotStart(version.realPath());
  if (!unstartable.empty()) GTEST_SKIP() << unstartable;
  version.writeConfig(routedConfig);
  launch how = version.trampoline();
  how.environment[L"CLAUDE_DESKTOP_ENV_DIAGNOSTICS"] = L"1";
  const outcome result = version.run(how);
  ASSERT_TRUE(result.ended);
  EXPECT_EQ(result.exitCode, 0u) << result.errors;
  ASSERT_TRUE(result.record) << result.errors;
  EXPECT_EQ(result.record->env(L"ANTHROPIC_BASE_URL"), gateway);
  const std::vector<std::string> messages = messagesOf(result);
  ASSERT_EQ(messages.size(), 5u) << result.errors;
  const std::string exec = "; exec " + printedRealPath(version);
  EXPECT_EQ(messages[3].substr(messages[3].size() - std::min(messages[3].size(), exec.size())),
            exec);
}

TEST(LongPaths, AGatewayConfBeyond260Characters) {
  const std::string off = longPathsOff();
  if (!off.empty()) GTEST_SKIP() << off;
  versionDirectory version;
  std::wstring folder = version.path();
  for (int depth = 0; depth < 3; ++depth) {
    folder += L"\\" + std::wstring(100, L'c');
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << GetLastError();
  }
  const std::wstring conf = folder + L"\\gateway.conf";
  ASSERT_TRUE(testsupport::writeFile(conf, routedConfig));
  launch how = version.trampoline();
  how.environment[L"MURVO_DESKTOP_CONF"] = conf;
  const outcome result = version.run(how);
  ASSERT_TRUE(result.ended);
  EXPECT_EQ(result.exitCode, 0u);
  EXPECT_EQ(result.errors, "");
  ASSERT_TRUE(result.record);
  EXPECT_EQ(result.record->env(L"ANTHROPIC_BASE_URL"), gateway);
}

}  // namespace
}  // namespace e2e
