# The Windows tree: the release program, and the tests that run it under Wine.

# Size is a feature here: no exceptions, no RTTI, and only what is reached is linked. With
# nothing ever thrown, nothing is unwound either, so no unwind tables are kept. -Oz, a
# smaller inlining limit and data aligned as the ABI asks rather than to 32 bytes keep the
# policy values' reading within the budget (docs/DESIGN.md, Size).
set(PRODUCT_FLAGS -Oz -finline-limit=30 -malign-data=abi -fno-exceptions -fno-rtti
  -ffunction-sections -fdata-sections -fno-asynchronous-unwind-tables -fno-unwind-tables)
# In C++20 libstdc++ no longer declares std::string's members as instantiated in the
# library, so every file compiles its own; those the linker would fold into one, but
# IPA-SRA turns them into private clones, a copy in every file (about 2.5 KB in all).
list(APPEND PRODUCT_FLAGS -fno-ipa-sra)
# The same sources give the same bytes wherever and whenever they are built: no path of the
# build machine in any text the compiler makes (__FILE__ and the like), no link time stamp.
list(APPEND PRODUCT_FLAGS -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
  -ffile-prefix-map=${CMAKE_BINARY_DIR}/=)
set(REPRODUCIBLE_LINK -Wl,--no-insert-timestamp)
# Every template member the program uses is compiled in its own files, none is left to the
# library's archive (see the header); the compiler alone takes this one.
set(PRODUCT_SOURCE_FLAGS ${PRODUCT_FLAGS} -include ${CMAKE_CURRENT_LIST_DIR}/instantiate_here.h)
target_compile_options(trampoline_core PRIVATE ${PRODUCT_SOURCE_FLAGS})

