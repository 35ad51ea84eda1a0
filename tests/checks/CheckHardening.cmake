cmake_minimum_required(VERSION 3.25)
# Fails when a Linux program lacks the hardening distributions build theirs
# with, read from the ELF file:
#   - position-independent (an ET_DYN executable flagged PIE), so it loads at
#     a random address;
#   - full RELRO: a GNU_RELRO segment, and every symbol bound at start
#     (BIND_NOW), so the relocation table can be made read-only;
#   - the stack protector (the program calls __stack_chk_fail);
#   - fortified libc calls (__*_chk).
# Stack-clash probes and control-flow protection come from the build's flags
# and leave no mark to read: the linker marks a program IBT and SHSTK only
# when every object is, and Debian's C start files are not.
# A module the program loads (-DMODULE=ON) is a shared object, not PIE, and
# is checked for the rest but the fortified calls: its code makes none whose
# size the compiler knows, so fortifying leaves no mark to read.
# Usage: cmake -DPROGRAM=<file> [-DMODULE=ON] [-DREADELF=<readelf>] -P CheckHardening.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/RunCommand.cmake)
if(NOT READELF)
  set(READELF readelf)
endif()

# The tables the checks read, each in a variable of its name (file_header,
# dynamic, program_headers, dyn_syms).
foreach(table file-header dynamic program-headers dyn-syms)
  tamborel_run("${READELF}" -W --${table} "${PROGRAM}")
  string(REPLACE "-" "_" table "${table}")
  set(${table} "${out}")
endforeach()

set(missing)
if(MODULE)
  if(NOT file_header MATCHES "Type:[ ]+DYN ")
    list(APPEND missing "a shared object")
  endif()
elseif(NOT file_header MATCHES "Type:[ ]+DYN " OR NOT dynamic MATCHES "\\(FLAGS_1\\)[^\n]* PIE")
  list(APPEND missing "PIE")
endif()
if(NOT program_headers MATCHES "\n[ ]+GNU_RELRO ")
  list(APPEND missing "RELRO")
endif()
if(NOT dynamic MATCHES "\\(FLAGS\\)[^\n]* BIND_NOW" AND NOT dynamic MATCHES "\\(FLAGS_1\\)[^\n]* NOW")
  list(APPEND missing "BIND_NOW")
endif()
if(NOT dyn_syms MATCHES " __stack_chk_fail")
  list(APPEND missing "stack protector (__stack_chk_fail)")
endif()
if(NOT MODULE AND NOT dyn_syms MATCHES " __[a-z0-9_]+_chk@")
  list(APPEND missing "fortified calls (__*_chk)")
endif()
if(missing)
  string(REPLACE ";" ", " missing "${missing}")
  message(FATAL_ERROR "${PROGRAM} is not hardened: it lacks ${missing}")
endif()
if(MODULE)
  message(STATUS "${PROGRAM}: full RELRO, stack protector")
else()
  message(STATUS "${PROGRAM}: PIE, full RELRO, stack protector, fortified calls")
endif()
