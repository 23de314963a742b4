#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/env_allowlist.h"
#include "http_headers/header_set.h"
#include "messages/warn.h"

namespace trampoline {

// Removes leading and trailing space, tab and carriage return, and nothing else.
std::string_view trim(std::string_view text);

// The parsed gateway configuration. The zero record means "no gateway".
struct config {
  std::string baseURL;  // at most the first 1024 bytes of the last "base_url" value
  headerSet headers;
  bool failClosed = false;
  std::vector<envVar> env;  // allow-listed only, at most 16, in order of first admission

  // Admits "NAME=value" into env (adding, or replacing the value of the same name), or
  // refuses it, leaves env as it was and answers why.
  envAssignmentFault setEnv(std::string_view assignment);

  // Fills the record from the text of gateway.conf. Never fails: unusable lines are
  // skipped, and each refused "env" or "header" line is reported to out at once.
  void parse(std::string_view text, messageSink& out);
};

}  // namespace trampoline
