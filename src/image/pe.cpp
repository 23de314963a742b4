#include "image/pe.h"

#include <algorithm>

#include "text/format.h"

namespace trampoline::image {
namespace {

constexpr size_t peHeaderOffsetAt = 0x3C;
constexpr size_t fileHeaderBytes = 20;
constexpr size_t sectionHeaderBytes = 40;
constexpr uint32_t maximumSections = 96;  // what the loader accepts
constexpr uint32_t pe32Magic = 0x10B;
constexpr uint32_t pe32PlusMagic = 0x20B;
constexpr size_t resourceDirectory = 2;       // IMAGE_DIRECTORY_ENTRY_RESOURCE
constexpr size_t certificateDirectory = 4;    // IMAGE_DIRECTORY_ENTRY_SECURITY: a file offset
constexpr uint32_t resourceTypeVersion = 16;  // RT_VERSION
constexpr uint32_t fixedInfoSignature = 0xFEEF04BD;
constexpr uint32_t subdirectoryFlag = 0x80000000;

// Little-endian reads that fail, rather than read past the end, on bytes cut short.
class reader {
 public:
  explicit reader(std::string_view bytes) : bytes_(bytes) {}
  std::optional<uint32_t> u16(size_t at) const { return number(at, 2); }
  std::optional<uint32_t> u32(size_t at) const { return number(at, 4); }

