cmake_minimum_required(VERSION 3.25)
# The hardening check must refuse a program built the way compilers build by
# default here, naming everything it lacks: a check that passes whatever it
# reads would let an unhardened package through.
# Usage: cmake -DCXX=<compiler> -DWORK=<folder> -DCHECK=<CheckHardening.cmake>
#              -P HardeningCheckTest.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/RunCommand.cmake)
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
tamborel_run("${CXX}" -O2 -fno-stack-protector -U_FORTIFY_SOURCE -fno-pie -no-pie
             -Wl,-z,norelro -Wl,-z,lazy "${WORK}/plain.cpp" -o "${WORK}/plain")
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
