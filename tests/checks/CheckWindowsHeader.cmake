cmake_minimum_required(VERSION 3.25)
# Reads a Windows executable's PE header and fails when the program
#   - is not the kind of PE file its build is for;
#   - imports a DLL that is not part of Windows itself: it must run from a
#     folder holding nothing but the .exe;
#   - lacks an exploit mitigation the header can ask Windows for: a
#     relocatable image loaded at a random address (ASLR, DYNAMIC_BASE, with
#     its base relocations kept), memory that is data and never code (DEP,
#     NX_COMPAT) and, for 64-bit programs, ASLR over the whole address space
#     (HIGH_ENTROPY_VA).
# Usage: cmake -DOBJDUMP=<objdump> -DEXE=<file.exe> -DFORMAT=<pei-i386|pei-x86-64> -P CheckWindowsHeader.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/RunCommand.cmake)
# Windows finds a DLL by its name in any case: the imports are compared in
# capitals.
set(system_dlls KERNEL32.DLL USER32.DLL GDI32.DLL MSVCRT.DLL ADVAPI32.DLL)

tamborel_run("${OBJDUMP}" -p "${EXE}")
set(headers "${out}")
if(NOT headers MATCHES "file format ${FORMAT}\n")
  string(REGEX MATCH "file format [^\n]*" found "${headers}")
  message(FATAL_ERROR "${EXE}: expected file format ${FORMAT}, found '${found}'")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
if(NOT imports)
  message(FATAL_ERROR "${EXE}: no imports found in objdump's output")
endif()
list(TRANSFORM imports REPLACE "^DLL Name: " "")
set(foreign ${imports})
list(TRANSFORM foreign TOUPPER)
list(REMOVE_ITEM foreign ${system_dlls})
if(foreign)
  message(FATAL_ERROR "${EXE} imports DLLs that are not part of Windows: ${foreign}")
endif()

# objdump names each flag of DllCharacteristics on a line of its own under it.
if(NOT headers MATCHES "\nDllCharacteristics[ \t]+([0-9a-fA-F]+)\n(([ \t]+[A-Z_]+\n)*)")
  message(FATAL_ERROR "${EXE}: no DllCharacteristics in objdump's output")
endif()
set(value "${CMAKE_MATCH_1}")
string(REGEX MATCHALL "[A-Z_]+" flags "${CMAKE_MATCH_2}")
set(wanted DYNAMIC_BASE NX_COMPAT)
if(FORMAT STREQUAL "pei-x86-64")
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

string(REPLACE ";" ", " imports "${imports}")
message(STATUS "${EXE}: ${FORMAT}, imports ${imports}; ${flags}")
