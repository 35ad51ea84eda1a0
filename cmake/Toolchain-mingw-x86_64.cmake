# Cross-builds for 64-bit Windows with Debian's mingw-w64 compilers (POSIX
# thread model, so std::thread and std::mutex work).
#
#   cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/Toolchain-mingw-x86_64.cmake
#
# Programs link the C and C++ runtimes statically: an .exe imports only DLLs
# that every Windows has. Tests run under Wine through script/wine-run, which
# takes its Wine prefix from WINEPREFIX, or from TAMBOREL_WINEPREFIX when that
# is given here (make one with script/wine-prefix).
set(TAMBOREL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/MingwCommon.cmake)

set(TAMBOREL_WINEPREFIX "$ENV{TAMBOREL_WINEPREFIX}" CACHE PATH
    "Wine prefix the tests run in; empty: WINEPREFIX at test time")
if(TAMBOREL_WINEPREFIX)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${CMAKE_CURRENT_LIST_DIR}/../script/wine-run --prefix ${TAMBOREL_WINEPREFIX})
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../script/wine-run)
endif()
