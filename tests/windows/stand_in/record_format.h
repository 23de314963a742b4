#pragma once

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The stand-in's record: one item per line, "key value", the value's UTF-16 text written
// with printable ASCII as it is and every other unit (backslash included) as \uXXXX. So
// each line is plain ASCII and every value, unpaired surrogates included, comes back exact.
namespace standin {

inline std::string escape(const std::wstring& text) {
  std::string out;
  for (const wchar_t unit : text) {
    if (unit >= 0x20 && unit < 0x7F && unit != L'\\') {
      out.push_back(static_cast<char>(unit));
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04X", static_cast<unsigned>(unit));
      out += code;
    }
  }
  return out;
}

inline std::wstring widenAscii(const std::string& text) {
  return std::wstring(text.begin(), text.end());
}

inline std::optional<std::wstring> unescape(const std::string& text) {
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(text[i])));
      continue;
    }
    if (i + 6 > text.size() || text[i + 1] != 'u') return std::nullopt;
    unsigned unit = 0;
    for (size_t k = i + 2; k < i + 6; ++k) {
      const char c = text[k];
      unit <<= 4;
      if (c >= '0' && c <= '9') {
        unit |= c - '0';
      } else if (c >= 'A' && c <= 'F') {
        unit |= c - 'A' + 10;
      } else {
        return std::nullopt;
      }
    }
    out.push_back(static_cast<wchar_t>(unit));
    i += 5;
  }
  return out;
}

// A parsed record: every value of each key, in the order written.
class record {
 public:
  static std::optional<record> parse(const std::string& text) {
    record parsed;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) return std::nullopt;  // every line ends in a line feed
      const std::string line = text.substr(start, end - start);
      start = end + 1;
      const size_t blank = line.find(' ');
      if (blank == std::string::npos) return std::nullopt;
      std::optional<std::wstring> value = unescape(line.substr(blank + 1));
      if (!value) return std::nullopt;
      parsed.items_[line.substr(0, blank)].push_back(*value);
    }
    return parsed;
  }

  const std::vector<std::wstring>& all(const std::string& key) const {
    static const std::vector<std::wstring> none;
    auto found = items_.find(key);
    return found == items_.end() ? none : found->second;
  }
  // The single value of a key; empty when absent.
  std::wstring one(const std::string& key) const {
    const auto& values = all(key);
    return values.size() == 1 ? values[0] : std::wstring();
  }
  // Every value of an environment variable in the child's block, in order; names compare
  // without case. More than one would mean the child's own reads could see either.
  std::vector<std::wstring> envEntries(const std::wstring& name) const {
    std::vector<std::wstring> values;
    for (const std::wstring& entry : all("env")) {
      const size_t equals = entry.find(L'=', 1);
      if (equals == std::wstring::npos) continue;
      if (_wcsicmp(entry.substr(0, equals).c_str(), name.c_str()) == 0) {
        values.push_back(entry.substr(equals + 1));
      }
    }
    return values;
  }
  // The value of an environment variable as the stand-in saw it; names compare without case.
  std::optional<std::wstring> env(const std::wstring& name) const {
    for (const std::wstring& entry : all("env")) {
      const size_t equals = entry.find(L'=', 1);
      if (equals == std::wstring::npos) continue;
      if (_wcsicmp(entry.substr(0, equals).c_str(), name.c_str()) == 0) {
        return entry.substr(equals + 1);
      }
    }
    return std::nullopt;
  }

 private:
  std::map<std::string, std::vector<std::wstring>> items_;
};

}  // namespace standin
