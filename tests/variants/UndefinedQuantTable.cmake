# Copies a baseline or progressive JPEG file with its first component set to
# use quantisation table 3, which the file does not define. Its header still
# reads (the decoder looks the table up only when it starts decoding), and
# decoding then fails.
# Usage: cmake -DINPUT=<jpeg> -DOUTPUT=<jpeg> -P UndefinedQuantTable.cmake
cmake_minimum_required(VERSION 3.25)
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" end)
# The markers' segments from the one after SOI: FF, the marker, a 16-bit
# length counting itself, then the segment. Offsets here count hex digits.
set(at 4)
set(table_at -1)
while(at LESS end)
  string(SUBSTRING "${hex}" ${at} 4 marker)
  if(NOT marker MATCHES "^ff")
    message(FATAL_ERROR "${INPUT}: no marker at byte ${at} / 2")
  endif()
  if(marker STREQUAL "ffda")
    break() # the scan: no frame header before it
  endif()
  math(EXPR length_at "${at} + 4")
  string(SUBSTRING "${hex}" ${length_at} 4 length)
  math(EXPR length "0x${length}")
  if(marker MATCHES "^ffc[0-2]$")
    # Precision (1), height (2), width (2), components (1), then per
    # component its id, its sampling factors and its table.
    math(EXPR table_at "${length_at} + 4 + (1 + 2 + 2 + 1 + 2) * 2")
    break()
  endif()
  math(EXPR at "${at} + 4 + ${length} * 2")
endwhile()
if(table_at LESS 0)
  message(FATAL_ERROR "${INPUT}: no baseline or progressive frame header")
endif()
math(EXPR offset "${table_at} / 2")
file(COPY_FILE "${INPUT}" "${OUTPUT}")
execute_process(COMMAND printf "\\003"
                COMMAND dd "of=${OUTPUT}" bs=1 seek=${offset} conv=notrunc status=none
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "could not write ${OUTPUT}")
endif()
