cmake_minimum_required(VERSION 3.25)
# Fails when the manifest in a Windows executable's resources lacks what makes
# the program at home on Windows 10 and 11: the Common Controls 6 dependency
# (buttons in the system's visual style) and per-monitor DPI awareness
# (PerMonitorV2, with the older dpiAware setting for Windows before 10).
# Usage: cmake -DOBJDUMP=<objdump> -DEXE=<file.exe> -P CheckWindowsManifest.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/RunCommand.cmake)
tamborel_run("${OBJDUMP}" -s -j .rsrc "${EXE}")
set(dump "${out}")

# The resource section as text: the last column of each dump line, 16 bytes
# with '.' for each byte that is no printable character (line ends included).
string(REGEX MATCHALL "\n [0-9a-f]+ [^\n]*" lines "${dump}")
set(text "")
foreach(line IN LISTS lines)
  string(LENGTH "${line}" length)
  math(EXPR start "${length} - 16")
  string(SUBSTRING "${line}" ${start} -1 column)
  string(APPEND text "${column}")
endforeach()

string(REGEX MATCH "<assembly .*</assembly>" manifest "${text}")
if(NOT manifest)
  message(FATAL_ERROR "${EXE}: no manifest in the resources")
endif()
set(failures "")
if(NOT manifest MATCHES "<dependency>.*<dependentAssembly>.*<assemblyIdentity[^>]*name=\"Microsoft\\.Windows\\.Common-Controls\"[^>]*>.*</dependentAssembly>")
  list(APPEND failures "no dependency on Microsoft.Windows.Common-Controls")
else()
  string(REGEX MATCH "<assemblyIdentity[^>]*name=\"Microsoft\\.Windows\\.Common-Controls\"[^>]*>" identity "${manifest}")
  foreach(attribute version=\"6\\.0\\.0\\.0\" publicKeyToken=\"6595b64144ccf1df\" processorArchitecture=\"\\*\"
                    type=\"win32\")
    if(NOT identity MATCHES "${attribute}")
      list(APPEND failures "the Common Controls dependency lacks ${attribute}")
    endif()
  endforeach()
endif()
if(NOT manifest MATCHES "<dpiAwareness xmlns=\"http://schemas\\.microsoft\\.com/SMI/2016/WindowsSettings\">PerMonitorV2</dpiAwareness>")
  list(APPEND failures "no dpiAwareness PerMonitorV2 (SMI/2016/WindowsSettings)")
endif()
if(NOT manifest MATCHES "<dpiAware xmlns=\"http://schemas\\.microsoft\\.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>")
  list(APPEND failures "no dpiAware true/pm (SMI/2005/WindowsSettings) for Windows before 10")
endif()
if(failures)
  list(JOIN failures "\n  " failures)
  message(FATAL_ERROR "${EXE}: the manifest is wrong:\n  ${failures}\nIt reads:\n${manifest}")
endif()
message(STATUS "${EXE}: the manifest asks for Common Controls 6 and per-monitor (v2) DPI awareness")
