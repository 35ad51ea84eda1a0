# Installs the build into a fresh temporary prefix and checks that the files
# land where the freedesktop layout says and that the menu entry validates.
# Usage: cmake -DBUILD_DIR=<build> -DPREFIX=<empty folder> -P CheckInstall.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/RunCommand.cmake)
file(REMOVE_RECURSE "${PREFIX}")
tamborel_run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}")
foreach(file bin/tamborel bin/tamborel.x11 bin/tamborel.wayland share/applications/tamborel.desktop
             share/man/man6/tamborel.6.gz share/man/man6/tamborel.x11.6.gz share/man/man6/tamborel.wayland.6.gz
             share/icons/hicolor/32x32/apps/tamborel.png share/icons/hicolor/48x48/apps/tamborel.png
             share/icons/hicolor/64x64/apps/tamborel.png share/icons/hicolor/128x128/apps/tamborel.png
             share/doc/tamborel/copyright share/doc/tamborel/changelog.gz)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
# bin/tamborel starts the program TAMBOREL_BACKEND names from beside
# itself: with nothing to show a window on, each says what it found missing.
foreach(case "x11|Can't open display" "wayland|Can't connect to the Wayland compositor")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 backend)
  list(GET case 1 expected)
  execute_process(COMMAND env -u DISPLAY WAYLAND_DISPLAY=tamborel-none-such TAMBOREL_BACKEND=${backend}
                          "${PREFIX}/bin/tamborel"
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out TIMEOUT 60)
  if(NOT result EQUAL 1 OR NOT out MATCHES "${expected}")
    message(FATAL_ERROR "bin/tamborel with TAMBOREL_BACKEND=${backend} (exit ${result}): ${out}")
  endif()
endforeach()
# The accessibility module, in the private library folder the program looks
# in, relative to itself.
file(GLOB module "${PREFIX}/lib*/tamborel/modules/tamborel-atspi.so"
     "${PREFIX}/lib/*/tamborel/modules/tamborel-atspi.so")
if(NOT module)
  message(FATAL_ERROR "not installed: lib/tamborel/modules/tamborel-atspi.so")
endif()
# Named after the AppStream id, which comes from the home page.
file(GLOB metainfo "${PREFIX}/share/metainfo/*.tamborel.metainfo.xml")
list(LENGTH metainfo count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "not installed: one share/metainfo/<id>.metainfo.xml (found ${count})")
endif()
execute_process(COMMAND desktop-file-validate "${PREFIX}/share/applications/tamborel.desktop"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate: ${out}")
endif()
file(READ "${PREFIX}/share/applications/tamborel.desktop" entry)
if(NOT entry MATCHES "\nExec=tamborel\n" OR NOT entry MATCHES "\nIcon=tamborel\n")
  message(FATAL_ERROR "the entry must start tamborel and show its installed icon")
endif()
file(REMOVE_RECURSE "${PREFIX}")
message(STATUS "installed layout and desktop entry are valid")
