# The program variants the tests drive, and the pictures the tests compare
# the screen with: included from tests/CMakeLists.txt.
#
# One line per variant: <name> <picture> [<source>] [WEB]. Each is built as
# tamborel_<name> (tamborel_add_program, app/CMakeLists.txt) wherever the
# window tests drive programs (the Linux build, the Windows build), and in
# the web build too when marked WEB; the window tests know it as
# TAMBOREL_<NAME> (tamborel_variant_definitions). <picture> is the file it
# embeds, one of the test pictures below, or BACKGROUND for the program's
# own; <source> is a file of this folder built into it.
set(TAMBOREL_PROGRAM_VARIANTS
  "grayscale   grayscale.jpg"
  "progressive progressive.jpg"
  "fullchroma  full-chroma.jpg"
  "truncated   truncated.jpg"
  "notjpeg     not-a-picture.txt WEB"
  "undecodable undecodable.jpg"
  "corners     corners.jpg"
  # The normal picture, and no timer to be had for the first start.
  "failtimer   BACKGROUND FailTimerStart.cpp WEB"
  # The normal picture, and F2 asks for two error boxes at once.
  "twoboxes    BACKGROUND TwoBoxes.cpp")

# tamborel_test_picture(<folder> <file>): <folder>/<file>, made at build time
# from our photograph with libjpeg-turbo's own tools (deterministic: the same
# bytes on every build). jpegtran rewrites the file losslessly: the grayscale
# one keeps the luminance as it was, the progressive one decodes to exactly
# our pixels. A .ppm is djpeg's decoding, with the floating-point inverse DCT
# the program uses, of the picture of the same name (background.ppm: of the
# picture the build embeds).
function(tamborel_test_picture folder file)
  set(photo "${PROJECT_SOURCE_DIR}/app/background.jpg")
  set(out "${folder}/${file}")
  file(MAKE_DIRECTORY "${folder}")
  if(file STREQUAL "not-a-picture.txt")
    # Written only when its text changes, so the variant is not rebuilt on
    # every configure.
    file(CONFIGURE OUTPUT "${out}" CONTENT "This is a text file, not a photograph.\n")
    return()
  endif()
  string(REGEX REPLACE "^corners[.].*" "corners" stem "${file}")
  set(target tamborel_picture_${stem})
  if(TARGET ${target})
    return() # made already
  endif()
  find_program(TAMBOREL_JPEGTRAN jpegtran)
  find_program(TAMBOREL_DJPEG djpeg)
  find_program(TAMBOREL_CJPEG cjpeg)
  if(NOT TAMBOREL_JPEGTRAN OR NOT TAMBOREL_DJPEG OR NOT TAMBOREL_CJPEG)
    message(FATAL_ERROR "The tests make and decode their pictures with jpegtran, djpeg and cjpeg "
                        "(Debian: libjpeg-turbo-progs, which script/setup installs)")
  endif()
  if(file STREQUAL "grayscale.jpg")
    set(commands COMMAND ${TAMBOREL_JPEGTRAN} -grayscale -outfile "${out}" "${photo}")
    set(what "a grayscale JPEG")
  elseif(file STREQUAL "progressive.jpg")
    set(commands COMMAND ${TAMBOREL_JPEGTRAN} -progressive -outfile "${out}" "${photo}")
    set(what "a progressive JPEG")
  elseif(file STREQUAL "full-chroma.jpg")
    # 4:4:4: every colour sample kept, where the photograph halves them both ways.
    set(commands COMMAND ${TAMBOREL_DJPEG} -outfile "${folder}/photo.ppm" "${photo}"
                 COMMAND ${TAMBOREL_CJPEG} -sample 1x1 -quality 90 -outfile "${out}" "${folder}/photo.ppm")
    set(what "a 4:4:4 JPEG")
  elseif(file STREQUAL "truncated.jpg")
    find_program(TAMBOREL_TRUNCATE truncate REQUIRED)
    file(SIZE "${photo}" photo_size)
    math(EXPR half_size "${photo_size} / 2")
    set(commands COMMAND ${CMAKE_COMMAND} -E copy "${photo}" "${out}"
                 COMMAND ${TAMBOREL_TRUNCATE} -s ${half_size} "${out}")
    set(what "a JPEG cut short (${half_size} of ${photo_size} bytes)")
  elseif(file STREQUAL "undecodable.jpg")
    # A quantisation table no component may use: the header reads, decoding
    # fails ("Quantization table 0x03 was not defined").
    set(commands COMMAND ${CMAKE_COMMAND} -DINPUT=${photo} -DOUTPUT=${out}
                         -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/UndefinedQuantTable.cmake)
    set(photo "${photo}" ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/UndefinedQuantTable.cmake)
    set(what "a JPEG whose data cannot be decoded")
  elseif(file STREQUAL "corners.jpg" OR file STREQUAL "corners.ppm")
    tamborel_corner_picture("${folder}")
    add_custom_target(${target} DEPENDS "${folder}/corners.jpg" "${folder}/corners.ppm")
    return()
  elseif(file STREQUAL "background.ppm")
    set(photo "${TAMBOREL_BACKGROUND}")
    set(commands COMMAND ${TAMBOREL_DJPEG} -dct float -outfile "${out}" "${photo}")
    set(what "${photo} decoded with djpeg -dct float:")
  else()
    message(FATAL_ERROR "No test picture called ${file}")
  endif()
  list(GET photo 0 from)
  add_custom_command(OUTPUT "${out}" ${commands} DEPENDS ${photo}
                     COMMENT "Making ${what} from ${from}" VERBATIM)
  add_custom_target(${target} DEPENDS "${out}")
