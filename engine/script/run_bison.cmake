# Generates the script parser and pins the grammar's conflicts: the build fails when Bison
# reports other counts than SHIFT_REDUCE and REDUCE_REDUCE.
execute_process(
    COMMAND ${BISON} -Wall -Wno-counterexamples -o ${OUTPUT} ${GRAMMAR}
    RESULT_VARIABLE rc
    ERROR_VARIABLE report)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "bison failed:\n${report}")
endif()
foreach(kind shift/reduce reduce/reduce)
    set(found 0)
    if(report MATCHES "([0-9]+) ${kind} conflict")
        set(found ${CMAKE_MATCH_1})
    endif()
    if(kind STREQUAL "shift/reduce")
        set(expected ${SHIFT_REDUCE})
    else()
        set(expected ${REDUCE_REDUCE})
    endif()
    if(NOT found EQUAL expected)
        file(REMOVE ${OUTPUT})
        message(FATAL_ERROR "${GRAMMAR}: ${found} ${kind} conflicts, ${expected} expected:\n${report}")
    endif()
endforeach()
