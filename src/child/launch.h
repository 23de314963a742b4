#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace trampoline {

// What the child is started with besides its program path; its standard handles are the
// trampoline's own, which the platform passes on.
struct childCommand {
  std::u16string commandLine;  // argument 0 included
  std::u16string environment;  // the environment block
};

// Runs the real executable with the trampoline's own arguments (its command line passed on
// as it came, or `ownPath`, the trampoline's own, when that line names no argument 0) and
// standard handles and the given environment block,
// tied to a kill-on-close job, and gives the status to exit with: the child's full 32-bit
// exit code, or 72 when it cannot be started (its command line too long among the reasons)
// or waited for. With diagnostics on, a failed binding is reported.
uint32_t launchReal(platform& sys, std::u16string environment, const std::string& program,
                    const std::string& ownPath, bool diagnostics);

// Starts the command inside a kill-on-close job (or, where the system cannot, suspended and
// then bound), waits for it and releases the job once the status is known. A job that
// cannot be had leaves the run unbound. The path serves the program name and the messages.
uint32_t spawnAndWait(platform& sys, const childCommand& command, const std::string& program,
                      bool diagnostics);

}  // namespace trampoline
