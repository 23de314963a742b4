/*
 * Checks which file configPath chooses for given environment variables. The fixture clears the
 * five variables involved and restores them afterwards; in between, the test sets them anew for
 * each row and reads them through an environmentView. MURVO_DESKTOP_CONF is taken as it stands,
 * while the other variables give a folder to which the fixed tail is added.
 */
#include "config/config_path.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "child/environment_view.h"
#include "win32/windows_platform.h"

namespace trampoline::win32 {
namespace {

class ConfigPathFromWindows : public ::testing::Test {
 protected:
  // The order matters: `saved_` and the test's `values` are matched to these names by index.
  static constexpr const wchar_t* names[] = {L"MURVO_DESKTOP_CONF", L"USERPROFILE", L"HOMEDRIVE",
                                             L"HOMEPATH", L"HOME"};
  void SetUp() override {
    for (const wchar_t* name : names) {
      wchar_t value[32767];
      const DWORD length = GetEnvironmentVariableW(name, value, 32767);
      saved_.emplace_back(length == 0 ? std::nullopt : std::optional<std::wstring>(value));
      SetEnvironmentVariableW(name, nullptr);
    }
  }
  void TearDown() override {
    for (size_t i = 0; i < std::size(names); ++i) {
      // A null value deletes the variable, so one that had no saved value ends up unset again.
      SetEnvironmentVariableW(names[i], saved_[i] ? saved_[i]->c_str() : nullptr);
    }
  }
  std::vector<std::optional<std::wstring>> saved_;
};

TEST_F(ConfigPathFromWindows, FollowsTheVariablesSetOnTheWindowsSide) {
  const struct {
    // Null leaves a variable unset and L"" makes it empty; either way the next source is tried.
    // HOMEDRIVE without HOMEPATH is not enough. A final backslash is not doubled, and a bare "C:"
    // gets none, as that would change a drive-relative path into one from the root.
    const wchar_t* conf;
    const wchar_t* profile;
    const wchar_t* drive;
    const wchar_t* homePath;
    const wchar_t* home;
    const char* expected;
  } cases[] = {
      {L"rel\\g.conf", L"C:\\Users\\ann", nullptr, nullptr, nullptr, "rel\\g.conf"},
      {nullptr, L"C:\\Users\\J\u00F6rg\\", nullptr, nullptr, nullptr,
       "C:\\Users\\J\xC3\xB6rg\\.murvo\\desktop\\gateway.conf"},
      {L"", L"", L"D:", L"\\Users\\bob", nullptr, "D:\\Users\\bob\\.murvo\\desktop\\gateway.conf"},
      {nullptr, nullptr, L"D:", L"", L"C:/Users/carl",
       "C:\\Users\\carl\\.murvo\\desktop\\gateway.conf"},
      {nullptr, nullptr, L"D:", nullptr, nullptr, ""},
      {nullptr, nullptr, nullptr, nullptr, L"C:", "C:.murvo\\desktop\\gateway.conf"},
      {nullptr, nullptr, nullptr, nullptr, nullptr, ""},
  };
  for (const auto& c : cases) {
    const wchar_t* values[] = {c.conf, c.profile, c.drive, c.homePath, c.home};
    // Nulls are set too, which removes what the row before left behind.
    for (size_t i = 0; i < std::size(names); ++i) SetEnvironmentVariableW(names[i], values[i]);
    // Read as a run reads it: the listing of the process environment, through the view.
    windowsPlatform sys;
    environmentView env(sys, sys.environmentList());
    EXPECT_EQ(configPath(env), c.expected) << c.expected;
  }
}

}  // namespace
}  // namespace trampoline::win32
