#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/file_reader.h"
#include "platform/platform.h"

namespace trampoline {

// How much of a file's head is looked into for the marker: a trampoline is at most 80 KiB
// (the release check's budget), so a copy carries its marker within them, however much is
// appended after its end.
inline constexpr size_t trampolineHeadBytes = 128 * 1024;

// Whether two identities name one file, as they do however it is reached, through a hard or
// a symbolic link among others: both known and equal, with a file index other than 0, which
// names no file and is what a file system without file indexes gives every file.
bool sameFile(const std::optional<fileIdentity>& a, const std::optional<fileIdentity>& b);

// Whether starting the real executable would start a trampoline again without end: it is the
// very file the trampoline runs from, or its head carries the marker. A file that cannot be
// opened just now is left to the start.
bool startsATrampoline(platform& sys, const std::string& own_path, const std::string& real_path);

}  // namespace trampoline
