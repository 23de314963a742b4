#include "installer/file_version.h"

#include "text/format.h"

namespace trampoline::installer {
namespace {

constexpr uint32_t resourceTypeVersion = 16;  // RT_VERSION
constexpr uint32_t fixedInfoSignature = 0xFEEF04BD;
constexpr size_t resourceDirectoryIndex = 2;  // IMAGE_DIRECTORY_ENTRY_RESOURCE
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

// The headers' facts the resource walk needs: where the sections' table is, and the
// resource directory's address in memory.
struct layout {
  size_t sections = 0;  // file offset of the first section header
  uint32_t sectionCount = 0;
  uint32_t resourceAddress = 0;
};

std::optional<layout> layoutOf(const reader& in) {
  const std::optional<uint32_t> mz = in.u16(0);
  const std::optional<uint32_t> pe = in.u32(0x3C);
  if (!mz || *mz != 0x5A4D || !pe || in.u32(*pe) != 0x00004550) return std::nullopt;  // MZ, PE
  const size_t file_header = *pe + 4;
  const std::optional<uint32_t> count = in.u16(file_header + 2);
  const std::optional<uint32_t> optional_size = in.u16(file_header + 16);
  const size_t optional_header = file_header + 20;
  const std::optional<uint32_t> magic = in.u16(optional_header);
  if (!count || !optional_size || !magic) return std::nullopt;
  // PE32 and PE32+ differ in where their table of data directories begins.
  const size_t directories = optional_header + (*magic == 0x20B ? 112 : 96);
  const std::optional<uint32_t> directory_count = in.u32(directories - 4);
  if (!directory_count || *directory_count <= resourceDirectoryIndex) return std::nullopt;
  const std::optional<uint32_t> address = in.u32(directories + 8 * resourceDirectoryIndex);
  if (!address || *address == 0) return std::nullopt;
  return layout{optional_header + *optional_size, *count, *address};
}

// The file offset of a memory address, through the section that holds it.
std::optional<size_t> offsetOf(const reader& in, const layout& at, uint32_t address) {
  for (uint32_t i = 0; i < at.sectionCount; ++i) {
    const size_t header = at.sections + 40 * static_cast<size_t>(i);
    const std::optional<uint32_t> size = in.u32(header + 16);   // SizeOfRawData
    const std::optional<uint32_t> start = in.u32(header + 12);  // VirtualAddress
    const std::optional<uint32_t> raw = in.u32(header + 20);    // PointerToRawData
    if (!size || !start || !raw) return std::nullopt;
    if (address >= *start && address - *start < *size) return *raw + (address - *start);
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

std::optional<fileVersion> fileVersionOf(std::string_view program) {
  const reader in(program);
  const std::optional<layout> at = layoutOf(in);
  if (!at) return std::nullopt;
  const std::optional<size_t> section = offsetOf(in, *at, at->resourceAddress);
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
  const std::optional<size_t> info = offsetOf(in, *at, *data);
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

}  // namespace trampoline::installer
