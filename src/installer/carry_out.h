#pragma once

#include <string>
#include <string_view>

#include "installer/inspect.h"
#include "installer/plan.h"
#include "installer/report.h"
#include "platform/file_reader.h"
#include "platform/install_file_system.h"

namespace trampoline::installer {

// What a run works with: the files it reads, the changes it makes, the trampoline it puts in
// place byte for byte, and which builds it may replace.
struct installerParts {
  fileReader& files;
  installFileSystem& changes;
  std::string_view trampoline;
  buildRule builds;
  // What every start makes of the configuration: who can put a directory right depends on it.
  startsAre runs = startsAre::routed;
};

// The build this installer carries: the tree's own, whose numbers its resource gives. No
// newer build is replaced unless a downgrade is allowed.
buildRule carriedBuild(bool allowDowngrade = false);

// Carries out the command on one version directory as `found` shows it: the plan comes from
// that inspection, and when it writes, the directory's lock is taken and the directory is
// inspected and planned again under it, so that two installers at once take turns. The
// outcome's `after` is what is there once it is done (after a failure, where the writes
// stopped). A directory it empties of this project's files is removed once its lock is let
// go, when it holds nothing else. A dry run writes nothing.
outcome carryOut(const installerParts& parts, command what, bool dryRun, const std::string& dir,
                 const inspection& found);

// Puts this build's trampoline in place in one version directory as inspected: what the
// repair program does with a directory it has just looked at.
outcome repairOne(const installerParts& parts, const std::string& dir, const inspection& found);

}  // namespace trampoline::installer
