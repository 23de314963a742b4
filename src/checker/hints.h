#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "checker/report.h"

namespace trampoline::checker {

// What makes a line look right to a reader but not to the trampoline: a CR that no LF
// follows; a no-break space, full-width colon or full-width equals sign in separatorPart, the
// part of the line where a separator belongs; and a key (or the name an "env" line assigns)
// that is known in another letter case. Every part is a view into line, or empty.
std::vector<hint> lineHints(std::string_view line, std::string_view separatorPart,
                            std::string_view key, std::string_view envName);

}  // namespace trampoline::checker
