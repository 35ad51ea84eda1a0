# The Windows installer, tamborel-<version>-windows-i686.msi, from the 32-bit
# build: wixl (msitools) makes it from tamborel.wxs, with the files staged
# under the names the source gives them. The zip (cpack -G ZIP) stays for
# those who want no installer.
if(NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
  return() # the MSI installs the 32-bit program, which runs on every Windows
endif()
find_program(TAMBOREL_WIXL wixl)
if(NOT TAMBOREL_WIXL OR NOT TAMBOREL_JPEG_LICENSE)
  message(WARNING "no wixl (script/setup-windows installs it) or no libjpeg-turbo licence: no MSI")
  return()
endif()

set(stage "${CMAKE_CURRENT_BINARY_DIR}/msi")
set(TAMBOREL_MSI "${PROJECT_BINARY_DIR}/tamborel-${PROJECT_VERSION}-windows-${CMAKE_SYSTEM_PROCESSOR}.msi"
    CACHE INTERNAL "The Windows installer this build makes")
add_custom_command(
  OUTPUT "${TAMBOREL_MSI}"
  COMMAND ${CMAKE_COMMAND} -E rm -rf "${stage}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${stage}"
  COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:tamborel>" "${stage}/tamborel.exe"
  COMMAND ${CMAKE_COMMAND} -E copy "${PROJECT_BINARY_DIR}/app/tamborel.ico" "${stage}/tamborel.ico"
  COMMAND ${CMAKE_COMMAND} -E copy "${PROJECT_SOURCE_DIR}/app/README-windows.txt" "${stage}/README.txt"
  COMMAND ${CMAKE_COMMAND} -E copy "${PROJECT_SOURCE_DIR}/app/ASSETS.md" "${stage}/photograph.txt"
  COMMAND ${CMAKE_COMMAND} -E copy "${TAMBOREL_JPEG_LICENSE}" "${stage}/libjpeg-turbo.md"
  COMMAND ${CMAKE_COMMAND} -E chdir "${stage}" ${TAMBOREL_WIXL} -a x86 -D Version=${PROJECT_VERSION} -o "${TAMBOREL_MSI}"
          "${CMAKE_CURRENT_SOURCE_DIR}/tamborel.wxs"
  DEPENDS tamborel tamborel.wxs "${PROJECT_BINARY_DIR}/app/tamborel.ico"
          "${PROJECT_SOURCE_DIR}/app/README-windows.txt" "${PROJECT_SOURCE_DIR}/app/ASSETS.md"
  COMMENT "Making the Windows installer with wixl"
  VERBATIM)
add_custom_target(tamborel_msi ALL DEPENDS "${TAMBOREL_MSI}")
