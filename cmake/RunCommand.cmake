# For scripts run with `cmake -P` that call other programs.
#
# tamborel_run(<program> [<argument>...] [<execute_process option>...])
# runs the program and stops the script when it fails, naming the command
# and showing all it printed: a step that went wrong must not be read as one
# that found nothing. What the program printed on standard output is left in
# `out`. Options after the command go to execute_process (ENCODING UTF-8,
# WORKING_DIRECTORY <folder>).
function(tamborel_run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command} failed (${result}):\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()
