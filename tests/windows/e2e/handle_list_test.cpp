#include <gtest/gtest.h>

#include "e2e/harness.h"

// The standard handles in the combinations that Windows' handle list refuses to take
// carelessly (no NULL entry, no handle twice); Wine takes anything, so these prove the
// list only on Windows, and the start itself everywhere.
namespace e2e {
namespace {

constexpr DWORD childStatus = 8;

struct handleCase {
  const char* name;
  bool input, output, errors;  // whether each is the one shared file; else NULL
  std::vector<std::wstring> kinds;
  std::string written;  // what the file holds afterwards
};

TEST(HandleList, NullAndSharedStandardHandlesReachTheChildAsTheyAre) {
  const handleCase cases[] = {
      {"NULL input, output and error on one handle",
       false,
       true,
       true,
       {L"null", L"file", L"file"},
       "outerr"},
      {"all three NULL", false, false, false, {L"null", L"null", L"null"}, ""},
      {"all three one handle", true, true, true, {L"file", L"file", L"file"}, "outerr"},
  };
  for (const handleCase& test : cases) {
    SCOPED_TRACE(test.name);
    versionDirectory version;
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    const HANDLE shared =
        CreateFileW((version / L"shared.txt").c_str(), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(shared, INVALID_HANDLE_VALUE);
    launch how = version.trampoline();
    how.input = test.input ? shared : nullptr;
    how.output = test.output ? shared : nullptr;
    how.errors = test.errors ? shared : nullptr;
    how.environment[L"STAND_IN_STDOUT"] = L"out";
    how.environment[L"STAND_IN_STDERR"] = L"err";
    how.environment[L"STAND_IN_EXIT"] = std::to_wstring(childStatus);
    version.writeConfig(routedConfig);  // routed and without diagnostics: nothing of its own
    const outcome result = version.run(how);
    CloseHandle(shared);
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, childStatus);
    ASSERT_TRUE(result.record);
    EXPECT_EQ((std::vector<std::wstring>{result.record->one("stdin"), result.record->one("stdout"),
                                         result.record->one("stderr")}),
              test.kinds);
    EXPECT_EQ(testsupport::readFile(version / L"shared.txt"), test.written);
  }
}

// In a console of its own the trampoline's standard handles are the console's.
TEST(HandleList, TheConsolesOwnHandlesReachTheChild) {
  // What a process started alone on a new console sees of its handles, as the measure.
  const std::vector<std::wstring> consoles{L"console", L"console", L"console"};
  {
    versionDirectory probe;
    launch alone;
    alone.program = probe.realPath();
    alone.commandLine = quoteArgument(alone.program);
    alone.creationFlags = CREATE_NEW_CONSOLE;
    alone.consoleHandles = true;
    const outcome seen = probe.run(alone);
    ASSERT_TRUE(seen.record);
    const std::vector<std::wstring> kinds{seen.record->one("stdin"), seen.record->one("stdout"),
                                          seen.record->one("stderr")};
    if (kinds != consoles) {
      GTEST_SKIP() << "a new console's standard handles are no console here: a process alone "
                      "on one sees them as "
                   << utf8(kinds[0]) << ", " << utf8(kinds[1]) << ", " << utf8(kinds[2]);
    }
  }
  versionDirectory version;
  version.writeConfig(routedConfig);
  launch how = version.trampoline();
  how.creationFlags = CREATE_NEW_CONSOLE;
  how.consoleHandles = true;
  how.environment[L"STAND_IN_EXIT"] = std::to_wstring(childStatus);
  const outcome result = version.run(how);
  ASSERT_TRUE(result.ended);
  EXPECT_EQ(result.exitCode, childStatus);
  ASSERT_TRUE(result.record);
  EXPECT_EQ((std::vector<std::wstring>{result.record->one("stdin"), result.record->one("stdout"),
                                       result.record->one("stderr")}),
            consoles);
}

}  // namespace
}  // namespace e2e
