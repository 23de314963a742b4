#pragma once

#include <string>
#include <vector>

#include "installer/apply.h"
#include "installer/folders.h"
#include "installer/plan.h"

namespace trampoline::installer {

// What became of one version directory.
struct outcome {
  std::string path;
  versionState before = versionState::foreign;
  std::string detail;  // the plan's words on what it holds, what to do, what is in the way
  action done = action::none;
  versionState after = versionState::foreign;
  applied result;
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

// Whether the directory ended as the command asked.
bool succeeded(command what, const outcome& out);

// The text report's line for one directory, and the whole JSON report.
std::string textLine(command what, bool dryRun, const outcome& out);
std::string jsonReport(command what, bool dryRun, const std::vector<folderLooked>& looked,
                       const std::vector<outcome>& outcomes,
                       const std::vector<unreadable>& failures, int status);

}  // namespace trampoline::installer
