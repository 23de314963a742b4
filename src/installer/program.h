#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/install_file_system.h"
#include "platform/program_system.h"

namespace trampoline::installer {

inline constexpr std::string_view programName = "murvo-desktop-install";

// One run on the arguments (the program's own name not among them): the changes are made
// through `changes`, and `trampoline` is the release trampoline this installer puts in
// place, byte for byte. Gives the exit status.
int runInstaller(programSystem& sys, installFileSystem& changes, std::string_view trampoline,
                 const std::vector<std::string>& arguments);

}  // namespace trampoline::installer
