#pragma once

// The gateway.conf fixtures beside this file, one per verdict of the checker, each with the
// checker's expected text report (NAME.out) and JSON report (NAME.json) for the file named
// NAME.conf, and the status a check of it ends with. Shared by the host and Windows tests.
namespace gatewayfixtures {

struct fixture {
  const char* name;
  int status;
};

inline constexpr fixture all[] = {
    {"cr_only", 1},
    {"empty", 1},
    {"env_forbidden_byte", 1},
    {"env_no_equals", 1},
    {"env_not_allowed", 1},
    {"env_value_empty", 1},
    {"env_value_too_long", 1},
    {"full_width_colon", 1},
    {"full_width_equals", 1},
    {"header_cr", 1},
    {"header_credential", 1},
    {"header_empty_name", 1},
    {"header_name_not_token", 1},
    {"header_no_colon", 1},
    {"header_nul", 1},
    {"header_too_long", 1},
    {"header_too_many", 1},
    {"header_value_beyond_latin1", 1},
    {"header_value_latin1", 0},
    {"header_value_not_utf8", 1},
    {"headers_joined_too_long", 1},
    {"headers_joined_too_long_closed", 78},
    {"letter_case", 1},
    {"no_break_space", 1},
    {"no_equals", 2},
    {"no_url", 1},
    {"no_url_closed", 78},
    {"pasted_tokens", 1},
    {"replaced", 2},
    {"routed", 0},
    {"unknown_key", 2},
    {"url_after_host", 1},
    {"url_bad_port", 1},
    {"url_cut", 2},
    {"url_cut_in_userinfo", 1},
    {"url_forbidden_byte", 78},
    {"url_https_bad_port", 1},
    {"url_international_host", 0},
    {"url_isolate", 1},
    {"url_lookalike_at", 1},
    {"url_loopback_http", 0},
    {"url_no_break_space", 78},
    {"url_no_host", 1},
    {"url_not_ipv6", 1},
    {"url_not_https", 1},
    {"url_plain_http", 1},
    {"url_query", 2},
    {"url_right_to_left_override", 1},
    {"url_smart_quotes", 1},
    {"url_userinfo", 0},
    {"url_zero_width_space", 1},
    {"utf16_not_well_formed", 66},
    {"utf16be_closed", 0},
    {"utf16be_open", 0},
    {"utf16le_closed", 0},
    {"utf16le_open", 0},
    {"utf8_bom", 0},
};

}  // namespace gatewayfixtures
