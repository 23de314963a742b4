#include "child/environment_block.h"

#include <algorithm>

#include "environment/variables.h"

namespace trampoline {
namespace {

// Where an entry's name ends, or npos for an entry that has no "=" to end it.
size_t nameEnd(std::u16string_view entry) {
  return entry.find(u'=', !entry.empty() && entry[0] == u'=' ? 1 : 0);
}

struct namedEntry {
  std::u16string key;  // the name as the system compares it
  size_t index;
};

}  // namespace

std::u16string environmentBlock(platform& sys, const std::vector<std::u16string>& entries) {
  // Each name's key is asked for once; sorting the keys then finds the duplicates.
  std::vector<namedEntry> named;
  named.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const size_t end = nameEnd(entries[i]);
    if (end != std::u16string::npos) {
      named.push_back({sys.environmentNameKey(std::u16string_view(entries[i]).substr(0, end)), i});
    }
  }
  std::sort(named.begin(), named.end(), [](const namedEntry& a, const namedEntry& b) {
    return a.key != b.key ? a.key < b.key : a.index < b.index;
  });

  std::vector<bool> dropped(entries.size(), false);
  bool hasSystemRoot = false;
  for (size_t i = 0; i < named.size(); ++i) {
    if (i + 1 < named.size() && named[i + 1].key == named[i].key) dropped[named[i].index] = true;
    if (named[i].key == systemRootVariable) hasSystemRoot = true;
  }

  std::u16string block;
  for (size_t i = 0; i < entries.size(); ++i) {
    // An empty entry cannot be written: its NUL would end the block early.
    if (dropped[i] || entries[i].empty()) continue;
    block += entries[i];
    block.push_back(u'\0');
  }
  // The list is the whole process environment: when it names no SYSTEMROOT, the process
  // has no value for it either, so the entry added is empty.
  if (!hasSystemRoot) {
    block += u"SYSTEMROOT=";
    block.push_back(u'\0');
  }
  block.push_back(u'\0');
  return block;
}

}  // namespace trampoline
