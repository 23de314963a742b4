#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace imagetest {

// The headers of a PE32+ console program whose sections lie at the given file offsets and
// sizes, with a signature (certificate table) at the offset and size given when not 0: what
// the installer and the watcher read of a claude.exe.
struct imageLayout {
  std::vector<std::pair<uint32_t, uint32_t>> sections;  // raw data: offset, size
  uint32_t certificateAt = 0, certificateSize = 0;
  uint16_t magic = 0x20B;
};

inline void put(std::string& bytes, size_t at, uint32_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

inline std::string imageHead(const imageLayout& layout) {
  const bool plus = layout.magic == 0x20B;
  const size_t pe = 0x80, optional_at = pe + 24;
  const size_t optional_size = plus ? 240 : 224;  // 16 data directories
  const size_t table_at = optional_at + optional_size;
  std::string bytes(table_at + 40 * layout.sections.size(), '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  put(bytes, 0x3C, pe, 4);
  bytes.replace(pe, 4, std::string("PE\0\0", 4));
  put(bytes, pe + 4 + 2, static_cast<uint32_t>(layout.sections.size()), 2);
  put(bytes, pe + 4 + 16, static_cast<uint32_t>(optional_size), 2);
  put(bytes, optional_at, layout.magic, 2);
  put(bytes, optional_at + 60, 0x400, 4);  // SizeOfHeaders
  put(bytes, optional_at + 68, 3, 2);      // the console subsystem
  const size_t count_at = optional_at + (plus ? 108 : 92);
  put(bytes, count_at, 16, 4);
  put(bytes, count_at + 4 + 8 * 4, layout.certificateAt, 4);
  put(bytes, count_at + 4 + 8 * 4 + 4, layout.certificateSize, 4);
  for (size_t i = 0; i < layout.sections.size(); ++i) {
    const size_t at = table_at + 40 * i;
    put(bytes, at + 16, layout.sections[i].second, 4);
    put(bytes, at + 20, layout.sections[i].first, 4);
  }
  return bytes;
}

}  // namespace imagetest
