# Fails when the tests of one executable left anything in their scratch folder FOLDER (each
# process removes its own when it ends), naming what is left; removes it, so that the next run
# starts clean and says only what it left itself.
# Usage: cmake -DFOLDER=DIR -P CheckScratch.cmake
file(GLOB left LIST_DIRECTORIES true "${FOLDER}/*")
if(left)
    file(REMOVE_RECURSE ${left})
    list(JOIN left "\n  " names)
    message(FATAL_ERROR "The tests left these behind in their scratch folder:\n  ${names}")
endif()
