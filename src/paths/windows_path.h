#pragma once

#include <string>
#include <string_view>

namespace trampoline {

// Lexical Windows path rules; nothing here touches the file system.

// Both "\" and "/" separate; runs become one "\", "." elements go, ".." removes the
// element before it but never climbs above a root, and stays at the front of a relative
// path. The drive ("C:", any one UTF-16 unit before a colon) or share ("\\server\share")
// prefix stays in front; no separator is added to it.
std::string cleanPath(std::string_view path);

// base, then a "\" unless base is empty, ends in "\" or "/", or is a bare drive ("C:"),
// then relative; the whole is cleaned.
std::string joinPath(std::string_view base, std::string_view relative);

// Everything before the last element, cleaned ("C:\a\b.exe" gives "C:\a").
std::string directoryPart(std::string_view path);

// The last element: what follows the last "\", "/" or ":" (a drive's, "C:x" giving "x"; no
// file name holds one).
std::string_view lastElement(std::string_view path);

// "\\?\C:\x" becomes "C:\x" and "\\?\UNC\server\share" becomes "\\server\share", the
// forms the final-path query of Windows returns; any other path is returned as it is.
std::string plainFinalPath(std::string_view path);

}  // namespace trampoline
