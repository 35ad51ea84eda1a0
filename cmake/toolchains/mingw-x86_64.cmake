# Cross-builds for 64-bit Windows with Debian's mingw-w64 compilers (POSIX
# thread model, so std::thread and std::mutex work).
#
#   cmake --preset windows-x86_64   (CMakePresets.json: build-windows/x86_64/)
#
# Tests run under Wine through script/wine-run (see MingwCommon.cmake).
set(TAMBOREL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/MingwCommon.cmake)
