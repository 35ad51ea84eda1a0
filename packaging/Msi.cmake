# The Windows installer, tamborel-<version>-windows-i686.msi, from the 32-bit
# build: wixl (msitools) makes it from tamborel.wxs, with the files staged
# under the names the source gives them (MakeMsi.cmake). The zip (cpack -G
# ZIP) stays for those who want no installer.
if(NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
  return() # the MSI installs the 32-bit program, which runs on every Windows
endif()
find_program(TAMBOREL_WIXL wixl)
find_program(TAMBOREL_MSIBUILD msibuild)
find_program(TAMBOREL_FAKETIME faketime)
if(NOT TAMBOREL_WIXL OR NOT TAMBOREL_MSIBUILD OR NOT TAMBOREL_FAKETIME OR NOT TAMBOREL_JPEG_LICENSE)
  message(WARNING "no wixl, msibuild or faketime (script/setup-windows installs them) "
                  "or no libjpeg-turbo licence: no MSI")
  return()
endif()

set(TAMBOREL_MSI "${PROJECT_BINARY_DIR}/tamborel-${PROJECT_VERSION}-windows-${CMAKE_SYSTEM_PROCESSOR}.msi"
    CACHE INTERNAL "The Windows installer this build makes")
set(files
  "tamborel.exe=$<TARGET_FILE:tamborel>"
  "tamborel.ico=${PROJECT_BINARY_DIR}/app/tamborel.ico"
  "README.txt=${PROJECT_SOURCE_DIR}/app/README-windows.txt"
  "photograph.txt=${PROJECT_SOURCE_DIR}/app/ASSETS.md"
  "libjpeg-turbo.md=${TAMBOREL_JPEG_LICENSE}")
add_custom_command(
  OUTPUT "${TAMBOREL_MSI}"
  COMMAND ${CMAKE_COMMAND} "-DWXS=${CMAKE_CURRENT_SOURCE_DIR}/tamborel.wxs" "-DOUTPUT=${TAMBOREL_MSI}"
          "-DSTAGE=${CMAKE_CURRENT_BINARY_DIR}/msi" -DVERSION=${PROJECT_VERSION}
          -DWIXL=${TAMBOREL_WIXL} -DMSIBUILD=${TAMBOREL_MSIBUILD} -DFAKETIME=${TAMBOREL_FAKETIME}
          "-DFILES=${files}" -P "${CMAKE_CURRENT_SOURCE_DIR}/MakeMsi.cmake"
  DEPENDS tamborel tamborel.wxs MakeMsi.cmake "${PROJECT_BINARY_DIR}/app/tamborel.ico"
          "${PROJECT_SOURCE_DIR}/app/README-windows.txt" "${PROJECT_SOURCE_DIR}/app/ASSETS.md"
          "${TAMBOREL_JPEG_LICENSE}"
  COMMENT "Making the Windows installer with wixl"
  VERBATIM)
add_custom_target(tamborel_msi ALL DEPENDS "${TAMBOREL_MSI}")
