# One short fuzzing run from the committed seeds, as a ctest test (see fuzz.cmake).
# New inputs go to a fresh scratch corpus listed first, so the committed seeds are only read.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus)
execute_process(
  COMMAND ${FUZZER} ${FLAGS} -runs=${RUNS} -max_total_time=${SECONDS} -print_final_stats=1
          -artifact_prefix=${WORK}/ ${WORK}/corpus ${SEEDS}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the fuzzer failed (${result}); the input that failed is in ${WORK}/")
endif()
