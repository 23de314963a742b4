/*
 * Decodes one tag and length at a time and advances a view over the caller's bytes, copying
 * nothing; a failed read leaves the view unmoved.
 */
#include "image/der.h"

namespace trampoline::image {

std::optional<derElement> derReader::next() {
  if (rest_.size() < 2) return std::nullopt;
  const auto tag = static_cast<uint8_t>(rest_[0]);
  if ((tag & 0x1F) == 0x1F) return std::nullopt;
  const auto first = static_cast<uint8_t>(rest_[1]);
  size_t header = 2;
  uint64_t length = first;
  if (first & 0x80) {
    const size_t count = first & 0x7F;
    if (count == 0 || count > 4 || rest_.size() < 2 + count) return std::nullopt;
    // Big-endian: 82 01 0A gives length 266 and header 4.
    length = 0;
    for (size_t i = 0; i < count; ++i) length = length << 8 | static_cast<uint8_t>(rest_[2 + i]);
    header += count;
  }
  // The checks above keep header within rest_, so this subtraction cannot wrap.
  if (length > rest_.size() - header) return std::nullopt;
  const derElement element{tag, rest_.substr(header, length), rest_.substr(0, header + length)};
  rest_.remove_prefix(header + length);
  return element;
}

std::optional<derElement> derReader::next(uint8_t tag) {
  // Peeking lets a caller step over an absent optional field.
  if (rest_.empty() || static_cast<uint8_t>(rest_[0]) != tag) return std::nullopt;
  return next();
}

}  // namespace trampoline::image
