// A header that uses std::string without including <string>: it compiles only after an
// includer's own include, and the header check must refuse it.
#pragma once

inline std::string leaningName() {
  return "leaning";
}
