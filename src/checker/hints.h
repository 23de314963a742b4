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
// follows; a no-break space, full-width colon or full-width equals sign in separatorPart, the
// part of the line where a separator belongs; and a key (or the name an "env" line assigns)
// that is known in another letter case. Every part is a view into line, or empty.
std::vector<hint> lineHints(std::string_view line, std::string_view separatorPart,
                            std::string_view key, std::string_view envName);

}  // namespace trampoline::checker
