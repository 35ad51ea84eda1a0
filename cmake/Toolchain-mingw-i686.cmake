# Cross-builds for 32-bit Windows with Debian's mingw-w64 compilers (POSIX
# thread model).
#
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/Toolchain-mingw-i686.cmake
#
# No emulator: this machine has no 32-bit Wine, so 32-bit programs are built
# and checked (imports, size) but not run here.
set(TAMBOREL_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/MingwCommon.cmake)
