# The library's version lives in include/nlp.h (NLP_VERSION_MAJOR, _MINOR,
# _PATCH and NLP_VERSION_STRING). This reads it into NLP_VERSION before
# project() and fails when the string macro disagrees with the numbers.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../include/nlp.h nlp_version_lines
     REGEX "^#define NLP_VERSION_(MAJOR|MINOR|PATCH|STRING) ")
foreach(part MAJOR MINOR PATCH)
  set(nlp_version_${part} "")
  foreach(line IN LISTS nlp_version_lines)
    if(line MATCHES "^#define NLP_VERSION_${part} +([0-9]+)$")
      set(nlp_version_${part} ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(nlp_version_${part} STREQUAL "")
    message(FATAL_ERROR "include/nlp.h: NLP_VERSION_${part} is missing")
  endif()
endforeach()
set(NLP_VERSION ${nlp_version_MAJOR}.${nlp_version_MINOR}.${nlp_version_PATCH})
if(NOT "${nlp_version_lines}" MATCHES "#define NLP_VERSION_STRING \"${NLP_VERSION}\"")
  message(FATAL_ERROR "include/nlp.h: NLP_VERSION_STRING is not \"${NLP_VERSION}\"")
endif()
