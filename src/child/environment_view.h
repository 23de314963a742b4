#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "platform/env_lookup.h"
#include "platform/environment_text.h"

namespace trampoline {

// The rules that make the child's environment of the process listing. An entry's key is its
// name as the system compares names, empty for an entry without a name; keys[i] belongs to
// entries[i].

// Of entries whose keys are equal, only the last keeps its text, in its own place; the
// earlier ones are emptied. Entries without a name are left as they are.
void keepLaterEntryOfEachName(std::vector<std::u16string>& entries,
                              const std::vector<std::u16string>& keys);

// An empty "SYSTEMROOT=" when no entry has that key, as some programs cannot start without
// the name; nothing when one has.
std::u16string_view systemRootWhenMissing(const std::vector<std::u16string>& keys);

// The block to create a process with (CREATE_UNICODE_ENVIRONMENT): each entry, then `added`
// unless it is empty, each ending with a NUL, and one more NUL after them.
std::u16string environmentBlock(const std::vector<std::u16string>& entries,
                                std::u16string_view added);

// Where the name of a "name=value" entry ends (the name of an entry that begins with "="
// runs to its second "="), or npos for an entry that has no "=" to end it.
size_t environmentNameEnd(std::u16string_view entry);

// The environment the child is started with, made from the listing of the process
// environment ("name=value" entries in the system's order). Of entries whose names are
// equal as the system compares names, only the last stays, where it stands; entries without
// a name stay as they are, empty ones go. Every read and change goes by that one rule, so a
// read gives what the child will see whatever case variants of a name the parent passed,
// and after a change the child gets exactly one entry of that name, or none.
class environmentView final : public envLookup {
 public:
  environmentView(environmentText& sys, std::vector<std::u16string> entries);

  // The value of the entry of the name; nothing when there is none.
  std::optional<std::string> get(std::string_view name) override;
  // Gives the name this value, in the place of its entry or else at the end. Refuses, and
  // changes nothing, when the name is empty or holds "=" or NUL, the value holds NUL, or
  // the value is longer than Windows holds in a variable.
  maybeError set(std::string_view name, std::string_view value);
  // Leaves no entry of the name; answers whether there was one.
  bool unset(std::string_view name);

  const std::vector<std::u16string>& entries() const { return entries_; }

  // The block to create the child with: every entry, and an empty "SYSTEMROOT=" last when
  // no entry has that name.
  std::u16string block() const;

 private:
  environmentText& sys_;
  std::vector<std::u16string> entries_;
  // The name of each entry as the system compares it, at the same index; asked for once
  // per entry. Empty for an entry without a name, so it never matches.
  std::vector<std::u16string> keys_;
};

}  // namespace trampoline
