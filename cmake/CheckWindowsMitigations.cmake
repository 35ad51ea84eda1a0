cmake_minimum_required(VERSION 3.25)
# Fails when a Windows executable lacks the exploit mitigations its PE header
# can ask Windows for: a relocatable image loaded at a random address (ASLR,
# DYNAMIC_BASE), memory that is data and never code (DEP, NX_COMPAT) and, for
# 64-bit programs, ASLR over the whole address space (HIGH_ENTROPY_VA).
# Usage: cmake -DOBJDUMP=<objdump> -DEXE=<file.exe> -P CheckWindowsMitigations.cmake
execute_process(COMMAND "${OBJDUMP}" -p "${EXE}" RESULT_VARIABLE result OUTPUT_VARIABLE headers
                ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${EXE} failed: ${errors}")
endif()
# objdump names each flag of DllCharacteristics on a line of its own under it.
if(NOT headers MATCHES "\nDllCharacteristics[ \t]+([0-9a-fA-F]+)\n(([ \t]+[A-Z_]+\n)*)")
  message(FATAL_ERROR "${EXE}: no DllCharacteristics in objdump's output")
endif()
set(value "${CMAKE_MATCH_1}")
string(REGEX MATCHALL "[A-Z_]+" flags "${CMAKE_MATCH_2}")
set(wanted DYNAMIC_BASE NX_COMPAT)
if(headers MATCHES "file format pei-x86-64\n")
  list(APPEND wanted HIGH_ENTROPY_VA)
endif()
set(missing)
foreach(flag IN LISTS wanted)
  if(NOT flag IN_LIST flags)
    list(APPEND missing ${flag})
  endif()
endforeach()
# Relocations must be there for the loader to move the image.
if(headers MATCHES "\nCharacteristics[^\n]*\n([ \t]+[^\n]+\n)*[ \t]+relocations stripped\n")
  list(APPEND missing "base relocations (they are stripped)")
endif()
string(REPLACE ";" ", " flags "${flags}")
if(missing)
  string(REPLACE ";" ", " missing "${missing}")
  message(FATAL_ERROR "${EXE} (DllCharacteristics ${value}: ${flags}) lacks ${missing}")
endif()
message(STATUS "${EXE}: ${flags}")
