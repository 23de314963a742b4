#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/start_judgement.h"
#include "image/pe.h"
#include "installer/apply.h"
#include "installer/folders.h"
#include "installer/plan.h"

namespace trampoline::installer {

// What became of one version directory.
struct outcome {
  std::string path;
  versionState before = versionState::foreign;
  std::optional<image::fileVersion> build;  // of the trampoline at claude.exe, as found
  std::string detail;  // the plan's words on what it holds, what to do, what is in the way
  action done = action::none;
  versionState after = versionState::foreign;
  applied result;
  // Who can put it right as it was found, and as the command left it (a dry run: as it
  // would leave it); whether this project's files remain in it.
  remedy found = remedy::none;
  remedy left = remedy::none;
  bool ownFilesLeft = false;
};

// A folder taken, and whether it was there.
struct folderLooked {
  takenFolder folder;
  bool exists = false;
};

// A folder, or a folder in it, that could not be looked into, and the sentence that says
// why, naming it; no path when there was nothing to look into at all.
struct unreadable {
  std::string path;
  std::string reason;
};

// Whether the repair program watches in this user's session, and its build, as far as the
// system tells.
struct watcherSeen {
  std::optional<bool> running;  // nothing when the system could not tell
  std::optional<image::fileVersion> build;
  std::string problem;  // why it could not tell
};

// Everything one run says, in either form.
struct runReport {
  command what = command::status;
  bool dryRun = false;
  // Where, by whom and when, for a fleet's reports to be merged.
  std::string host, user;
  int64_t time = 0;     // seconds since 1970-01-01 UTC
  startJudgement runs;  // what every start makes of this user's gateway.conf, and the policy
  watcherSeen watcher;  // looked for only for the JSON report
  std::vector<folderLooked> folders;
  std::vector<outcome> outcomes;
  std::vector<unreadable> failures;
  std::optional<std::string> repairLog;  // where the repair program logs for this user
};

// What every start makes of the configuration, as status tells the runs apart: routed
// without some configured lines is its own verdict.
startsAre startsOf(const startJudgement& runs);

// What status says of the directory before, and after the command.
statusState statusBefore(const runReport& run, const outcome& out);
statusState statusAfter(const runReport& run, const outcome& out);

// Whether the directory ended as the command asked: for install, the trampoline in place, or
// nothing to route (whether its runs are routed is the configuration's to say, and status
// says it); for repair, nothing left that a run of it could fix; for uninstall, none of this
// project's files left.
bool succeeded(command what, const outcome& out);

// The exit status the run ends with, 66 aside. Status: 0 when every directory is routed or
// has nothing to route, exitRepairable when repair would make them so, exitForAdministrator
// when one needs what only an administrator can do. The others: 0 when every directory is
// as asked, else exitRepairable.
int statusOfRun(const runReport& run);

// The text report's line for one directory, and the whole JSON report (format 2).
std::string textLine(const runReport& run, const outcome& out);
std::string jsonReport(const runReport& run, int status);

}  // namespace trampoline::installer
