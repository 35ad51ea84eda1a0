# tamborel_add_program_variants(<pictures folder>): the program variants the
# reliability tests drive, on every system the program is built for.
#
# Replacement photographs are made from ours at build time with
# libjpeg-turbo's own tools (deterministic: the same bytes on every build),
# into <pictures folder>. jpegtran rewrites the file losslessly: the grayscale
# one keeps the luminance as it was, the progressive one decodes to exactly
# our pixels. Each picture gets a program of its own (tamborel_add_program,
# app/CMakeLists.txt), as does a file that is no JPEG at all;
# tamborel_failtimer has the normal picture and no timer for its first start.
function(tamborel_add_program_variants pictures)
  set(photo "${PROJECT_SOURCE_DIR}/app/background.jpg")
  find_program(TAMBOREL_JPEGTRAN jpegtran)
  find_program(TAMBOREL_DJPEG djpeg)
  find_program(TAMBOREL_CJPEG cjpeg)
  if(NOT TAMBOREL_JPEGTRAN OR NOT TAMBOREL_DJPEG OR NOT TAMBOREL_CJPEG)
    message(FATAL_ERROR "The reliability tests make JPEG variants with jpegtran, djpeg and cjpeg "
                        "(Debian: libjpeg-turbo-progs, which script/setup installs)")
  endif()
  find_program(TAMBOREL_TRUNCATE truncate REQUIRED)

  file(MAKE_DIRECTORY "${pictures}")
  file(SIZE "${photo}" photo_size)
  math(EXPR half_size "${photo_size} / 2")

  add_custom_command(
    OUTPUT "${pictures}/grayscale.jpg"
    COMMAND ${TAMBOREL_JPEGTRAN} -grayscale -outfile "${pictures}/grayscale.jpg" "${photo}"
    DEPENDS "${photo}"
    COMMENT "Making a grayscale JPEG from ${photo}"
    VERBATIM)
  add_custom_command(
    OUTPUT "${pictures}/progressive.jpg"
    COMMAND ${TAMBOREL_JPEGTRAN} -progressive -outfile "${pictures}/progressive.jpg" "${photo}"
    DEPENDS "${photo}"
    COMMENT "Making a progressive JPEG from ${photo}"
    VERBATIM)
  # 4:4:4: every colour sample kept, where the photograph halves them both ways.
  add_custom_command(
    OUTPUT "${pictures}/full-chroma.jpg"
    COMMAND ${TAMBOREL_DJPEG} -outfile "${pictures}/photo.ppm" "${photo}"
    COMMAND ${TAMBOREL_CJPEG} -sample 1x1 -quality 90 -outfile "${pictures}/full-chroma.jpg" "${pictures}/photo.ppm"
    DEPENDS "${photo}"
    COMMENT "Making a 4:4:4 JPEG from ${photo}"
    VERBATIM)
  add_custom_command(
    OUTPUT "${pictures}/truncated.jpg"
    COMMAND ${CMAKE_COMMAND} -E copy "${photo}" "${pictures}/truncated.jpg"
    COMMAND ${TAMBOREL_TRUNCATE} -s ${half_size} "${pictures}/truncated.jpg"
    DEPENDS "${photo}"
    COMMENT "Making a JPEG cut short (${half_size} of ${photo_size} bytes) from ${photo}"
    VERBATIM)
  # Written only when its text changes, so the variant is not rebuilt on every
  # configure.
  file(CONFIGURE OUTPUT "${pictures}/not-a-picture.txt"
       CONTENT "This is a text file, not a photograph.\n")

  # tamborel_add_program (app/CMakeLists.txt) builds each beside tamborel.
  tamborel_add_program(tamborel_grayscale "${pictures}/grayscale.jpg")
  tamborel_add_program(tamborel_progressive "${pictures}/progressive.jpg")
  tamborel_add_program(tamborel_fullchroma "${pictures}/full-chroma.jpg")
  tamborel_add_program(tamborel_truncated "${pictures}/truncated.jpg")
  tamborel_add_program(tamborel_notjpeg "${pictures}/not-a-picture.txt")
  # The normal picture, and no timer to be had for the first start.
  tamborel_add_program(tamborel_failtimer "${TAMBOREL_BACKGROUND}"
                       ${PROJECT_SOURCE_DIR}/tests/x11/reliability/FailTimerStart.cpp)
endfunction()
