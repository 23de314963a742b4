#include "win32/growing_buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace trampoline::win32 {
namespace {

// A call that holds a text of the given length and answers for it as the Win32 calls do:
// with the size it needs, or, like GetModuleFileNameW, with the size given when cut short.
struct textHolder {
  size_t length;
  bool saysSizeNeeded;
  DWORD operator()(wchar_t* buffer, DWORD size) const {
    if (length < size) {
      std::wstring(length, L'x').copy(buffer, length);
      buffer[length] = L'\0';
      return static_cast<DWORD>(length);
    }
    if (saysSizeNeeded) return static_cast<DWORD>(length + 1);
    std::wstring(size, L'x').copy(buffer, size);
    return size;
  }
};

TEST(ReadGrowing, GrowsUntilTheTextFitsAndStopsPastTheLargestText) {
  const struct {
    size_t length;
    bool saysSizeNeeded;
    bool read;
  } cases[] = {
      {0, true, false},  // an empty answer is a failure to the loop
      {1, true, true},       {259, true, true},    {260, true, true},    {261, false, true},
      {300, true, true},     {300, false, true},   {32767, true, true},  {32767, false, true},
      {65535, true, true},   {65535, false, true}, {65536, true, false}, {65536, false, true},
      {66560, false, false}, {70000, true, false},
  };
  for (const auto& c : cases) {
    SetLastError(ERROR_SUCCESS);
    const std::optional<std::wstring> text =
        readGrowing(MAX_PATH, textHolder{c.length, c.saysSizeNeeded});
    ASSERT_EQ(text.has_value(), c.read) << c.length << " " << c.saysSizeNeeded;
    if (text) {
      EXPECT_EQ(*text, std::wstring(c.length, L'x')) << c.length;
    } else if (c.length > 0) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER)) << c.length;
    }
  }
}

TEST(ReadGrowing, AFailedCallKeepsItsOwnLastError) {
  const std::optional<std::wstring> text = readGrowing(MAX_PATH, [](wchar_t*, DWORD) -> DWORD {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  });
  EXPECT_FALSE(text);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
}

}  // namespace
}  // namespace trampoline::win32
