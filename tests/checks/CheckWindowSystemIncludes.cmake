cmake_minimum_required(VERSION 3.25)
# Fails when a window-system header (FLTK, Xlib, <windows.h>, Emscripten's)
# is included where it does not belong:
# - the drawing code (render/, scene/ and every project header they include,
#   followed to the end) knows TCanvas's pixel write and nothing else;
# - the program (app/) and the portable platform layer (platform/*, not its
#   backend folders) include none directly, nor any backend folder's header;
# - the Wayland backend includes no FLTK or X11 header, and no other
#   backend's header.
# Usage: cmake -DSOURCE_DIR=<project root> -P CheckWindowSystemIncludes.cmake
set(window_system "[<\"/](FL|X11|GL|emscripten|xkbcommon)/|[<\"/](Fl_|fl_|Xlib|windows\\.h|emscripten\\.h|wayland-)")
set(backends "platform/(x11|win32|web|wayland)/|^(x11|win32|web|wayland)/")

# The drawing code, followed through its project includes.
file(GLOB_RECURSE queue "${SOURCE_DIR}/render/*" "${SOURCE_DIR}/scene/*")
if(NOT queue)
  message(FATAL_ERROR "no sources found under ${SOURCE_DIR}/render or /scene")
endif()
set(seen "")
set(offenders "")
while(queue)
  list(POP_FRONT queue file)
  if(file IN_LIST seen)
    continue()
  endif()
  list(APPEND seen "${file}")
  get_filename_component(dir "${file}" DIRECTORY)
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    if(line MATCHES "${window_system}")
      string(APPEND offenders "\n  ${file}: ${line}")
    elseif(line MATCHES "\"([^\"]+)\"")
      foreach(candidate "${dir}/${CMAKE_MATCH_1}" "${SOURCE_DIR}/${CMAKE_MATCH_1}")
        if(EXISTS "${candidate}")
          get_filename_component(candidate "${candidate}" REALPATH)
          list(APPEND queue "${candidate}")
          break()
        endif()
      endforeach()
    endif()
  endforeach()
endwhile()
list(LENGTH seen drawing_count)

# The program and the portable layer: their own lines only.
file(GLOB portable "${SOURCE_DIR}/app/*.cpp" "${SOURCE_DIR}/app/*.h"
     "${SOURCE_DIR}/platform/*.cpp" "${SOURCE_DIR}/platform/*.h")
foreach(file IN LISTS portable)
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    if(line MATCHES "${window_system}")
      string(APPEND offenders "\n  ${file}: ${line}")
    elseif(line MATCHES "\"([^\"]+)\"" AND CMAKE_MATCH_1 MATCHES "${backends}")
      string(APPEND offenders "\n  ${file}: ${line} (a backend's header)")
    endif()
  endforeach()
endforeach()
list(LENGTH portable portable_count)

# The Wayland backend: Wayland's headers, none of X11's or FLTK's, and none
# of another backend's.
file(GLOB wayland "${SOURCE_DIR}/platform/wayland/*.cpp" "${SOURCE_DIR}/platform/wayland/*.h")
if(NOT wayland)
  message(FATAL_ERROR "no sources found under ${SOURCE_DIR}/platform/wayland")
endif()
foreach(file IN LISTS wayland)
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    if(line MATCHES "[<\"/](FL|X11)/|[<\"/](Fl_|fl_|Xlib)|\\.\\./(x11|win32|web)/|platform/(x11|win32|web)/")
      string(APPEND offenders "\n  ${file}: ${line} (not Wayland's)")
    endif()
  endforeach()
endforeach()

if(offenders)
  message(FATAL_ERROR "window-system headers outside the backends:${offenders}")
endif()
message(STATUS "${drawing_count} drawing files and ${portable_count} portable files checked: "
               "no window-system header outside platform/x11, platform/win32, platform/web and platform/wayland")
