#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/route.h"
#include "image/pe.h"
#include "installer/classify.h"
#include "installer/inspect.h"

namespace trampoline::installer {

// Install and repair do the same to each directory; they end differently (exitStatusOf).
enum class command : uint8_t { status, install, repair, uninstall };

// What a command does to a directory in a state.
enum class action : uint8_t {
  none,               // already as asked
  install,            // Claude Code becomes claude.vendor.exe, the trampoline claude.exe
  replace,            // the other build's trampoline is replaced
  completeInstall,    // the trampoline is put in the missing claude.exe
  uninstall,          // claude.vendor.exe becomes claude.exe again
  completeUninstall,  // claude.vendor.exe goes into the missing claude.exe
  clear,              // a trampoline without Claude Code goes, and the directory once empty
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

// Which trampoline builds install may replace: any, with --allow-downgrade; else none newer
// than the one this installer carries.
struct buildRule {
  image::fileVersion carried;
  bool allowDowngrade = false;
};

plan planFor(command what, const inspection& found, const buildRule& builds);

// What every start makes of the gateway.conf this user's runs read, as status tells the runs
// apart: routed with every configured line, routed without some, unrouted, or refused.
enum class startsAre : uint8_t { routed, incomplete, unrouted, refused };

// What status says a directory is: its state, where this build's trampoline is in place told
// apart by what every start makes of the gateway.conf this user's runs read.
enum class statusState : uint8_t {
  routed,      // the trampoline is in place and the configuration routes its runs
  incomplete,  // the same, but configured lines do not reach Claude Code
  unrouted,    // the trampoline is in place, and every start is unrouted
  refused,     // the trampoline is in place, and every start is refused (status 78)
  otherBuild,
  notInstalled,
  interrupted,
  broken,
  foreign,
  removed,  // neither claude.exe nor claude.vendor.exe: nothing to route
};
statusState statusOf(versionState state, startsAre runs);

// Who can put a directory right: nobody need (routed, or nothing to route), a run of repair
// (it would leave it routed), or only an administrator (the configuration, or what stands in
// the directory, is not the installer's to change).
enum class remedy : uint8_t { none, repair, administrator };
remedy remedyFor(const inspection& found, startsAre runs, const buildRule& builds);

// Whether any file of this project is in the directory: a trampoline under either name, or a
// leftover of the installer's.
bool holdsOwnFiles(const inspection& found);

// The action a command takes in a state, whatever else is there.
action actionFor(command what, versionState state);

// Each enum's words: as the text report says it, and as JSON carries it.
std::string_view commandKey(command what);
std::string_view stateName(statusState state);
std::string_view stateKey(statusState state);
std::string_view actionKey(action what);
std::string_view actionWords(action what, bool dryRun);

}  // namespace trampoline::installer
