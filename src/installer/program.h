#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "installer/report.h"
#include "platform/install_file_system.h"
#include "platform/program_system.h"

namespace trampoline::installer {

inline constexpr std::string_view programName = "murvo-desktop-install";

// Whether a name is one of the two that make a folder a version directory: claude.exe,
// claude.vendor.exe, in any case.
bool isVersionFileName(std::string_view name);
// Whether a folder's entries make it a version directory.
bool holdsVersionFiles(const std::vector<directoryEntry>& entries);

// The version directories a folder holds: itself, or its immediate subdirectories that are
// version directories (links among them are not followed), in name order. A subdirectory
// that cannot be listed may be one: it goes among the unreadable, never unsaid. Nothing,
// and nothing unreadable, when it holds none.
result<std::vector<std::string>> versionDirectoriesOf(installFileSystem& fs, const std::string& dir,
                                                      std::vector<unreadable>& failures);

// One run on the arguments (the program's own name not among them): the changes are made
// through `changes`, and `trampoline` is the release trampoline this installer puts in
// place, byte for byte. Gives the exit status.
int runInstaller(programSystem& sys, installFileSystem& changes, std::string_view trampoline,
                 const std::vector<std::string>& arguments);

// The repair of the directories (the installer's own search when none is given), as the
// repair program runs it: the report lines and the complaints go to `sys` as the installer's
// do, but without its name before each or advice about its command line. Gives the exit
// status the installer's repair would.
int repairDirectories(programSystem& sys, installFileSystem& changes, std::string_view trampoline,
                      const std::vector<std::string>& directories);

}  // namespace trampoline::installer
