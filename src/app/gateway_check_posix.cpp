// The checker's entry on Linux and other POSIX systems, for pipelines that hold a
// gateway.conf before it is rolled out.
#include <csignal>

#include "checker/program.h"
#include "posix/posix_program.h"

int main(int argc, char** argv) {
  // A standard output whose reader has gone is a report that could not be written (74, with
  // the reason), not a signal to die of.
  std::signal(SIGPIPE, SIG_IGN);
  trampoline::posix::posixProgram sys;
  return trampoline::checker::runChecker(sys, std::vector<std::string>(argv + 1, argv + argc));
}
