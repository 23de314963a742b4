#include "child/environment_view.h"

#include <algorithm>
#include <cstdlib>

#include "text/format.h"

namespace trampoline {
namespace {

// Orders pointers to keys by the keys, then by where the keys lie.
int compareKeys(const void* a, const void* b) {
  const std::u16string* x = *static_cast<const std::u16string* const*>(a);
  const std::u16string* y = *static_cast<const std::u16string* const*>(b);
  if (const int order = x->compare(*y)) return order;
  return x < y ? -1 : x > y;
}

// Index of the entry whose name has this key, or npos; an entry without a name has none.
size_t indexOfKey(const std::vector<std::u16string>& keys, std::u16string_view key) {
  for (size_t i = 0; i < keys.size(); ++i) {
    if (!keys[i].empty() && keys[i] == key) return i;
  }
  return std::u16string::npos;
}

bool holdsNul(std::string_view text) {
  return text.find('\0') != std::string_view::npos;
}

}  // namespace

void keepLaterEntryOfEachName(std::vector<std::u16string>& entries,
                              const std::vector<std::u16string>& keys) {
  std::vector<const std::u16string*> named;
  named.reserve(keys.size());
  for (const std::u16string& key : keys) {
    if (!key.empty()) named.push_back(&key);
  }
  // Sorted by key, and by place within a key, a key followed by an equal one belongs to an
  // earlier entry of that name. The system's sort (ntdll's qsort) costs the program nothing,
  // where std::sort would add its own copy.
  if (named.size() > 1) std::qsort(named.data(), named.size(), sizeof named[0], compareKeys);
  for (size_t i = 0; i + 1 < named.size(); ++i) {
    if (*named[i + 1] == *named[i]) entries[static_cast<size_t>(named[i] - keys.data())].clear();
  }
}

std::u16string_view systemRootWhenMissing(const std::vector<std::u16string>& keys) {
  // The list is the whole process environment: when it names no SYSTEMROOT, the process
  // has no value for it either, so the entry added is empty.
  constexpr std::u16string_view emptyEntry = u"SYSTEMROOT=";
  // The name is the entry without its "=", so that the program holds the text once.
  const std::u16string_view name = emptyEntry.substr(0, emptyEntry.size() - 1);
  return indexOfKey(keys, name) == std::u16string::npos ? emptyEntry : std::u16string_view();
}

std::u16string environmentBlock(const std::vector<std::u16string>& entries,
                                std::u16string_view added) {
  std::u16string block;
  for (const std::u16string& entry : entries) {
    block += entry;
    block.push_back(u'\0');
  }
  if (!added.empty()) {
    block += added;
    block.push_back(u'\0');
  }
  block.push_back(u'\0');
  return block;
}

size_t environmentNameEnd(std::u16string_view entry) {
  return entry.find(u'=', !entry.empty() && entry[0] == u'=' ? 1 : 0);
}

environmentView::environmentView(environmentText& sys, std::vector<std::u16string> entries)
    : sys_(sys) {
  std::vector<std::u16string> keys(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const size_t end = environmentNameEnd(entries[i]);
    if (end == std::u16string::npos) continue;
    keys[i] = sys_.environmentNameKey(std::u16string_view(entries[i]).substr(0, end));
  }
  // An earlier entry of a name, emptied, goes with the empty entries below.
  keepLaterEntryOfEachName(entries, keys);
  for (size_t i = 0; i < entries.size(); ++i) {
    // An empty entry cannot be written: its NUL would end the block early.
    if (entries[i].empty()) continue;
    entries_.push_back(std::move(entries[i]));
    keys_.push_back(std::move(keys[i]));
  }
}

std::optional<std::string> environmentView::get(std::string_view name) {
  const size_t found = indexOfKey(keys_, sys_.environmentNameKey(sys_.utf16Of(name)));
  if (found == std::u16string::npos) return std::nullopt;
  const std::u16string_view entry = entries_[found];
  return sys_.utf8Of(entry.substr(environmentNameEnd(entry) + 1));
}

maybeError environmentView::set(std::string_view name, std::string_view value) {
  // An "=" would make another name of it; a NUL would end the entry early.
  if (name.empty() || name.find('=', 1) != std::string_view::npos) {
    return error{"an environment name must not be empty or hold \"=\""};
  }
  if (holdsNul(name) || holdsNul(value)) {
    return error{"a name or value that holds a NUL character cannot be stored"};
  }
  const std::u16string wide_value = sys_.utf16Of(value);
  if (!fitsInVariable(wide_value.size())) {
    return error{formatMessage("the value is %d UTF-16 characters long; Windows holds at most %d",
                               {wide_value.size(), longestVariableValue})};
  }
  std::u16string entry = sys_.utf16Of(name);
  std::u16string key = sys_.environmentNameKey(entry);
  entry.push_back(u'=');
  entry += wide_value;
  const size_t found = indexOfKey(keys_, key);
  if (found != std::u16string::npos) {
    entries_[found] = std::move(entry);
  } else {
    entries_.push_back(std::move(entry));
    keys_.push_back(std::move(key));
  }
  return std::nullopt;
}

bool environmentView::unset(std::string_view name) {
  const size_t found = indexOfKey(keys_, sys_.environmentNameKey(sys_.utf16Of(name)));
  if (found == std::u16string::npos) return false;
  entries_.erase(entries_.begin() + static_cast<ptrdiff_t>(found));
  keys_.erase(keys_.begin() + static_cast<ptrdiff_t>(found));
  return true;
}

std::u16string environmentView::block() const {
  return environmentBlock(entries_, systemRootWhenMissing(keys_));
}

}  // namespace trampoline
