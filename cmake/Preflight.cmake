# Before the build looks for what it needs one piece at a time (stopping at
# the first missing one with CMake's own words), looks for all of it and, when
# something is missing, stops with one message that names every missing piece
# and the script that installs them.
#
#   tamborel_preflight()   in the top-level CMakeLists.txt, after project()

# Appends Name to the list Missing unless pkg-config knows Module.
function(_tamborel_need_module Missing Module)
  execute_process(COMMAND pkg-config --exists ${Module} RESULT_VARIABLE Status)
  if(NOT Status EQUAL 0)
    list(APPEND ${Missing} "${Module} (pkg-config)")
    set(${Missing} "${${Missing}}" PARENT_SCOPE)
  endif()
endfunction()

function(_tamborel_need_header Missing Header)
  find_path(Found ${Header} NO_CACHE)
  if(NOT Found)
    list(APPEND ${Missing} "<${Header}>")
    set(${Missing} "${${Missing}}" PARENT_SCOPE)
  endif()
endfunction()

function(_tamborel_need_program Missing Program)
  find_program(Found ${Program} NO_CACHE)
  if(NOT Found)
    list(APPEND ${Missing} "${Program}")
    set(${Missing} "${${Missing}}" PARENT_SCOPE)
  endif()
endfunction()

function(tamborel_preflight)
  if(WIN32)
    return() # a cross build: script/test --windows sets up its own
  endif()
  set(Missing)
  if(EMSCRIPTEN)
    find_path(JpegHeader jpeglib.h NO_CACHE)
    if(NOT JpegHeader)
      message(FATAL_ERROR "No JPEG library for the web: `script/jpeg web` builds it "
                          "(script/test --web and script/run --web run it first)")
    endif()
    return()
  endif()

  # The programs and the headless demo (script/setup run).
  find_program(PkgConfig pkg-config NO_CACHE)
  if(NOT PkgConfig)
    list(APPEND Missing pkg-config)
  else()
    foreach(Module x11 xtst fontconfig freetype2 wayland-client xkbcommon libdecor-0 atk atk-bridge-2.0
                   gio-unix-2.0)
      _tamborel_need_module(Missing ${Module})
    endforeach()
  endif()
  foreach(Header FL/Fl.H jpeglib.h)
    _tamborel_need_header(Missing ${Header})
  endforeach()
  foreach(Program wayland-scanner Xvfb gdbus convert gzip)
    _tamborel_need_program(Missing ${Program})
  endforeach()
  set(Verb run)

  # The suite (script/setup test) and the benchmarks.
  if(BUILD_TESTING)
    set(Before "${Missing}")
    _tamborel_need_header(Missing gtest/gtest.h)
    if(PkgConfig)
      _tamborel_need_module(Missing atspi-2)
    endif()
    foreach(Program openbox icewm kwin_x11 kwin_wayland xrdb sway grim weston weston-screenshooter djpeg
                    cjpeg jpegtran identify)
      _tamborel_need_program(Missing ${Program})
    endforeach()
    if(NOT Missing STREQUAL Before)
      set(Verb test)
    endif()
  endif()
  if(TAMBOREL_BENCH)
    _tamborel_need_header(Missing benchmark/benchmark.h)
  endif()

  if(Missing)
    list(JOIN Missing ", " Names)
    message(FATAL_ERROR "Missing ${Names}: `script/setup ${Verb}` installs what this build needs "
                        "(Debian's packages; `script/setup run` only what the program and the demo need)")
  endif()
endfunction()