file(GLOB WIN32_SOURCES CONFIGURE_DEPENDS src/win32/*.cpp)
add_library(trampoline_win32 STATIC ${WIN32_SOURCES})
target_link_libraries(trampoline_win32 PUBLIC trampoline_core ntdll)
target_compile_options(trampoline_win32 PRIVATE ${PROJECT_WARNINGS} ${PRODUCT_SOURCE_FLAGS})
target_compile_definitions(trampoline_win32 PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)

# The C library functions the program uses, imported from ntdll (see the .def file).
find_program(MINGW_DLLTOOL x86_64-w64-mingw32-dlltool REQUIRED)
set(NTDLL_RUNTIME ${CMAKE_BINARY_DIR}/libntdll_runtime.a)
add_custom_command(OUTPUT ${NTDLL_RUNTIME}
  COMMAND ${MINGW_DLLTOOL} --input-def ${PROJECT_SOURCE_DIR}/src/app/ntdll_runtime.def
          --output-lib libntdll_runtime.a
  DEPENDS ${PROJECT_SOURCE_DIR}/src/app/ntdll_runtime.def
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
# What the trampoline takes from kernel32, the registry calls among them, as one import library
# (see the .def file).
set(KERNEL32_IMPORTS ${CMAKE_BINARY_DIR}/libkernel32_imports.a)
add_custom_command(OUTPUT ${KERNEL32_IMPORTS}
  COMMAND ${MINGW_DLLTOOL} --input-def ${PROJECT_SOURCE_DIR}/src/app/kernel32_imports.def
          --output-lib libkernel32_imports.a
  DEPENDS ${PROJECT_SOURCE_DIR}/src/app/kernel32_imports.def
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
add_custom_target(ntdll_runtime DEPENDS ${NTDLL_RUNTIME} ${KERNEL32_IMPORTS})

# release_program(TARGET ENTRY LIBRARY...): links TARGET from its own objects and the project's
# LIBRARYs (in link order) and the system's DLLs alone. The program reads its command line and environment through the Win32 API
# itself, so the C runtime's start-up is skipped and its DLL not loaded; without libstdc++
# and the C runtime on the link line, a call that would pull any of their code into the
# binary fails the link, on every toolchain. Only libgcc stays, for the compiler's own
# helpers (stack probes). The link map lets the release check show what went in.
function(release_program target entry)
  add_dependencies(${target} ntdll_runtime)
  target_link_libraries(${target} PRIVATE ${ARGN})
  target_link_options(${target} PRIVATE ${PRODUCT_FLAGS} -static -s -Wl,--gc-sections
    -nostdlib -Wl,--entry=${entry} ${REPRODUCIBLE_LINK} -Wl,-Map=$<TARGET_FILE:${target}>.map)
  target_link_libraries(${target} PRIVATE ${NTDLL_RUNTIME} ${KERNEL32_IMPORTS} kernel32 ntdll gcc)
endfunction()

add_executable(murvo-desktop-trampoline src/app/main.cpp src/app/runtime_without_exceptions.cpp)
target_compile_options(murvo-desktop-trampoline PRIVATE ${PROJECT_WARNINGS} ${PRODUCT_SOURCE_FLAGS})
release_program(murvo-desktop-trampoline trampolineEntry trampoline_win32 trampoline_core)

# The version resource and the manifest, compiled on their own so that no C++ flag reaches
# the resource compiler.
enable_language(RC)
add_library(trampoline_resources OBJECT src/app/resources.rc)
target_include_directories(trampoline_resources PRIVATE src src/app)
target_sources(murvo-desktop-trampoline PRIVATE $<TARGET_OBJECTS:trampoline_resources>)
# The identification marker stays in the binary whether or not anything prints it: a symbol
# the linker is told to require is never collected.
function(keep_identification_marker target)
  target_link_options(${target} PRIVATE -Wl,--require-defined=_ZN10trampoline20identificationMarkerE)
endfunction()
keep_identification_marker(murvo-desktop-trampoline)

# The gateway.conf checker, on the same Win32 layer. Not size-bound like the trampoline, but
# built the same way, which keeps it small too.
target_compile_options(gateway_check_core PRIVATE ${PRODUCT_SOURCE_FLAGS})
add_executable(murvo-desktop-gateway-check src/app/gateway_check_windows.cpp
  src/app/runtime_without_exceptions.cpp)
target_link_libraries(murvo-desktop-gateway-check PRIVATE gateway_check_core trampoline_win32)
target_compile_options(murvo-desktop-gateway-check PRIVATE ${PROJECT_WARNINGS} ${PRODUCT_SOURCE_FLAGS})
# Released beside the trampoline, so built as reproducibly: no link time stamp, and the
# version resource and a manifest (long paths, UTF-8 as the code page) of its own.
target_link_options(murvo-desktop-gateway-check PRIVATE ${PRODUCT_FLAGS} -static -s -Wl,--gc-sections
  ${REPRODUCIBLE_LINK} -Wl,-Map=$<TARGET_FILE:murvo-desktop-gateway-check>.map)
add_library(gateway_check_resources OBJECT src/app/gateway_check.rc)
target_include_directories(gateway_check_resources PRIVATE src src/app)
target_sources(murvo-desktop-gateway-check PRIVATE $<TARGET_OBJECTS:gateway_check_resources>)

# The installer: one file that carries the release trampoline's bytes as resource 1, so a
# software-distribution tool ships a single executable.
target_compile_options(installer_core PRIVATE ${PRODUCT_SOURCE_FLAGS})
set(RELEASE_TRAMPOLINE ${CMAKE_BINARY_DIR}/murvo-desktop-trampoline.exe)
set(INSTALLER_PAYLOAD_RC ${CMAKE_BINARY_DIR}/installer_payload.rc)
file(WRITE ${INSTALLER_PAYLOAD_RC} "#include \"installer.rc\"\n1 RCDATA \"${RELEASE_TRAMPOLINE}\"\n")
add_executable(murvo-desktop-install src/app/install_windows.cpp
  src/app/runtime_without_exceptions.cpp ${INSTALLER_PAYLOAD_RC})
set_source_files_properties(${INSTALLER_PAYLOAD_RC} PROPERTIES
  OBJECT_DEPENDS ${RELEASE_TRAMPOLINE})
target_include_directories(murvo-desktop-install PRIVATE src src/app)
target_link_libraries(murvo-desktop-install PRIVATE installer_core trampoline_win32)
target_compile_options(murvo-desktop-install PRIVATE
  $<$<COMPILE_LANGUAGE:CXX>:${PROJECT_WARNINGS} ${PRODUCT_SOURCE_FLAGS}>)
target_link_options(murvo-desktop-install PRIVATE ${PRODUCT_FLAGS} -static -s -Wl,--gc-sections
  ${REPRODUCIBLE_LINK} -Wl,-Map=$<TARGET_FILE:murvo-desktop-install>.map)
add_dependencies(murvo-desktop-install murvo-desktop-trampoline)

# The repair program: the installer's core and the watcher's, in a GUI-subsystem program that
# opens no window, carrying the same trampoline as resource 1.
target_compile_options(repair_core PRIVATE ${PRODUCT_SOURCE_FLAGS})
set(REPAIR_PAYLOAD_RC ${CMAKE_BINARY_DIR}/repair_payload.rc)
file(WRITE ${REPAIR_PAYLOAD_RC} "#include \"repair.rc\"\n1 RCDATA \"${RELEASE_TRAMPOLINE}\"\n")
add_executable(murvo-desktop-repair src/app/repair_windows.cpp
  src/app/runtime_without_exceptions.cpp ${REPAIR_PAYLOAD_RC})
set_source_files_properties(${REPAIR_PAYLOAD_RC} PROPERTIES
  OBJECT_DEPENDS ${RELEASE_TRAMPOLINE})
target_include_directories(murvo-desktop-repair PRIVATE src src/app)
target_link_libraries(murvo-desktop-repair PRIVATE repair_core trampoline_win32)
target_compile_options(murvo-desktop-repair PRIVATE
  $<$<COMPILE_LANGUAGE:CXX>:${PROJECT_WARNINGS} ${PRODUCT_SOURCE_FLAGS}>)
target_link_options(murvo-desktop-repair PRIVATE ${PRODUCT_FLAGS} -mwindows -static -s
  -Wl,--gc-sections ${REPRODUCIBLE_LINK} -Wl,-Map=$<TARGET_FILE:murvo-desktop-repair>.map)
add_dependencies(murvo-desktop-repair murvo-desktop-trampoline)

add_subdirectory(tests/windows)
add_subdirectory(tests/release)
add_subdirectory(bench/launch)
add_subdirectory(bench/repair)

