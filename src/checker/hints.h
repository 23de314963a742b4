#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "checker/report.h"

namespace trampoline::checker {

// A UTF-16 byte order mark (FF FE or FE FF) at the start of the text: the file was written
// as UTF-16 (Windows PowerShell 5's ">" and Out-File do), which the trampoline reads as
// bytes that hold no key.
std::optional<hint> utf16Mark(std::string_view text);

// What makes a line look right to a reader but not to the trampoline: a CR that no LF
// follows, and on a line the trampoline makes no use of, a no-break space, a full-width
// colon or equals sign, or a key or allow-listed name in another letter case. key is the
// line's key and name the env name it assigns, both empty when there are none.
std::vector<hint> lineHints(std::string_view line, bool used, std::string_view key,
                            std::string_view envName);

}  // namespace trampoline::checker
