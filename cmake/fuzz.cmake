# libFuzzer targets on the host tree (clang only).
#
#   add_fuzz_target(NAME SOURCE SHARE [LIBFUZZER_FLAGS...])
#
# builds the program NAME from SOURCE (which defines LLVMFuzzerTestOneInput) and adds the
# ctest test fuzz.NAME, which fuzzes briefly from the committed seeds in
# tests/fuzz/corpus/NAME/. SHARE weighs the target's share of the cores in `make fuzz`
# against the other targets' shares. Any flags given (-max_len=N, -dict=FILE, ...) go to every run of
# the target, the ctest one and the longer ones of `make fuzz` (scripts/fuzz.sh).
#
# A target reports a broken property with a line holding "broken:" (scripts/fuzz.sh shows it)
# and then aborts.
#
# The targets link a copy of the core built with coverage instrumentation: without it
# libFuzzer would see only the branches of the target's own file, not of the rules it drives.
# The ordinary trampoline_core, and so the unit tests, stay as they are. The target's own
# file is left out of the coverage (coverage_ignore.txt says why).

add_library(trampoline_core_fuzz STATIC ${CORE_SOURCES})
target_include_directories(trampoline_core_fuzz PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_compile_options(trampoline_core_fuzz PRIVATE ${PROJECT_WARNINGS} -fsanitize=fuzzer-no-link)

# How long the ctest run of each target may fuzz: whichever limit comes first.
set(FUZZ_SMOKE_RUNS 20000 CACHE STRING "Inputs tried by each fuzz.NAME ctest test")
set(FUZZ_SMOKE_SECONDS 5 CACHE STRING "Seconds each fuzz.NAME ctest test may fuzz")

# scripts/fuzz.sh reads this list: one line per target, "NAME PROGRAM SEEDS SHARE [FLAGS...]".
set(FUZZ_TARGET_LIST ${CMAKE_BINARY_DIR}/fuzz/targets.txt)
file(WRITE ${FUZZ_TARGET_LIST} "")

function(add_fuzz_target name source share)
  set(flags ${ARGN})
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE trampoline_core_fuzz)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
  target_compile_options(${name} PRIVATE ${PROJECT_WARNINGS} -fsanitize=fuzzer
    -fsanitize-coverage-ignorelist=${CMAKE_CURRENT_SOURCE_DIR}/coverage_ignore.txt)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  set(seeds ${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${name})
  if(NOT IS_DIRECTORY ${seeds})
    message(FATAL_ERROR "fuzz target ${name} has no seed corpus in ${seeds}")
  endif()
  list(JOIN flags " " flag_text)
  file(APPEND ${FUZZ_TARGET_LIST}
    "${name} ${CMAKE_BINARY_DIR}/fuzz/${name} ${seeds} ${share} ${flag_text}\n")
  add_test(NAME fuzz.${name}
    COMMAND ${CMAKE_COMMAND}
      -DFUZZER=$<TARGET_FILE:${name}> -DSEEDS=${seeds} "-DFLAGS=${flags}"
      -DWORK=${CMAKE_BINARY_DIR}/fuzz/smoke/${name}
      -DRUNS=${FUZZ_SMOKE_RUNS} -DSECONDS=${FUZZ_SMOKE_SECONDS}
      -P ${PROJECT_SOURCE_DIR}/cmake/fuzz_smoke.cmake)
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 120)
endfunction()
