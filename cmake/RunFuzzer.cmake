# Runs one libFuzzer binary on a scratch copy of its seed corpus, so that the corpus in the source
# tree only changes by hand (a crash found is kept as a new seed). The run is repeatable: every
# seed and past finding is executed first, then a fixed number of mutations from a fixed seed,
# so the same tree gives the same result. SECONDS only caps a run on a badly loaded machine;
# long random runs for development are scripts/fuzz.sh.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus)
file(GLOB seeds ${CORPUS}/*)
if(seeds)
    file(COPY ${seeds} DESTINATION ${WORK}/corpus)
endif()
execute_process(
    COMMAND ${FUZZER} -seed=${SEED} -runs=${RUNS} -max_total_time=${SECONDS} -timeout=30
            -rss_limit_mb=2048 -artifact_prefix=${WORK}/ -print_final_stats=1 ${WORK}/corpus
    RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "fuzzer found a failure; the input is under ${WORK}/")
endif()
# A clean run keeps nothing: the scratch corpus is only worth keeping beside a failure.
file(REMOVE_RECURSE ${WORK})
