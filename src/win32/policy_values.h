#pragma once

#include "platform/policy_values.h"

namespace trampoline::win32 {

// The policy values under HKEY_LOCAL_MACHINE's and HKEY_CURRENT_USER's policy key: one open
// of each key, which on most machines does not exist, and one query of each value of a key
// that does. A key that cannot be opened reads as absent.
policyReading readPolicyValues();

}  // namespace trampoline::win32
