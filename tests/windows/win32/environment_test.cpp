/*
 * Checks setting, reading and unsetting variables of the test process's own environment through
 * windowsPlatform. A setEnv or unsetEnv that succeeds gives nullopt and one that fails gives an
 * error with a message, while getEnv gives nullopt for a variable that is not set. The tests share
 * two names, and TearDown deletes both, so that a value left by one test, even a failed one, does
 * not reach the next.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "win32/windows_platform.h"

namespace trampoline::win32 {
namespace {

// Each test works on names of its own, so that tests in one process never meet.
class EnvironmentTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const char* name : {"TRAMPOLINE_ENV_TEST", "TRAMPOLINE_ENV_TEST_2"}) {
      // A null value deletes the variable. The result is ignored, since a test may not have set
      // the name at all.
      SetEnvironmentVariableA(name, nullptr);
    }
  }
  windowsPlatform sys;
};

// Windows reports a length of zero both for an empty value and for a missing name, and tells them
// apart by the last error alone.
TEST_F(EnvironmentTest, TellsUnsetFromEmpty) {
  EXPECT_EQ(sys.getEnv("TRAMPOLINE_ENV_TEST"), std::nullopt);
  ASSERT_EQ(sys.setEnv("TRAMPOLINE_ENV_TEST", ""), std::nullopt);
  EXPECT_EQ(sys.getEnv("TRAMPOLINE_ENV_TEST"), std::optional<std::string>(""));
}

TEST_F(EnvironmentTest, ValuesRoundTripWhateverTheirLengthAndLetters) {
  const std::string cases[] = {
      "plain",
      "a=b=c",
      "Zürich ☃ 😀",
      "line one\nline two",
      std::string(255, 'x'),  // around the first buffer size
      std::string(256, 'y'),
      std::string(257, 'z'),
      std::string(32766, 'w'),  // the longest value Windows holds
  };
  for (const std::string& value : cases) {
    SCOPED_TRACE(value.size());
    ASSERT_EQ(sys.setEnv("TRAMPOLINE_ENV_TEST", value), std::nullopt);
    EXPECT_EQ(sys.getEnv("TRAMPOLINE_ENV_TEST"), std::optional<std::string>(value));
  }
}

TEST_F(EnvironmentTest, NamesCompareWithoutRegardToCase) {
  ASSERT_EQ(sys.setEnv("TRAMPOLINE_ENV_TEST", "upper"), std::nullopt);
  EXPECT_EQ(sys.getEnv("trampoline_env_test"), std::optional<std::string>("upper"));
  ASSERT_EQ(sys.unsetEnv("Trampoline_Env_Test"), std::nullopt);
  EXPECT_EQ(sys.getEnv("TRAMPOLINE_ENV_TEST"), std::nullopt);
}

TEST_F(EnvironmentTest, AValueTooLongForWindowsFailsAndLeavesTheOldValue) {
  ASSERT_EQ(sys.setEnv("TRAMPOLINE_ENV_TEST", "old"), std::nullopt);
  // Counted in UTF-16: 16,384 letters outside the BMP are 32,768 characters.
  std::string astral;
  for (int i = 0; i < 16384; ++i) astral += "😀";
  // 32767 is one past the longest value that the round trip accepts, so the two tests hold the
  // limit from both sides.
  for (const std::string& value : {std::string(32767, 'v'), std::string(100000, 'v'), astral}) {
    const maybeError failure = sys.setEnv("TRAMPOLINE_ENV_TEST", value);
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->message.find("32766"), std::string::npos) << failure->message;
  }
  EXPECT_EQ(sys.getEnv("TRAMPOLINE_ENV_TEST"), std::optional<std::string>("old"));
}

TEST_F(EnvironmentTest, NamesTheSystemRefusesFailWithItsMessage) {
  for (const char* name : {"", "A=B", "TRAMPOLINE_ENV_TEST=X"}) {
    SCOPED_TRACE(name);
    const maybeError failure = sys.setEnv(name, "value");
    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(failure->message.empty());
  }
  // Had the last name been split at its equals sign, this variable would now exist with a value
  // starting with X.
  EXPECT_EQ(sys.getEnv("TRAMPOLINE_ENV_TEST"), std::nullopt);
}

TEST_F(EnvironmentTest, ANulCannotCutANameOrValueShort) {
  using namespace std::string_literals;
  // The s suffix keeps the NUL and what follows it; a plain literal would end there.
  EXPECT_TRUE(sys.setEnv("TRAMPOLINE_ENV_TEST\0_2"s, "x").has_value());
  EXPECT_TRUE(sys.setEnv("TRAMPOLINE_ENV_TEST", "cut\0here"s).has_value());
  // Passed on as C strings, the two calls above would have set this variable to "x" and then to
  // "cut".
  EXPECT_EQ(sys.getEnv("TRAMPOLINE_ENV_TEST"), std::nullopt);
  ASSERT_EQ(sys.setEnv("TRAMPOLINE_ENV_TEST", "kept"), std::nullopt);
  // A name cut at the NUL would find "kept" here, and the unset below would delete it.
  EXPECT_EQ(sys.getEnv("TRAMPOLINE_ENV_TEST\0_2"s), std::nullopt);
  EXPECT_TRUE(sys.unsetEnv("TRAMPOLINE_ENV_TEST\0_2"s).has_value());
  EXPECT_EQ(sys.getEnv("TRAMPOLINE_ENV_TEST"), std::optional<std::string>("kept"));
}

TEST_F(EnvironmentTest, UnsettingWhatIsNotSetSucceeds) {
  EXPECT_EQ(sys.unsetEnv("TRAMPOLINE_ENV_TEST_2"), std::nullopt);
  EXPECT_EQ(sys.getEnv("TRAMPOLINE_ENV_TEST_2"), std::nullopt);
}

}  // namespace
}  // namespace trampoline::win32
