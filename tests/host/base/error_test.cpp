#include "base/error.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using trampoline::error;
using trampoline::result;

// Callers take a failed result's value() for "none" (the launch's job): it must be T{}.
TEST(Result, AFailureCarriesItsReasonAndAValueInitialisedValue) {
  const result<std::unique_ptr<int>> pointer(error{"no job"});
  EXPECT_FALSE(pointer.ok());
  EXPECT_EQ(pointer.failure().message, "no job");
  EXPECT_EQ(pointer.value(), nullptr);
  EXPECT_EQ(result<int>(error{"x"}).value(), 0);
  EXPECT_EQ(result<std::string>(error{"x"}).value(), "");

  const result<int> seven(7);
  EXPECT_TRUE(seven.ok());
  EXPECT_EQ(seven.value(), 7);
  EXPECT_EQ(seven.failure().message, "");
}

}  // namespace
