# Checks that every relative link and image in the given Markdown files names
# a file or folder that exists, relative to the file that links it. Links to
# other sites, mail addresses and anchors within a page are left alone; an
# anchor after a file's name is dropped before the file is looked for.
# Usage: cmake -DROOT=<folder> -DFILES="README.md;docs/*.md" -P CheckLinks.cmake
cmake_minimum_required(VERSION 3.25)
set(files)
foreach(pattern IN LISTS FILES)
  file(GLOB found "${ROOT}/${pattern}")
  if(NOT found)
    message(FATAL_ERROR "no file matches ${pattern} in ${ROOT}")
  endif()
  list(APPEND files ${found})
endforeach()

set(dead)
set(checked 0)
foreach(markdown IN LISTS files)
  file(READ "${markdown}" text)
  get_filename_component(folder "${markdown}" DIRECTORY)
  file(RELATIVE_PATH shown "${ROOT}" "${markdown}")
  # [text](target) and ![alt](target), with an optional "title" after the
  # target. Square brackets would keep CMake from splitting the list.
  string(REPLACE "](" "@LINK@(" text "${text}")
  string(REPLACE "[" "" text "${text}")
  string(REPLACE "]" "" text "${text}")
  string(REPLACE ";" "" text "${text}")
  string(REGEX MATCHALL "@LINK@\\([^)\n]+\\)" links "${text}")
  foreach(link IN LISTS links)
    string(REGEX REPLACE "^@LINK@\\(<?([^ >)]*)>?( \"[^\"]*\")?\\)$" "\\1" target "${link}")
    if(target MATCHES "^[a-zA-Z][a-zA-Z0-9+.-]*:" OR target MATCHES "^#" OR target STREQUAL "")
      continue()
    endif()
    string(REGEX REPLACE "#.*$" "" path "${target}")
    math(EXPR checked "${checked} + 1")
    if(NOT EXISTS "${folder}/${path}")
      list(APPEND dead "${shown}: ${target}")
    endif()
  endforeach()
endforeach()

if(dead)
  list(JOIN dead "\n  " lines)
  message(FATAL_ERROR "links to files that do not exist:\n  ${lines}")
endif()
list(LENGTH files count)
message(STATUS "${checked} relative links in ${count} files, each to a file that exists")
