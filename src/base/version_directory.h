#pragma once

#include <string_view>

namespace trampoline {

// The files of a Claude Desktop version directory: the trampoline stands as claude.exe and
// starts Claude Code beside it as claude.vendor.exe; the installer puts them so.
inline constexpr std::string_view claudeName = "claude.exe";
inline constexpr std::string_view vendorName = "claude.vendor.exe";

// The installer's own names beside them.
// The new trampoline while it is written and checked, before it is renamed into place.
inline constexpr std::string_view newName = "claude.exe.murvo-new";
// A trampoline set aside because it runs and cannot be replaced; removed when it can be.
inline constexpr std::string_view asideName = "claude.exe.murvo-old";
// Held while an installer works here; the system removes it when its holder ends.
inline constexpr std::string_view lockName = "murvo-install.lock";
// What an installer writes into its lock, so that one that outlived its holder (a power cut)
// is known for this project's own and may go.
inline constexpr std::string_view lockContent =
    "murvo-desktop-install works in this directory while it holds this file\r\n";

}  // namespace trampoline
