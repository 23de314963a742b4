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
std::vector<hint> hintsOfLine(std::string_view line, std::string_view separatorPart,
                              std::string_view key, std::string_view envName);

// The same, answered here for most lines, which give nothing to look at: no part where a
// separator belongs, no name, no CR. A check of a file of thousands of lines is mostly these;
// textHoldsCR false says that the whole text has no CR, so that no line is searched for one.
inline std::vector<hint> lineHints(std::string_view line, std::string_view separatorPart,
                                   std::string_view key, std::string_view envName,
                                   bool textHoldsCR = true) {
  if (separatorPart.empty() && key.empty() && envName.empty() &&
      (!textHoldsCR || line.find('\r') == std::string_view::npos)) {
    return {};
  }
  return hintsOfLine(line, separatorPart, key, envName);
}

}  // namespace trampoline::checker