 private:
  std::optional<uint32_t> number(size_t at, size_t size) const {
    if (at > bytes_.size() || bytes_.size() - at < size) return std::nullopt;
    uint32_t value = 0;
    for (size_t i = size; i-- > 0;) value = value << 8 | static_cast<uint8_t>(bytes_[at + i]);
    return value;
  }
  std::string_view bytes_;
};

// The file offset of a memory address, through the section that holds it.
std::optional<size_t> offsetOf(const peHeaders& headers, uint32_t address) {
  for (const section& one : headers.sections) {
    if (address >= one.address && address - one.address < one.rawSize) {
      return size_t{one.rawAt} + (address - one.address);
    }
  }
  return std::nullopt;
}

// The entry of a resource directory with the id, or its first entry when any id will do:
// the offset it points to within the resource section, and whether that is a directory.
struct entry {
  uint32_t offset = 0;
  bool directory = false;
};
std::optional<entry> entryOf(const reader& in, size_t section, uint32_t directory,
                             std::optional<uint32_t> id) {
  const size_t at = section + directory;
  const std::optional<uint32_t> named = in.u16(at + 12);
  const std::optional<uint32_t> numbered = in.u16(at + 14);
  if (!named || !numbered) return std::nullopt;
  for (uint32_t i = 0; i < *named + *numbered; ++i) {
    const size_t one = at + 16 + 8 * static_cast<size_t>(i);
    const std::optional<uint32_t> name = in.u32(one);
    const std::optional<uint32_t> target = in.u32(one + 4);
    if (!name || !target) return std::nullopt;
    if (id && (i < *named || *name != *id)) continue;
    return entry{*target & ~subdirectoryFlag, (*target & subdirectoryFlag) != 0};
  }
  return std::nullopt;
}

}  // namespace

std::optional<peHeaders> headersOf(std::string_view head) {
  const reader in(head);
  const std::optional<uint32_t> pe = in.u32(peHeaderOffsetAt);
  if (head.substr(0, 2) != "MZ" || !pe || *pe > head.size() ||
      head.substr(*pe, 4) != std::string_view("PE\0\0", 4)) {
    return std::nullopt;
  }
  const size_t file_header = size_t{*pe} + 4;
  const size_t optional_at = file_header + fileHeaderBytes;
  const std::optional<uint32_t> count = in.u16(file_header + 2);
  const std::optional<uint32_t> optional_size = in.u16(file_header + 16);
  const std::optional<uint32_t> magic = in.u16(optional_at);
  if (!count || !optional_size || !magic || *count > maximumSections ||
      (*magic != pe32Magic && *magic != pe32PlusMagic)) {
    return std::nullopt;
  }
  // PE32 and PE32+ differ in where their count of data directories sits; the fields before
  // it that are read here sit at the same place in both.
  const size_t count_at = *magic == pe32Magic ? 92 : 108;
  const std::optional<uint32_t> headers_size = in.u32(optional_at + 60);
  const std::optional<uint32_t> subsystem = in.u16(optional_at + 68);
  const std::optional<uint32_t> directory_count = in.u32(optional_at + count_at);
  const size_t table_at = optional_at + *optional_size;
  if (*optional_size < count_at + 4 || !headers_size || !subsystem || !directory_count ||
      table_at + sectionHeaderBytes * size_t{*count} > head.size()) {
    return std::nullopt;
  }
  peHeaders found;
  found.subsystem = static_cast<uint16_t>(*subsystem);
  found.headersSize = *headers_size;
  found.checksumAt = optional_at + 64;
  // Only the directories that both the count and the header's size have room for.
  const size_t directories_at = optional_at + count_at + 4;
  const size_t directories =
      std::min<size_t>(*directory_count, (*optional_size - count_at - 4) / 8);
  if (directories > resourceDirectory) {
    found.resourceAddress = *in.u32(directories_at + 8 * resourceDirectory);
  }
  if (directories > certificateDirectory) {
    const size_t at = directories_at + 8 * certificateDirectory;
    found.certificateEntryAt = at;
    const uint32_t size = *in.u32(at + 4);
    if (size > 0) found.certificates = fileSpan{*in.u32(at), size};
  }
  found.sectionsEnd = found.headersSize;
  for (size_t i = 0; i < *count; ++i) {
    const size_t at = table_at + i * sectionHeaderBytes;
    const section one{*in.u32(at + 12), *in.u32(at + 16), *in.u32(at + 20)};
    found.sections.push_back(one);
    if (one.rawSize > 0) {
      found.sectionsEnd = std::max<uint64_t>(found.sectionsEnd, uint64_t{one.rawAt} + one.rawSize);
    }
  }
  found.imageEnd = found.sectionsEnd;
  if (found.certificates) found.imageEnd = std::max(found.imageEnd, found.certificates->end());
  return found;
}

std::optional<fileVersion> versionOf(std::string_view program) {
  const std::optional<peHeaders> headers = headersOf(program.substr(0, headBytes));
  if (!headers || headers->resourceAddress == 0) return std::nullopt;
  const reader in(program);
  const std::optional<size_t> section = offsetOf(*headers, headers->resourceAddress);
  if (!section) return std::nullopt;
  // Type, then the first name and the first language under it: the one version resource.
  std::optional<entry> found = entryOf(in, *section, 0, resourceTypeVersion);
  for (int level = 0; found && found->directory && level < 2; ++level) {
    found = entryOf(in, *section, found->offset, std::nullopt);
  }
  if (!found || found->directory) return std::nullopt;
  const std::optional<uint32_t> data = in.u32(*section + found->offset);
  const std::optional<uint32_t> size = in.u32(*section + found->offset + 4);
  if (!data || !size) return std::nullopt;
  const std::optional<size_t> info = offsetOf(*headers, *data);
  // VS_VERSIONINFO: three 16-bit fields, the key "VS_VERSION_INFO" in UTF-16 with its NUL,
  // padding to 32 bits, then the fixed part.
  constexpr size_t fixedAt = 40;
  if (!info || *size < fixedAt + 16) return std::nullopt;
  const std::optional<uint32_t> value_size = in.u16(*info + 2);
  const std::optional<uint32_t> signature = in.u32(*info + fixedAt);
  const std::optional<uint32_t> high = in.u32(*info + fixedAt + 8);
  const std::optional<uint32_t> low = in.u32(*info + fixedAt + 12);
  if (!value_size || *value_size < 52 || signature != fixedInfoSignature || !high || !low) {
    return std::nullopt;
  }
  return fileVersion{{static_cast<uint16_t>(*high >> 16), static_cast<uint16_t>(*high),
                      static_cast<uint16_t>(*low >> 16), static_cast<uint16_t>(*low)}};
}

std::string versionText(const fileVersion& version) {
  std::string text = formatMessage(
      "%d.%d.%d",
      {uint32_t{version.parts[0]}, uint32_t{version.parts[1]}, uint32_t{version.parts[2]}});
  if (version.parts[3] != 0) text += formatMessage(".%d", {uint32_t{version.parts[3]}});
  return text;
}

}  // namespace trampoline::image
