# Makes a folder hold exactly the files a manifest names: each copied in
# when it differs, anything else in the folder removed. The folder is a
# served page with everything it loads and nothing more, to serve as it is
# (script/run --web) or copy to a web server.
# Usage: cmake -DMANIFEST=<file> -DSITE=<folder> -P WebSite.cmake
# The manifest has a line "<file>|<its name in the folder>" for each file.
cmake_minimum_required(VERSION 3.25)

file(STRINGS "${MANIFEST}" lines)
set(names "")
foreach(line IN LISTS lines)
  string(FIND "${line}" "|" bar)
  if(bar EQUAL -1)
    message(FATAL_ERROR "${MANIFEST}: no '|' in \"${line}\"")
  endif()
  string(SUBSTRING "${line}" 0 ${bar} file)
  math(EXPR after "${bar} + 1")
  string(SUBSTRING "${line}" ${after} -1 name)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${SITE}/${name} is to be ${file}, which is not there")
  endif()
  get_filename_component(folder "${SITE}/${name}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(COPY_FILE "${file}" "${SITE}/${name}" ONLY_IF_DIFFERENT)
  list(APPEND names "${name}")
endforeach()

# What an earlier build put there and this one does not: files, then the
# folders that hold none of the files named.
file(GLOB_RECURSE present RELATIVE "${SITE}" LIST_DIRECTORIES false "${SITE}/*")
foreach(name IN LISTS present)
  if(NOT name IN_LIST names)
    file(REMOVE "${SITE}/${name}")
  endif()
endforeach()
file(GLOB_RECURSE folders RELATIVE "${SITE}" LIST_DIRECTORIES true "${SITE}/*")
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY "${SITE}/${folder}" AND NOT IS_SYMLINK "${SITE}/${folder}")
    set(used OFF)
    foreach(name IN LISTS names)
      string(FIND "${name}" "${folder}/" at)
      if(at EQUAL 0)
        set(used ON)
      endif()
    endforeach()
    if(NOT used)
      file(REMOVE_RECURSE "${SITE}/${folder}")
    endif()
  endif()
endforeach()
