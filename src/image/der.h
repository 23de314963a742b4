#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace trampoline::image {

// One element of DER: its tag, its content, and all its bytes with tag and length.
struct derElement {
  uint8_t tag = 0;
  std::string_view content;
  std::string_view whole;
};

inline constexpr uint8_t derInteger = 0x02;
inline constexpr uint8_t derOctetString = 0x04;
inline constexpr uint8_t derObjectIdentifier = 0x06;
inline constexpr uint8_t derSequence = 0x30;
inline constexpr uint8_t derSet = 0x31;
// [0] and [1] of a constructed element of the context class.
inline constexpr uint8_t derContext0 = 0xA0;
inline constexpr uint8_t derContext1 = 0xA1;

// Reads the elements of DER bytes one after the other. Every length is held to the bytes
// that are there: an element that claims more, an indefinite length, a length of more than
// four bytes or a tag of more than one byte ends the reading, as malformed.
class derReader {
 public:
  explicit derReader(std::string_view bytes) : rest_(bytes) {}
  // The next element; nothing at the end or on malformed bytes.
  std::optional<derElement> next();
  // The next element when it has the tag; nothing, and nothing read, otherwise.
  std::optional<derElement> next(uint8_t tag);
  bool atEnd() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

}  // namespace trampoline::image
