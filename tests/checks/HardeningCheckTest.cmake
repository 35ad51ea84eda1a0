cmake_minimum_required(VERSION 3.25)
# The hardening check must refuse a program built the way compilers build by
# default here, naming everything it lacks: a check that passes whatever it
# reads would let an unhardened package through.
# Usage: cmake -DCXX=<compiler> -DWORK=<folder> -DCHECK=<CheckHardening.cmake>
#              -P HardeningCheckTest.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
# A buffer and a formatted write into it: a stack protector and a fortified
# call would both have something to guard.
file(WRITE "${WORK}/plain.cpp" [=[
#include <cstdio>
int main(int argc, char **) {
  char text[64];
  std::snprintf(text, sizeof text, "%d", argc);
  std::puts(text);
}
]=])
execute_process(COMMAND "${CXX}" -O2 -fno-stack-protector -U_FORTIFY_SOURCE -fno-pie -no-pie
                        -Wl,-z,norelro -Wl,-z,lazy "${WORK}/plain.cpp" -o "${WORK}/plain"
                RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot build the unhardened program: ${errors}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -DPROGRAM=${WORK}/plain -P "${CHECK}"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(result EQUAL 0)
  message(FATAL_ERROR "the hardening check passed a program built without hardening:\n${out}")
endif()
string(REGEX REPLACE "[ \t\n]+" " " out "${out}") # CMake wraps its messages
foreach(lack PIE RELRO BIND_NOW "stack protector" "fortified calls")
  string(FIND "${out}" "${lack}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the hardening check does not say the program lacks ${lack}:\n${out}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
message(STATUS "the hardening check refuses an unhardened program, naming all it lacks")
