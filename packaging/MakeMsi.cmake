# Makes the Windows installer from tamborel.wxs with wixl, the same bytes from
# the same files: the files are staged under the names the source gives them
# with the release's time, wixl and msibuild see a clock stopped at that time
# (faketime), and the codes Windows tells packages apart by are derived, not
# drawn at random: the product code from the version, the package code from
# the version and the files' contents.
# The time is SOURCE_DATE_EPOCH's when set, else now.
# Usage: cmake -DWXS=<tamborel.wxs> -DOUTPUT=<file.msi> -DSTAGE=<folder> -DVERSION=<x.y.z>
#              -DWIXL=<wixl> -DMSIBUILD=<msibuild> -DFAKETIME=<faketime>
#              -DFILES=<name=path;...> -P MakeMsi.cmake
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../cmake/RunCommand.cmake)

string(TIMESTAMP epoch "%s" UTC)
string(TIMESTAMP clock "%Y-%m-%d %H:%M:%S" UTC)

file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}")
set(contents "")
foreach(entry IN LISTS FILES)
  string(REGEX MATCH "^([^=]+)=(.+)$" _ "${entry}")
  set(name "${CMAKE_MATCH_1}")
  file(COPY_FILE "${CMAKE_MATCH_2}" "${STAGE}/${name}")
  tamborel_run(touch -d "@${epoch}" "${STAGE}/${name}") # the cabinet keeps each file's time
  file(SHA256 "${STAGE}/${name}" hash)
  string(APPEND contents "${name} ${hash}\n")
endforeach()

# The upgrade code stays the same across versions; the other codes are
# name-based UUIDs in its namespace.
file(READ "${WXS}" source)
if(NOT source MATCHES "UpgradeCode=\"([0-9A-Fa-f-]+)\"")
  message(FATAL_ERROR "${WXS} has no UpgradeCode")
endif()
set(namespace "${CMAKE_MATCH_1}")
string(UUID product NAMESPACE "${namespace}" NAME "product ${VERSION}" TYPE SHA1 UPPER)
string(UUID package NAMESPACE "${namespace}" NAME "package ${VERSION}\n${contents}" TYPE SHA1 UPPER)

set(stopped ${CMAKE_COMMAND} -E env TZ=UTC ${FAKETIME} -f "${clock}")
file(REMOVE "${OUTPUT}")
tamborel_run(${stopped} ${WIXL} -a x86 -D Version=${VERSION} -D ProductCode=${product} -o "${OUTPUT}" "${WXS}"
    WORKING_DIRECTORY "${STAGE}")
# wixl draws the package code at random: set it, keeping the summary's
# subject, author and platform.
if(NOT source MATCHES "Description=\"([^\"]*)\"")
  message(FATAL_ERROR "${WXS} has no package Description")
endif()
string(REPLACE "$(var.Version)" "${VERSION}" subject "${CMAKE_MATCH_1}")
if(NOT source MATCHES "Manufacturer=\"([^\"]*)\"")
  message(FATAL_ERROR "${WXS} has no Manufacturer")
endif()
# (Not tamborel_run: a function's arguments pass through a list, which would
# split "Intel;1033" in two.)
execute_process(COMMAND ${stopped} ${MSIBUILD} "${OUTPUT}" -s "${subject}" "${CMAKE_MATCH_1}" "Intel;1033"
                        "{${package}}"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "msibuild could not set the package code (${result}):\n${out}")
endif()
