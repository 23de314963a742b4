// The checker's entry on Linux and other POSIX systems, for pipelines that hold a
// gateway.conf before it is rolled out.
#include "checker/program.h"
#include "posix/posix_program.h"

int main(int argc, char** argv) {
  trampoline::posix::posixProgram sys;
  return trampoline::checker::runChecker(sys, std::vector<std::string>(argv + 1, argv + argc));
}
