# Checks a Debian package as Debian would: lintian reports no error and no
# warning, the AppStream metadata validates, the manual page renders with its
# sections, the version is the changelog's, libdecor is recommended and not
# required, and the larger icons are the 32-pixel one scaled without blending.
# While the maintainer is left at its placeholder address, lintian's tags for
# that address (in the control file and in the changelog) are the only ones
# allowed.
# Usage: cmake -DDEB=<package.deb> -DWORK=<scratch folder> -P CheckDebianPackage.cmake
#    or: cmake -DBUILD_DIR=<build> -DCPACK=<cpack> -P CheckDebianPackage.cmake
#        (makes the package in the build folder with cpack first)
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/MakePackage.cmake)

if(NOT DEFINED DEB)
  tamborel_make_package(DEB "tamborel_*.deb" DEB)
  set(WORK "${BUILD_DIR}/deb-check")
endif()
set(deb "${DEB}")

# lintian lists every tag; its exit status says only whether it could check.
execute_process(COMMAND lintian --fail-on none --tag-display-limit 0 "${deb}"
                RESULT_VARIABLE result OUTPUT_VARIABLE report ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "lintian could not check ${deb}:\n${err}")
endif()
set(allowed)
tamborel_run(dpkg-deb -f "${deb}" Maintainer)
string(STRIP "${out}" maintainer)
if(maintainer STREQUAL "Tamborel developers <tamborel@localhost>")
  set(allowed bogus-mail-host bogus-mail-host-in-debian-changelog)
endif()
string(REGEX MATCHALL "(^|\n)[EW]: [^\n]*" findings "${report}")
set(refused)
foreach(finding IN LISTS findings)
  string(REGEX MATCH "^\n?[EW]: [^:]+: ([^ ]+)" _ "${finding}")
  if(NOT CMAKE_MATCH_1 IN_LIST allowed)
    string(APPEND refused "${finding}")
  endif()
endforeach()
if(refused)
  message(FATAL_ERROR "lintian on ${deb}:${refused}")
endif()

set(root "${WORK}")
file(REMOVE_RECURSE "${root}")
tamborel_run(dpkg-deb -x "${deb}" "${root}")

file(GLOB metainfo "${root}/usr/share/metainfo/*.metainfo.xml")
if(NOT metainfo)
  message(FATAL_ERROR "${deb} has no AppStream metadata in usr/share/metainfo")
endif()
tamborel_run(appstreamcli validate --no-net ${metainfo})
file(READ "${metainfo}" component)
if(NOT component MATCHES "<launchable type=\"desktop-id\">tamborel.desktop</launchable>"
   OR NOT EXISTS "${root}/usr/share/applications/tamborel.desktop")
  message(FATAL_ERROR "the AppStream metadata must launch the package's desktop entry tamborel.desktop")
endif()

tamborel_run(man -l "${root}/usr/share/man/man6/tamborel.6.gz" ENCODING UTF-8)
set(page "${out}")
foreach(section NAME SYNOPSIS DESCRIPTION CONTROLS OPTIONS "EXIT STATUS" FILES)
  if(NOT page MATCHES "\n${section}\n")
    message(FATAL_ERROR "the manual page has no ${section} section:\n${page}")
  endif()
endforeach()

tamborel_run(dpkg-deb -f "${deb}" Version)
string(STRIP "${out}" version)
tamborel_run(gzip -dc "${root}/usr/share/doc/tamborel/changelog.gz")
if(NOT out MATCHES "^tamborel \\(${version}\\) ")
  string(REGEX MATCH "^[^\n]*" head "${out}")
  message(FATAL_ERROR "the package is version ${version}, its changelog's latest entry is: ${head}")
endif()

# libdecor is loaded when needed, never linked: recommended with its plugin,
# and no dependency of the package.
tamborel_run(dpkg-deb -f "${deb}" Recommends)
if(NOT out MATCHES "(^|, )libdecor-0-0(,|\n|$)" OR NOT out MATCHES "libdecor-0-plugin-1-cairo")
  message(FATAL_ERROR "the package must recommend libdecor-0-0 and libdecor-0-plugin-1-cairo, not: ${out}")
endif()
tamborel_run(dpkg-deb -f "${deb}" Depends)
if(out MATCHES "libdecor")
  message(FATAL_ERROR "the package depends on libdecor, which the program loads only when needed: ${out}")
endif()
# The buttons' face is Liberation Sans Narrow on Debian 12 and 13 alike: its
# own package on 13, where fonts-liberation 2 no longer holds it.
if(NOT out MATCHES "(^|, )fonts-liberation-sans-narrow \\| fonts-liberation \\(<< 1:2\\)(,|\n|$)")
  message(FATAL_ERROR "the package must depend on the narrow face, "
                      "fonts-liberation-sans-narrow | fonts-liberation (<< 1:2), not: ${out}")
endif()

# Nearest-neighbour scaling repeats pixels: each larger icon has exactly the
# 32-pixel icon's colours, where blending would add new ones.
set(icons "${root}/usr/share/icons/hicolor")
tamborel_run(identify -format "%w %h %k" "${icons}/32x32/apps/tamborel.png")
string(REGEX REPLACE "^32 32 " "" colours "${out}")
foreach(size 48 64 128)
  tamborel_run(identify -format "%w %h %k" "${icons}/${size}x${size}/apps/tamborel.png")
  if(NOT out STREQUAL "${size} ${size} ${colours}")
    message(FATAL_ERROR "the ${size}-pixel icon is '${out}' (width height colours), "
                        "not ${size} x ${size} in the 32-pixel icon's ${colours} colours")
  endif()
endforeach()

file(REMOVE_RECURSE "${root}")
message(STATUS "${deb}: lintian-clean, valid AppStream metadata, manual page, changelog and icons")
