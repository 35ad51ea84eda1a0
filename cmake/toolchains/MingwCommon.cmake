# What both mingw-w64 toolchain files share; they set TAMBOREL_MINGW_TRIPLE
# and CMAKE_SYSTEM_PROCESSOR first.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER   ${TAMBOREL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAMBOREL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${TAMBOREL_MINGW_TRIPLE}-windres)
set(CMAKE_AR           ${TAMBOREL_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB       ${TAMBOREL_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# Libraries and headers come from the target's tree and from the prefixes in
# CMAKE_PREFIX_PATH (such as the JPEG library script/jpeg builds),
# never from the host's, whose libjpeg.a is a Linux one; programs run during
# the build come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${TAMBOREL_MINGW_TRIPLE} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's own runtime (libgcc, libstdc++, winpthread) goes into each
# .exe, which then needs no DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# Programs link the C and C++ runtimes statically: an .exe imports only DLLs
# that every Windows has. Tests run under Wine through script/wine-run, which
# takes its Wine prefix from WINEPREFIX, or from TAMBOREL_WINEPREFIX when that
# is given here (make one with script/wine-prefix; for the 32-bit build, one
# made with the 32-bit Wine).
set(TAMBOREL_WINEPREFIX "$ENV{TAMBOREL_WINEPREFIX}" CACHE PATH
    "Wine prefix the tests run in; empty: WINEPREFIX at test time")
get_filename_component(tamborel_wine_run ${CMAKE_CURRENT_LIST_DIR}/../../script/wine-run ABSOLUTE)
if(TAMBOREL_WINEPREFIX)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${tamborel_wine_run} --prefix ${TAMBOREL_WINEPREFIX})
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${tamborel_wine_run})
endif()
# The emulated unit tests run one at a time, each in a Wine session of its
# own that ends with it (script/wine-run --own-session).
if(TAMBOREL_EMULATED_TESTS)
  list(APPEND CMAKE_CROSSCOMPILING_EMULATOR --own-session)
endif()
