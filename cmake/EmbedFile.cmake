# Writes a C++ source holding a file's bytes, so the program carries its
# assets and reads no files.
# Usage: cmake -DINPUT=<file> -DOUTPUT=<source> -DSYMBOL=<name> -P EmbedFile.cmake
# Defines: const std::uint8_t <name>Data[]; const std::size_t <name>Size.
cmake_minimum_required(VERSION 3.25)
file(SIZE "${INPUT}" size)
if(size EQUAL 0)
  message(FATAL_ERROR "${INPUT} is empty")
endif()
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)"
       "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT} (${size} bytes). Do not edit.\n"
  "#include <cstddef>\n#include <cstdint>\n\n"
  "extern const std::uint8_t ${SYMBOL}Data[];\nextern const std::size_t ${SYMBOL}Size;\n\n"
  "const std::uint8_t ${SYMBOL}Data[] = {\n${bytes}};\n"
  "const std::size_t ${SYMBOL}Size = sizeof ${SYMBOL}Data;\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
