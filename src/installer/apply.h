#pragma once

#include <string>
#include <string_view>

#include "installer/plan.h"
#include "platform/file_reader.h"
#include "platform/install_file_system.h"

namespace trampoline::installer {

struct applied {
  bool ok = true;
  std::string failure;  // what went wrong; nothing is lost, and status names where it stopped
  std::string note;     // said beside a success: a set-aside trampoline still running
};

// Carries out the plan's writes in the directory, and decides nothing: the leftovers it names
// go first, then the action. Every write is ordered so that an end at any instant leaves
// Claude Code under claude.exe or claude.vendor.exe, and a state that status names and
// install or uninstall finishes. The new trampoline is read back through `files` before it
// is renamed into place.
applied apply(installFileSystem& changes, fileReader& files, const std::string& directory,
              const plan& planned, std::string_view trampoline);

}  // namespace trampoline::installer
