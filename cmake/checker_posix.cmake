# The gateway.conf checker on POSIX: the same rules over a POSIX file-system seam.
file(GLOB POSIX_SOURCES CONFIGURE_DEPENDS src/posix/*.cpp)
add_library(trampoline_posix STATIC ${POSIX_SOURCES})
target_link_libraries(trampoline_posix PUBLIC trampoline_core)
target_compile_options(trampoline_posix PRIVATE ${PROJECT_WARNINGS})

add_executable(murvo-desktop-gateway-check src/app/gateway_check_posix.cpp)
target_link_libraries(murvo-desktop-gateway-check PRIVATE gateway_check_core trampoline_posix)
target_compile_options(murvo-desktop-gateway-check PRIVATE ${PROJECT_WARNINGS})
# The Linux release runs on any x86-64 Linux whatever its C library: linked statically, C
# and C++ runtimes included, it asks the system for nothing but the kernel's calls. (A
# sanitized tree cannot link so, and needs not.)
if(NOT TRAMPOLINE_SANITIZE)
  target_link_options(murvo-desktop-gateway-check PRIVATE -static -s)
endif()
