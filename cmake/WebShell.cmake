# Writes a page's shell (platform/web/shell.html) with the licences' texts
# in it and the buttons' font either beside the page, in fonts/, or inside
# it as a data: URL, for a page that is one file.
# Usage: cmake -DINPUT=<shell.html> -DOUTPUT=<file>
#              -DLICENCE_PROGRAM=<ours> -DLICENCE_JPEG=<libjpeg-turbo's LICENSE.md>
#              -DLICENCE_FONT=<the font's> -DLICENCE_GPL2=<the GPL 2's text>
#              -DICON=<the program's icon, a PNG>
#              (-DFONT_URL=<the font's address from the page> | -DFONT=<font.ttf> -DNAME=<name>)
#              -P WebShell.cmake
# With FONT the page is to be one file: the font goes inside, and since its
# script has no file name of its own, the program takes NAME as its name (the
# name in its boxes' captions), the one its served page has. @POLICY@ stays
# for the linked page (cmake/WebPolicy.cmake): it hashes the scripts the link
# puts in.
cmake_minimum_required(VERSION 3.25)

file(READ "${INPUT}" page)

# Puts text where the shell says @<placeholder>@.
function(fill placeholder text)
  string(FIND "${page}" "@${placeholder}@" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${INPUT} has no @${placeholder}@")
  endif()
  string(REPLACE "@${placeholder}@" "${text}" page "${page}")
  set(page "${page}" PARENT_SCOPE)
endfunction()

foreach(licence LICENCE_PROGRAM LICENCE_JPEG LICENCE_FONT LICENCE_GPL2)
  file(READ "${${licence}}" text)
  string(STRIP "${text}" text)
  string(REPLACE "&" "&amp;" text "${text}") # as text reads in HTML
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  fill(${licence} "${text}")
endforeach()

# The program's icon, inside the page: it loads nothing for it.
execute_process(COMMAND base64 -w 0 "${ICON}" OUTPUT_VARIABLE icon_data COMMAND_ERROR_IS_FATAL ANY)
fill(ICON_URL "data:image/png;base64,${icon_data}")

if(DEFINED FONT)
  execute_process(COMMAND base64 -w 0 "${FONT}" OUTPUT_VARIABLE font_data COMMAND_ERROR_IS_FATAL ANY)
  fill(FONT_URL "data:font/ttf;base64,${font_data}")
  string(REPLACE "{{{ SCRIPT }}}" "<script>var Module = { thisProgram: '${NAME}.js' };</script>\n{{{ SCRIPT }}}"
         page "${page}")
else()
  fill(FONT_URL "${FONT_URL}")
endif()

file(WRITE "${OUTPUT}.tmp" "${page}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