endfunction()

# tamborel_reference_pictures(<folder>): the pictures the tests compare the
# decoder and the screen with, in <folder> (target tamborel_reference_pictures).
function(tamborel_reference_pictures folder)
  tamborel_test_picture("${folder}" background.ppm)
  tamborel_test_picture("${folder}" corners.ppm)
  add_custom_target(tamborel_reference_pictures ALL)
  add_dependencies(tamborel_reference_pictures tamborel_picture_background.ppm tamborel_picture_corners)
endfunction()

# tamborel_add_program_variants(<pictures folder> [WEB]): every variant (with
# WEB, those marked WEB), with the pictures they embed made in <folder>.
function(tamborel_add_program_variants folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "WEB" "" "")
  foreach(line IN LISTS TAMBOREL_PROGRAM_VARIANTS)
    separate_arguments(fields UNIX_COMMAND "${line}")
    list(POP_FRONT fields name picture)
    list(FIND fields WEB web)
    list(REMOVE_ITEM fields WEB)
    if(arg_WEB AND web LESS 0)
      continue()
    endif()
    if(picture STREQUAL "BACKGROUND")
      set(picture "${TAMBOREL_BACKGROUND}")
    else()
      tamborel_test_picture("${folder}" "${picture}")
      set(picture "${folder}/${picture}")
    endif()
    list(TRANSFORM fields PREPEND "${PROJECT_SOURCE_DIR}/tests/variants/")
    tamborel_add_program(tamborel_${name} "${picture}" ${fields})
  endforeach()
endfunction()

# tamborel_variant_definitions(<variable> <folder> <suffix> <pictures>): the
# compile definitions that tell the window tests where each variant is,
# TAMBOREL_<NAME>="<folder>/tamborel_<name><suffix>", where the test pictures
# are, TAMBOREL_PICTURE_DIR="<pictures>", and our photograph, TAMBOREL_PHOTO;
# <variable>_TARGETS names the variants' targets.
function(tamborel_variant_definitions variable folder suffix pictures)
  set(definitions "TAMBOREL_PICTURE_DIR=\"${pictures}\"" "TAMBOREL_PHOTO=\"${PROJECT_SOURCE_DIR}/app/background.jpg\"")
  set(targets)
  foreach(line IN LISTS TAMBOREL_PROGRAM_VARIANTS)
    separate_arguments(fields UNIX_COMMAND "${line}")
    list(GET fields 0 name)
    string(TOUPPER "${name}" upper)
    list(APPEND definitions "TAMBOREL_${upper}=\"${folder}/tamborel_${name}${suffix}\"")
    list(APPEND targets tamborel_${name})
  endforeach()
  set(${variable} "${definitions}" PARENT_SCOPE)
  set(${variable}_TARGETS "${targets}" PARENT_SCOPE)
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
