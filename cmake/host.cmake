# The host tree: the platform-independent code with its unit tests, under the sanitizers
# set up at the top. The fuzz tree of `make fuzz` (TRAMPOLINE_FUZZ_TREE) holds the fuzz
# targets alone.
if(NOT TRAMPOLINE_FUZZ_TREE)
  add_subdirectory(tests/host)
endif()
add_subdirectory(tests/fuzz)
add_subdirectory(tests/ci)
if(TRAMPOLINE_BENCHMARKS)
  add_subdirectory(bench)
endif()
