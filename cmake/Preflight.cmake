# Before the build looks for what it needs one piece at a time (stopping at
# the first missing one with CMake's own words), looks for all of it and, when
# something is missing, stops with one message that names every missing piece
# and the script that installs them.
#
#   tamborel_preflight()   in the top-level CMakeLists.txt, after project()

# Appends What to the list Missing unless it is there: Kind is MODULE (a
# pkg-config module), HEADER or PROGRAM.
function(_tamborel_need Missing Kind What)
  if(Kind STREQUAL MODULE)
    execute_process(COMMAND pkg-config --exists ${What} RESULT_VARIABLE Status)
    if(Status EQUAL 0)
      return()
    endif()
    set(Name "${What} (pkg-config)")
  elseif(Kind STREQUAL HEADER)
    find_path(Found ${What} NO_CACHE)
    set(Name "<${What}>")
  else()
    find_program(Found ${What} NO_CACHE)
    set(Name "${What}")
  endif()
  if(NOT Found)
    list(APPEND ${Missing} "${Name}")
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
      _tamborel_need(Missing MODULE ${Module})
    endforeach()
  endif()
  foreach(Header FL/Fl.H jpeglib.h)
    _tamborel_need(Missing HEADER ${Header})
  endforeach()
  foreach(Program wayland-scanner Xvfb gdbus convert gzip)
    _tamborel_need(Missing PROGRAM ${Program})
  endforeach()
  set(Verb run)

  # The suite (script/setup test) and the benchmarks.
  if(BUILD_TESTING)
    set(Before "${Missing}")
    _tamborel_need(Missing HEADER gtest/gtest.h)
    if(PkgConfig)
      _tamborel_need(Missing MODULE atspi-2)
    endif()
    foreach(Program openbox icewm kwin_x11 kwin_wayland xrdb sway grim weston weston-screenshooter djpeg
                    cjpeg jpegtran identify)
      _tamborel_need(Missing PROGRAM ${Program})
    endforeach()
    if(NOT Missing STREQUAL Before)
      set(Verb test)
    endif()
  endif()
  if(TAMBOREL_BENCH)
    _tamborel_need(Missing HEADER benchmark/benchmark.h)
  endif()

  if(Missing)
    list(JOIN Missing ", " Names)
    message(FATAL_ERROR "Missing ${Names}: `script/setup ${Verb}` installs what this build needs "
                        "(Debian's packages; `script/setup run` only what the program and the demo need)")
  endif()
endfunction()
