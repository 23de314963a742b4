#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "installer/folders.h"
#include "installer/program.h"
#include "platform/repair_system.h"
#include "repair/watch_rules.h"

namespace trampoline::repair {

inline constexpr std::string_view programName = "murvo-desktop-repair";
// The name one watcher holds in each user's session, as the installer's report asks for it.
using installer::watcherName;

// murvo-desktop-repair [--watch] [DIR...]: repairs the version directories once and ends
// with the installer's status; with --watch, keeps them routed from then on, until the
// session ends. Everything it does goes to the log, nothing to a console.
// The changes are made through `changes`; `trampoline` is the release trampoline it puts in
// place, byte for byte, as for the installer.
int runRepair(programSystem& sys, installFileSystem& changes, std::string_view trampoline,
              watchSystem& watch, const std::vector<std::string>& arguments,
              const watchTiming& timing = {});

}  // namespace trampoline::repair
