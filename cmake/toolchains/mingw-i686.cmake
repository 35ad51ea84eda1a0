# Cross-builds for 32-bit Windows with Debian's mingw-w64 compilers (POSIX
# thread model).
#
#   cmake --preset windows-i686   (CMakePresets.json: build-windows/i686/)
#
# Tests run under the emulated 32-bit Wine (script/wine32) through
# script/wine-run, in a prefix made with it (TAMBOREL_WINEPREFIX, as for the
# 64-bit build).
set(TAMBOREL_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)

# SSE2 arithmetic, not the x87's: x87 code holds intermediate values in 80
# bits and may truncate one to an integer without rounding it to its type
# first, so a coordinate could come out one pixel off the 64-bit and Linux
# builds'. With SSE2 every float and double is rounded as it is there. Every
# x86 CPU since 2001 has SSE2, and Windows 8 and later require it.
# Windows keeps the stack 4-byte aligned only: -mstackrealign aligns it where
# SSE code needs more, in window and timer procedures the system calls.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")

# Each start of a 32-bit program is emulated and takes seconds: the unit
# tests run one program each, not one program per test.
set(TAMBOREL_EMULATED_TESTS ON)
include(${CMAKE_CURRENT_LIST_DIR}/MingwCommon.cmake)
