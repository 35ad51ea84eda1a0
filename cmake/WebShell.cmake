# Writes a page's shell (platform/web/shell.html) with the licences' texts
# in it and the buttons' font either beside the page, in fonts/, or inside
# it as a data: URL, for a page that is one file.
# Usage: cmake -DINPUT=<shell.html> -DOUTPUT=<file> -DPROGRAM=<our licence>
#              -DJPEG=<libjpeg-turbo's LICENSE.md> -DFONT_LICENCE=<the font's> -DGPL2=<GPL 2's text>
#              (-DFONT_URL=<the font's address from the page> | -DFONT=<font.ttf> -DNAME=<name>)
#              -P WebShell.cmake
# With FONT the page is to be one file: the font goes inside, and since its
# script has no file name of its own, the program takes NAME as its name (the
# name in its boxes' captions), the one its served page has.
cmake_minimum_required(VERSION 3.25)

# Text as it reads in HTML.
function(escape_html variable text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()

file(READ "${INPUT}" page)
foreach(name PROGRAM JPEG FONT_LICENCE GPL2)
  file(READ "${${name}}" text)
  string(STRIP "${text}" text)
  escape_html(text "${text}")
  string(REPLACE "FONT_LICENCE" "FONT" placeholder "@LICENCE_${name}@")
  string(FIND "${page}" "${placeholder}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${INPUT} has no ${placeholder}")
  endif()
  string(REPLACE "${placeholder}" "${text}" page "${page}")
endforeach()

if(DEFINED FONT)
  execute_process(COMMAND base64 -w 0 "${FONT}" OUTPUT_VARIABLE font_data COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "@FONT_URL@" "data:font/ttf;base64,${font_data}" page "${page}")
  string(REPLACE "{{{ SCRIPT }}}" "<script>var Module = { thisProgram: '${NAME}.js' };</script>\n{{{ SCRIPT }}}"
         page "${page}")
else()
  string(REPLACE "@FONT_URL@" "${FONT_URL}" page "${page}")
endif()

file(WRITE "${OUTPUT}.tmp" "${page}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
