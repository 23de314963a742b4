// Forced into every source of the release programs (-include). libstdc++ declares some
// members of its templates as compiled into its own archive (extern templates); a call to
// one links that archive's object, which is built with exceptions and brings the C++
// exception runtime with it (GCC 14 does so for std::string's _M_replace_cold). With those
// declarations off, every member the program uses is compiled in the program's own files,
// under its own flags. The release link has no libstdc++ to fall back on, so a member
// missed here fails the build instead of growing the binary.
#pragma once

#include <version>

#undef _GLIBCXX_EXTERN_TEMPLATE
#define _GLIBCXX_EXTERN_TEMPLATE 0
