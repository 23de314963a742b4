# The host tree: the platform-independent code with its unit tests, under the sanitizers
# set up at the top.
add_subdirectory(tests/host)
add_subdirectory(tests/fuzz)
add_subdirectory(tests/ci)
if(TRAMPOLINE_BENCHMARKS)
  add_subdirectory(bench)
endif()
