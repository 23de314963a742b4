#include "installer/classify.h"

#include <gtest/gtest.h>

#include "fake_files.h"

namespace {

using namespace trampoline;
using namespace trampoline::installer;
using installertest::console;
using installertest::gui;
using installertest::program;

TEST(ProgramKindOf, ReadsTheSubsystemFromThePeHeader) {
  std::string pe_beyond = program(console);
  pe_beyond[0x3C] = static_cast<char>(0xF0);
  pe_beyond[0x3D] = static_cast<char>(0x03);  // at 0x3F0: its subsystem would lie past 1024
  std::string no_signature = program(console);
  no_signature[0x81] = 'X';
  const struct {
    const char* name;
    std::string head;
    programKind expected;
  } cases[] = {
      {"console program", program(console), programKind::console},
      {"GUI program", program(gui), programKind::otherSubsystem},
      {"native or other subsystem", program(1), programKind::otherSubsystem},
      {"text file", std::string(1024, 'a'), programKind::notAProgram},
      {"empty", "", programKind::notAProgram},
      {"MZ alone", "MZ", programKind::notAProgram},
      {"cut before the subsystem", program(console).substr(0, 0x80 + 90), programKind::notAProgram},
      {"just long enough", program(console).substr(0, 0x80 + 94), programKind::console},
      {"PE header beyond the bytes read", pe_beyond, programKind::notAProgram},
      {"no PE signature", no_signature, programKind::notAProgram},
  };
  for (const auto& c : cases) EXPECT_EQ(programKindOf(c.head), c.expected) << c.name;
}

TEST(KindOf, TellsWhatAFileIsFromItsFacts) {
  auto facts = [](entryKind kind, bool readable, programKind program, bool marker, bool same) {
    entryFacts f;
    f.present = true;
    f.kind = kind;
    f.readable = readable;
    f.program = program;
    f.marker = marker;
    f.thisBuild = same;
    return f;
  };
  const entryKind file = entryKind::regularFile;
  const struct {
    const char* name;
    entryFacts facts;
    fileKind expected;
  } cases[] = {
      {"absent", entryFacts{}, fileKind::absent},
      {"link", facts(entryKind::linkOrReparsePoint, true, programKind::console, false, false),
       fileKind::link},
      {"directory", facts(entryKind::notRegularFile, false, programKind::notAProgram, false, false),
       fileKind::notAFile},
      {"unreadable", facts(file, false, programKind::notAProgram, false, false),
       fileKind::unreadable},
      {"this trampoline", facts(file, true, programKind::console, true, true),
       fileKind::thisTrampoline},
      {"another build", facts(file, true, programKind::console, true, false),
       fileKind::otherTrampoline},
      {"console program", facts(file, true, programKind::console, false, false),
       fileKind::claudeCode},
      {"GUI program", facts(file, true, programKind::otherSubsystem, false, false),
       fileKind::otherFile},
      {"no program", facts(file, true, programKind::notAProgram, false, false),
       fileKind::otherFile},
  };
  for (const auto& c : cases) EXPECT_EQ(kindOf(c.facts), c.expected) << c.name;
}

TEST(StateOf, NamesTheStateOfEveryPairOfFiles) {
  using k = fileKind;
  using s = versionState;
  const struct {
    fileKind claude, vendor;
    versionState expected;
  } cases[] = {
      {k::thisTrampoline, k::claudeCode, s::routed},
      {k::otherTrampoline, k::claudeCode, s::otherBuild},
      {k::claudeCode, k::absent, s::notInstalled},
      {k::absent, k::claudeCode, s::interrupted},
      // broken: the trampoline without Claude Code, or nothing usable at all
      {k::thisTrampoline, k::absent, s::broken},
      {k::otherTrampoline, k::absent, s::broken},
      {k::thisTrampoline, k::notAFile, s::broken},
      {k::thisTrampoline, k::thisTrampoline, s::broken},
      {k::thisTrampoline, k::otherTrampoline, s::broken},
      {k::absent, k::absent, s::broken},
      {k::absent, k::thisTrampoline, s::broken},
      {k::absent, k::notAFile, s::broken},
      {k::claudeCode, k::claudeCode, s::broken},
      {k::claudeCode, k::notAFile, s::broken},
      // foreign: a link, a GUI program, no program, unreadable, a directory as claude.exe
      {k::otherFile, k::absent, s::foreign},
      {k::otherFile, k::claudeCode, s::foreign},
      {k::link, k::absent, s::foreign},
      {k::link, k::claudeCode, s::foreign},
      {k::thisTrampoline, k::link, s::foreign},
      {k::claudeCode, k::link, s::foreign},
      {k::unreadable, k::absent, s::foreign},
      {k::thisTrampoline, k::unreadable, s::foreign},
      {k::thisTrampoline, k::otherFile, s::foreign},
      {k::notAFile, k::absent, s::foreign},
      {k::notAFile, k::claudeCode, s::foreign},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stateOf(c.claude, c.vendor), c.expected)
        << static_cast<int>(c.claude) << " " << static_cast<int>(c.vendor);
  }
}

}  // namespace
