#pragma once

#include <string>
#include <string_view>

#include "installer/classify.h"
#include "platform/file_reader.h"
#include "platform/install_file_system.h"

namespace trampoline::installer {

enum class command { status, install, uninstall };

// What a command does to a directory in a state.
enum class action {
  none,               // already as asked
  install,            // Claude Code becomes claude.vendor.exe, the trampoline claude.exe
  replace,            // the other build's trampoline is replaced
  completeInstall,    // the trampoline is put in the missing claude.exe
  uninstall,          // claude.vendor.exe becomes claude.exe again
  completeUninstall,  // claude.vendor.exe goes into the missing claude.exe
  refuse,             // broken or foreign: nothing is written
};

action actionFor(command what, versionState state);

// The state a directory is in once the action is done.
versionState stateAfter(action done, versionState before);

// "install", "replace", ... as JSON carries it, and a few words for the text report.
std::string_view actionKey(action what);
std::string_view actionWords(action what, bool dry_run);

struct applied {
  bool ok = true;
  std::string failure;  // what went wrong; nothing is lost, and status names where it stopped
  std::string note;     // said beside a success: a set-aside trampoline still running
};

// Carries out the action in the directory. Every write is ordered so that an end at any
// instant leaves Claude Code under claude.exe or claude.vendor.exe, and a state that status
// names and install or uninstall finishes.
applied apply(installFileSystem& changes, fileReader& files, const std::string& directory,
              action what, std::string_view trampoline);

}  // namespace trampoline::installer
