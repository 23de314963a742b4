#include "config/policy.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "config/config_path.h"
#include "recording_sink.h"

namespace trampoline {
namespace {

class fakeEnv final : public envLookup {
 public:
  explicit fakeEnv(std::map<std::string, std::string, std::less<>> vars) : vars_(std::move(vars)) {}
  std::optional<std::string> get(std::string_view name) override {
    auto found = vars_.find(name);
    if (found == vars_.end()) return std::nullopt;
    return found->second;
  }

 private:
  std::map<std::string, std::string, std::less<>> vars_;
};

using kind = registryValue::kind;
constexpr policyScope hklm = policyScope::machine;
constexpr policyScope hkcu = policyScope::user;
constexpr policyName configFile = policyName::configFile;
constexpr policyName failurePolicy = policyName::failurePolicy;
constexpr policyName supportText = policyName::supportText;

// One value in one of the two keys.
struct value {
  policyScope scope;
  policyName name;
  kind type;
  std::string text;
};

policyReading readingOf(const std::vector<value>& values) {
  policyReading reading;
  for (const value& v : values) reading.setText(v.scope, v.name, v.type, v.text);
  return reading;
}

const std::map<std::string, std::string, std::less<>> profileOnly = {
    {"USERPROFILE", "C:\\Users\\ann"}};
const std::string profileConf = "C:\\Users\\ann\\.murvo\\desktop\\gateway.conf";

// The combined rule: the environment and the policy values together give the location and
// the failure policy; the file read from there (or none) gives the route and its reason.
TEST(ChooseConfig, TheEnvironmentAndThePolicyDecideTheLocationAndTheFailurePolicy) {
  const std::string routes = "base_url = https://gw.example/v1\n";
  const std::string no_gateway = "header = X-A: 1\n";
  const std::string file_closed = "failure_policy = closed\n";
  const std::string file_open = "failure_policy = open\n";
  const struct {
    const char* name;
    std::map<std::string, std::string, std::less<>> env;
    std::vector<value> policy;
    std::optional<std::string> file;  // the text at the location; nothing: not read
    std::string location;
    bool byPolicy;
    bool closedByPolicy;
    route outcome;
    std::string reason;  // of a run that is not routed
  } cases[] = {
      // Without policy values: exactly as before.
      {"no policy, profile", profileOnly, {}, routes, profileConf, false, false, route::routed, ""},
      {"no policy, no file",
       profileOnly,
       {},
       std::nullopt,
       profileConf,
       false,
       false,
       route::unrouted,
       "no config file"},
      {"no policy, the file closes",
       profileOnly,
       {},
       file_closed,
       profileConf,
       false,
       false,
       route::refused,
       "no gateway url configured"},
      {"no policy, the variable",
       {{"MURVO_DESKTOP_CONF", "rel.conf"}, {"USERPROFILE", "C:\\Users\\ann"}},
       {},
       routes,
       "rel.conf",
       false,
       false,
       route::routed,
       ""},
      {"no policy, nothing resolves",
       {},
       {},
       std::nullopt,
       "",
       false,
       false,
       route::unrouted,
       "could not resolve %USERPROFILE%"},
      // ConfigFile in place of the variable and the profile.
      {"ConfigFile over the variable",
       {{"MURVO_DESKTOP_CONF", "C:\\nothing.conf"}, {"USERPROFILE", "C:\\Users\\ann"}},
       {{hklm, configFile, kind::text, "\\\\srv\\it\\gateway.conf"}},
       routes,
       "\\\\srv\\it\\gateway.conf",
       true,
       false,
       route::routed,
       ""},
      {"REG_EXPAND_SZ expanded",
       {{"PROGRAMDATA", "C:\\ProgramData"}},
       {{hklm, configFile, kind::expandableText, "%PROGRAMDATA%\\Murvo\\gateway.conf"}},
       routes,
       "C:\\ProgramData\\Murvo\\gateway.conf",
       true,
       false,
       route::routed,
       ""},
      {"REG_SZ is not expanded",
       {{"PROGRAMDATA", "C:\\ProgramData"}, {"USERPROFILE", "C:\\Users\\ann"}},
       {{hklm, configFile, kind::text, "%PROGRAMDATA%\\gateway.conf"}},
       routes,
       profileConf,
       false,
       false,
       route::routed,
       ""},
      {"HKLM over HKCU",
       profileOnly,
       {{hkcu, configFile, kind::text, "D:\\user.conf"},
        {hklm, configFile, kind::text, "E:\\m.conf"}},
       routes,
       "E:\\m.conf",
       true,
       false,
       route::routed,
       ""},
      {"HKCU alone counts",
       profileOnly,
       {{hkcu, configFile, kind::text, "D:/user.conf"}},
       routes,
       "D:/user.conf",
       true,
       false,
       route::routed,
       ""},
      // An unusable ConfigFile is ignored: the run falls back, unless the policy is closed.
      {"relative ConfigFile, open",
       profileOnly,
       {{hklm, configFile, kind::text, "gateway.conf"}},
       routes,
       profileConf,
       false,
       false,
       route::routed,
       ""},
      {"drive-relative ConfigFile, closed",
       profileOnly,
       {{hklm, configFile, kind::text, "C:gateway.conf"},
        {hklm, failurePolicy, kind::text, "closed"}},
       routes,
       profileConf,
       false,
       true,
       route::refused,
       "the ConfigFile policy is ignored"},
      {"expanded to nothing, closed",
       profileOnly,
       {{hklm, configFile, kind::expandableText, "%UNSET%\\gateway.conf"},
        {hklm, failurePolicy, kind::text, "closed"}},
       routes,
       profileConf,
       false,
       true,
       route::refused,
       "the ConfigFile policy is ignored"},
      {"the machine's unusable value still counts over the user's",
       profileOnly,
       {{hklm, configFile, kind::text, ""}, {hkcu, configFile, kind::text, "D:\\user.conf"}},
       routes,
       profileConf,
       false,
       false,
       route::routed,
       ""},
      // FailurePolicy closes what the file leaves open; a file's closed closes as before.
      {"closed, no file",
       profileOnly,
       {{hklm, failurePolicy, kind::text, "closed"}},
       std::nullopt,
       profileConf,
       false,
       true,
       route::refused,
       "no config file"},
      {"closed, nothing resolves",
       {},
       {{hkcu, failurePolicy, kind::text, " CLOSED "}},
       std::nullopt,
       "",
       false,
       true,
       route::refused,
       "could not resolve %USERPROFILE%"},
      {"closed, no gateway",
       profileOnly,
       {{hklm, failurePolicy, kind::text, "Closed"}},
       no_gateway,
       profileConf,
       false,
       true,
       route::refused,
       "no gateway url configured"},
      {"closed over the file's open",
       profileOnly,
       {{hklm, failurePolicy, kind::text, "closed"}},
       file_open,
       profileConf,
       false,
       true,
       route::refused,
       "no gateway url configured"},
      {"closed, routed",
       profileOnly,
       {{hklm, failurePolicy, kind::text, "closed"}},
       routes,
       profileConf,
       false,
       true,
       route::routed,
       ""},
      {"open leaves the file's closed",
       profileOnly,
       {{hklm, failurePolicy, kind::text, "open"}},
       file_closed,
       profileConf,
       false,
       false,
       route::refused,
       "no gateway url configured"},
      {"open, no file",
       profileOnly,
       {{hklm, failurePolicy, kind::text, "OPEN"}},
       std::nullopt,
       profileConf,
       false,
       false,
       route::unrouted,
       "no config file"},
      {"HKLM open over HKCU closed",
       profileOnly,
       {{hklm, failurePolicy, kind::text, "open"}, {hkcu, failurePolicy, kind::text, "closed"}},
       std::nullopt,
       profileConf,
       false,
       false,
       route::unrouted,
       "no config file"},
      {"neither closed nor open is ignored",
       profileOnly,
       {{hklm, failurePolicy, kind::text, "yes"}},
       std::nullopt,
       profileConf,
       false,
       false,
       route::unrouted,
       "no config file"},
      {"a DWORD is no policy",
       profileOnly,
       {{hklm, failurePolicy, kind::other, ""}},
       std::nullopt,
       profileConf,
       false,
       false,
       route::unrouted,
       "no config file"},
  };
  for (const auto& c : cases) {
    fakeEnv env(c.env);
    const configChoice choice = chooseConfig(env, readingOf(c.policy));
    EXPECT_EQ(choice.location, c.location) << c.name;
    EXPECT_EQ(choice.byPolicy, c.byPolicy) << c.name;
    EXPECT_EQ(choice.closedByPolicy, c.closedByPolicy) << c.name;

    testing::recordingSink ignored;
    config cfg;
    if (c.file) cfg.parse(*c.file, ignored);
    EXPECT_EQ(routeUnder(choice, cfg), c.outcome) << c.name;
    if (c.outcome == route::routed) continue;
    const std::string load_error =
        choice.location.empty() ? std::string(unresolvedConfigPath) : std::string("no config file");
    EXPECT_EQ(whyNotRouted(choice, c.file ? nullptr : &load_error, cfg), c.reason) << c.name;
  }
}

TEST(ChooseConfig, SaysWhereEachValueCameFromAndWhyOneDoesNotCount) {
  const struct {
    const char* name;
    std::vector<value> policy;
    policyScope from[policyValueCount];
    policyProblem problem[policyValueCount];
  } cases[] = {
      {"none", {}, {policyScope::none, policyScope::none, policyScope::none}, {}},
      {"all three from both keys",
       {{hkcu, configFile, kind::text, "D:\\u.conf"},
        {hklm, failurePolicy, kind::text, "closed"},
        {hkcu, supportText, kind::text, "Ask IT"},
        {hkcu, failurePolicy, kind::text, "open"}},
       {hkcu, hklm, hkcu},
       {}},
      {"each way to be ignored",
       {{hklm, configFile, kind::text, "relative\\gateway.conf"},
        {hkcu, failurePolicy, kind::text, "maybe"},
        {hklm, supportText, kind::other, ""}},
       {hklm, hkcu, hklm},
       {policyProblem::relative, policyProblem::notAPolicy, policyProblem::notText}},
      {"an empty path",
       {{hkcu, configFile, kind::expandableText, ""}},
       {hkcu, policyScope::none, policyScope::none},
       {policyProblem::empty}},
      {"a ConfigFile of another type",
       {{hklm, configFile, kind::other, ""}},
       {hklm, policyScope::none, policyScope::none},
       {policyProblem::notText}},
  };
  for (const auto& c : cases) {
    fakeEnv env(profileOnly);
    const configChoice choice = chooseConfig(env, readingOf(c.policy));
    for (size_t i = 0; i < policyValueCount; ++i) {
      EXPECT_EQ(choice.from[i], c.from[i]) << c.name << " " << policyValueNames[i];
      EXPECT_EQ(choice.problem[i], c.problem[i]) << c.name << " " << policyValueNames[i];
      EXPECT_EQ(choice.inEffect(i),
                c.from[i] != policyScope::none && c.problem[i] == policyProblem::none)
          << c.name << " " << policyValueNames[i];
    }
  }
}

TEST(ChooseConfig, AbsolutePathsAreThoseThatNeedNoCurrentDirectory) {
  const struct {
    std::string path;
    bool absolute;
  } cases[] = {
      {"C:\\x.conf", true},    {"c:/x.conf", true},         {"\\\\srv\\share\\x", true},
      {"//srv/share/x", true}, {"\\\\?\\C:\\x.conf", true}, {"C:x.conf", false},
      {"\\x.conf", false},     {"x.conf", false},           {"1:\\x.conf", false},
      {"C:", false},           {" C:\\x.conf", false},
  };
  for (const auto& c : cases) {
    fakeEnv env(profileOnly);
    const configChoice choice =
        chooseConfig(env, readingOf({{hklm, configFile, kind::text, c.path}}));
    EXPECT_EQ(choice.byPolicy, c.absolute) << c.path;
    EXPECT_EQ(choice.location, c.absolute ? c.path : profileConf) << c.path;
  }
}

TEST(SanitisedSupportText, KeepsOneLineAsItReadsAndNoMore) {
  const struct {
    std::string text;
    std::string kept;
  } cases[] = {
      {"Ask IT: x1234, it@example.com", "Ask IT: x1234, it@example.com"},
      {"line one\r\nline two", "line oneline two"},
      {"tab\there", "tabhere"},
      {"bell\a and escape\x1b[31m", "bell and escape[31m"},
      {"C1 \xc2\x85 next line", "C1  next line"},
      // Bidirectional formatting: a right-to-left override and isolates go.
      {"file\xe2\x80\xaetxt.exe", "filetxt.exe"},
      {"\xe2\x81\xa6"
       "isolated\xe2\x81\xa9 \xe2\x80\x8f"
       "mark",
       "isolated mark"},
      {"zero\xe2\x80\x8bwidth", "zerowidth"},
      // Other blanks read as spaces; letters of any script stay.
      {"no\xc2\xa0"
       "break \xe2\x80\xa8 separator",
       "no break   separator"},
      {"Support: \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xe2\x98\x8e",
       "Support: \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xe2\x98\x8e"},
      {"bad \xff byte", "bad  byte"},
      {"", ""},
      {"\n\t\r", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitisedSupportText(c.text), c.kept) << c.text;
}

TEST(SanitisedSupportText, CutsAtTwoHundredCharactersNotBytes) {
  const std::string two_byte = "\xc3\xa9";  // é
  std::string long_text;
  for (int i = 0; i < 250; ++i) long_text += two_byte;
  std::string expected;
  for (int i = 0; i < 200; ++i) expected += two_byte;
  EXPECT_EQ(sanitisedSupportText(long_text), expected);
  // Removed characters do not count; the cut falls after the 200th kept one.
  EXPECT_EQ(sanitisedSupportText(std::string(50, '\n') + std::string(201, 'a')),
            std::string(200, 'a'));
}

}  // namespace
}  // namespace trampoline
