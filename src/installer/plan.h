#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "installer/classify.h"
#include "installer/inspect.h"

namespace trampoline::installer {

enum class command : uint8_t { status, install, uninstall };

// What a command does to a directory in a state.
enum class action : uint8_t {
  none,               // already as asked
  install,            // Claude Code becomes claude.vendor.exe, the trampoline claude.exe
  replace,            // the other build's trampoline is replaced
  completeInstall,    // the trampoline is put in the missing claude.exe
  uninstall,          // claude.vendor.exe becomes claude.exe again
  completeUninstall,  // claude.vendor.exe goes into the missing claude.exe
  refuse,             // broken or foreign, or something in the way: nothing is written
};

// What a command does to a directory as it was found, and why: decided without writing
// anything, from the state, the leftovers, any obstacle and the command alone.
struct plan {
  action what = action::none;
  // The leftovers of a cut-short run to remove first; none when nothing may be written.
  std::vector<leftoverFound> tidy;
  // The files it renames, as they were found: a change names each by its identity.
  versionIdentities identities;
  // It writes: the lock is taken first, and the directory is looked at and planned again
  // under it, so that two installers at once take turns.
  bool lock = false;
  // The state the directory is in once the plan is carried out.
  versionState expected = versionState::foreign;
  // What the directory holds and what to do, for anything but routed; what is in the way.
  std::string why;
};

plan planFor(command what, const inspection& found);

// The action a command takes in a state, whatever else is there.
action actionFor(command what, versionState state);

// Each enum's words: as the text report says it, and as JSON carries it.
std::string_view commandKey(command what);
std::string_view stateName(versionState state);
std::string_view stateKey(versionState state);
std::string_view actionKey(action what);
std::string_view actionWords(action what, bool dryRun);

}  // namespace trampoline::installer
