# tamborel_add_program_variants(<pictures folder>): the program variants the
# reliability tests drive, on every system the program is built for.
#
# Replacement photographs are made from ours at build time with
# libjpeg-turbo's own tools (deterministic: the same bytes on every build),
# into <pictures folder>. jpegtran rewrites the file losslessly: the grayscale
# one keeps the luminance as it was, the progressive one decodes to exactly
# our pixels. Each picture gets a program of its own (tamborel_add_program,
# app/CMakeLists.txt), as does a file that is no JPEG at all, and one whose
# header reads but whose data cannot be decoded; tamborel_corners shows a
# small picture with a colour of its own in each corner (see
# tamborel_corner_picture below). tamborel_failtimer has the normal picture and no
# timer for its first start; tamborel_twoboxes the normal picture, and F2 asks
# for two error boxes at once. Each picture the tests compare the screen
# with is also decoded by djpeg, with the floating-point inverse DCT the
# program uses: <name>.ppm beside it.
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

  # The photograph with a quantisation table no component may use: the header
  # reads, decoding fails ("Quantization table 0x03 was not defined").
  add_custom_command(
    OUTPUT "${pictures}/undecodable.jpg"
    COMMAND ${CMAKE_COMMAND} -DINPUT=${photo} -DOUTPUT=${pictures}/undecodable.jpg
            -P ${PROJECT_SOURCE_DIR}/cmake/UndefinedQuantTable.cmake
    DEPENDS "${photo}" ${PROJECT_SOURCE_DIR}/cmake/UndefinedQuantTable.cmake
    COMMENT "Making a JPEG from ${photo} whose data cannot be decoded"
    VERBATIM)
  add_custom_command(
    OUTPUT "${pictures}/background.ppm"
    COMMAND ${TAMBOREL_DJPEG} -dct float -outfile "${pictures}/background.ppm" "${TAMBOREL_BACKGROUND}"
    DEPENDS "${TAMBOREL_BACKGROUND}"
    COMMENT "Decoding ${TAMBOREL_BACKGROUND} with djpeg -dct float"
    VERBATIM)
  tamborel_corner_picture("${pictures}")
  add_custom_target(tamborel_variant_references ALL
    DEPENDS "${pictures}/background.ppm" "${pictures}/corners.ppm")

  # tamborel_add_program (app/CMakeLists.txt) builds each beside tamborel.
  tamborel_add_program(tamborel_grayscale "${pictures}/grayscale.jpg")
  tamborel_add_program(tamborel_progressive "${pictures}/progressive.jpg")
  tamborel_add_program(tamborel_fullchroma "${pictures}/full-chroma.jpg")
  tamborel_add_program(tamborel_truncated "${pictures}/truncated.jpg")
  tamborel_add_program(tamborel_notjpeg "${pictures}/not-a-picture.txt")
  # The normal picture, and no timer to be had for the first start.
  tamborel_add_program(tamborel_failtimer "${TAMBOREL_BACKGROUND}"
                       ${PROJECT_SOURCE_DIR}/tests/x11/reliability/FailTimerStart.cpp)
  tamborel_add_program(tamborel_undecodable "${pictures}/undecodable.jpg")
  tamborel_add_program(tamborel_corners "${pictures}/corners.jpg")
  tamborel_add_program(tamborel_twoboxes "${TAMBOREL_BACKGROUND}"
                       ${PROJECT_SOURCE_DIR}/tests/x11/reliability/TwoBoxes.cpp)
endfunction()

# tamborel_corner_picture(<folder>): <folder>/corners.jpg, a small picture
# that no flip, turn, shift or swap of channels leaves as it was: each corner
# has a colour of its own (top left red, top right green, bottom left blue,
# bottom right yellow) and every pixel between them is their blend, bilinear
# in x and y. Written as a plain PPM (corners-design.ppm) at configure time,
# compressed with every colour sample kept at quality 100; corners.ppm is
# djpeg's decoding of it, with the floating-point inverse DCT.
function(tamborel_corner_picture folder)
  find_program(TAMBOREL_DJPEG djpeg REQUIRED)
  find_program(TAMBOREL_CJPEG cjpeg REQUIRED)
  set(w 37)
  set(h 23)
  set(tl 240 20 20)
  set(tr 20 220 20)
  set(bl 20 20 240)
  set(br 240 230 20)
  math(EXPR wl "${w} - 1")
  math(EXPR hl "${h} - 1")
  set(ppm "P3\n${w} ${h}\n255\n")
  foreach(y RANGE ${hl})
    set(row "")
    foreach(x RANGE ${wl})
      foreach(c 0 1 2)
        list(GET tl ${c} a)
        list(GET tr ${c} b)
        list(GET bl ${c} d)
        list(GET br ${c} e)
        # Rounded to the nearest: the blend's numerator plus half the denominator.
        math(EXPR v "(${a} * (${wl} - ${x}) * (${hl} - ${y}) + ${b} * ${x} * (${hl} - ${y}) + ${d} * (${wl} - ${x}) * ${y} + ${e} * ${x} * ${y} + ${wl} * ${hl} / 2) / (${wl} * ${hl})")
        string(APPEND row " ${v}")
      endforeach()
    endforeach()
    string(APPEND ppm "${row}\n")
  endforeach()
  file(MAKE_DIRECTORY "${folder}")
  file(CONFIGURE OUTPUT "${folder}/corners-design.ppm" CONTENT "${ppm}")
  add_custom_command(
    OUTPUT "${folder}/corners.jpg" "${folder}/corners.ppm"
    COMMAND ${TAMBOREL_CJPEG} -quality 100 -sample 1x1 -outfile "${folder}/corners.jpg" "${folder}/corners-design.ppm"
    COMMAND ${TAMBOREL_DJPEG} -dct float -outfile "${folder}/corners.ppm" "${folder}/corners.jpg"
    DEPENDS "${folder}/corners-design.ppm"
    COMMENT "Making the corner picture and decoding it with djpeg -dct float"
    VERBATIM)
endfunction()
