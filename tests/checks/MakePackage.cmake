# For the package checks that make their package first.
#
# tamborel_make_package(<generator> <file pattern> <variable>) runs cpack
# with the generator in BUILD_DIR (cpack as CPACK) and sets the variable to
# the one package made, the file in BUILD_DIR the pattern matches. Packages
# the pattern matches are removed first: one left from another version would
# be checked in the new one's place.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/RunCommand.cmake)

function(tamborel_make_package generator pattern variable)
  file(GLOB old "${BUILD_DIR}/${pattern}")
  if(old)
    file(REMOVE ${old})
  endif()
  tamborel_run("${CPACK}" -G ${generator} WORKING_DIRECTORY "${BUILD_DIR}")
  file(GLOB made "${BUILD_DIR}/${pattern}")
  list(LENGTH made count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one ${pattern} in ${BUILD_DIR}, found: ${made}")
  endif()
  set(${variable} "${made}" PARENT_SCOPE)
endfunction()
