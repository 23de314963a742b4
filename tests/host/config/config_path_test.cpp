/*
 * Tests the choice of configuration path from environment variables, using a map in place of the
 * real environment so that the machine's own variables play no part. An explicit path is taken as
 * it stands. Otherwise the home directory comes from USERPROFILE, then HOMEDRIVE with HOMEPATH,
 * then HOME, and a fixed tail is added; with none of them the path is empty.
 */
#include "config/config_path.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace trampoline {
namespace {

// An environment of the given variables that remembers which names were asked for.
class fakeEnv final : public envLookup {
 public:
  explicit fakeEnv(std::map<std::string, std::string> vars) : vars_(std::move(vars)) {}
  std::optional<std::string> get(std::string_view name) override {
    // Noted before the lookup, so a name that is not set counts as asked for too.
    asked.emplace(name);
    auto found = vars_.find(std::string(name));
    if (found == vars_.end()) return std::nullopt;
    return found->second;
  }
  std::set<std::string> asked;

 private:
  std::map<std::string, std::string> vars_;
};

TEST(ConfigPath, ChoosesTheFirstBaseThatApplies) {
  // Only a built path is normalised: C:/Users/carl/ gets backslashes, while an explicit
  // rel/../x.conf keeps its dots. A HOME of C: gives C:.murvo with no separator, since adding one
  // would move the path to the root of the drive.
  const struct {
    std::map<std::string, std::string> vars;
    std::string expected;
  } cases[] = {
      {{{"MURVO_DESKTOP_CONF", "rel/../x.conf"}, {"USERPROFILE", "C:\\Users\\ann"}},
       "rel/../x.conf"},
      {{{"MURVO_DESKTOP_CONF", "C:\\Windows"}}, "C:\\Windows"},
      {{{"MURVO_DESKTOP_CONF", ""}, {"USERPROFILE", "C:\\Users\\ann"}},
       "C:\\Users\\ann\\.murvo\\desktop\\gateway.conf"},
      {{{"USERPROFILE", "C:\\Users\\ann\\"}, {"HOMEDRIVE", "D:"}, {"HOMEPATH", "\\bob"}},
       "C:\\Users\\ann\\.murvo\\desktop\\gateway.conf"},
      {{{"USERPROFILE", ""}, {"HOMEDRIVE", "D:"}, {"HOMEPATH", "\\Users\\bob"}},
       "D:\\Users\\bob\\.murvo\\desktop\\gateway.conf"},
      {{{"HOMEDRIVE", "D:"}, {"HOMEPATH", "Users\\bob"}},
       "D:Users\\bob\\.murvo\\desktop\\gateway.conf"},
      {{{"HOMEDRIVE", "D:"}, {"HOME", "C:/Users/carl/"}},
       "C:\\Users\\carl\\.murvo\\desktop\\gateway.conf"},
      {{{"HOMEDRIVE", "D:"}, {"HOMEPATH", ""}, {"HOME", "C:/Users/carl"}},
       "C:\\Users\\carl\\.murvo\\desktop\\gateway.conf"},
      {{{"HOMEPATH", "\\Users\\bob"}, {"HOME", "E:\\h"}}, "E:\\h\\.murvo\\desktop\\gateway.conf"},
      {{{"HOME", "C:"}}, "C:.murvo\\desktop\\gateway.conf"},
      {{{"HOME", "C:\\"}}, "C:\\.murvo\\desktop\\gateway.conf"},
      {{{"USERPROFILE", "\\\\srv\\home\\ann"}},
       "\\\\srv\\home\\ann\\.murvo\\desktop\\gateway.conf"},
      {{{"USERPROFILE", "C:\\Users\\ann\\.\\x\\.."}},
       "C:\\Users\\ann\\.murvo\\desktop\\gateway.conf"},
      {{{"HOME", "home"}}, "home\\.murvo\\desktop\\gateway.conf"},
      {{{"HOMEDRIVE", "D:"}}, ""},
      {{{"HOME", ""}, {"USERPROFILE", ""}}, ""},
      {{}, ""},
  };
  for (const auto& c : cases) {
    fakeEnv env(c.vars);
    EXPECT_EQ(configPath(env), c.expected) << (c.vars.empty() ? "" : c.vars.begin()->second);
  }
}

TEST(ConfigPath, AnExplicitPathLeavesTheProfileVariablesUnread) {
  fakeEnv env({{"MURVO_DESKTOP_CONF", "x"}, {"USERPROFILE", "C:\\u"}});
  EXPECT_EQ(configPath(env), "x");
  // Compared as the whole set, so a single further lookup fails the test.
  EXPECT_EQ(env.asked, std::set<std::string>{"MURVO_DESKTOP_CONF"});
}

}  // namespace
}  // namespace trampoline
