# Writes a linked page's Content-Security-Policy into its <meta> (the
# shell's @POLICY@), in place: what the page may load and run, and nothing
# more. The page's inline scripts and style sheets are allowed by their
# SHA-256 hashes, taken here from the page as linked, so the policy changes
# only when they do (the same page, byte for byte, on every build).
# Usage: cmake -DPAGE=<page.html> [-DONE_FILE=ON] -P WebPolicy.cmake
#
# A served page (its .js, .wasm and fonts/ beside it) may load its own
# files only; a page in one file loads nothing at all, its font coming from
# a data: URL inside it. Both compile WebAssembly ('wasm-unsafe-eval'; no
# other eval) and take their window icon from a data: URL.
cmake_minimum_required(VERSION 3.25)

file(READ "${PAGE}" page)

# The standard base64 of the bytes that `hex` spells (64 hex digits, SHA-256).
function(hex_to_base64 hex out)
  set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  string(LENGTH "${hex}" length)
  set(text "")
  set(at 0)
  while(at LESS length)
    string(SUBSTRING "${hex}" ${at} 6 group) # three bytes, or what is left
    string(LENGTH "${group}" digits)
    math(EXPR bits "${digits} * 4")
    math(EXPR value "(0x${group}) << (24 - ${bits})")
    math(EXPR chars "(${bits} + 5) / 6")
    foreach(shift 18 12 6 0)
      if(chars GREATER 0)
        math(EXPR index "(${value} >> ${shift}) & 63")
        string(SUBSTRING "${alphabet}" ${index} 1 char)
        string(APPEND text "${char}")
        math(EXPR chars "${chars} - 1")
      else()
        string(APPEND text "=")
      endif()
    endforeach()
    math(EXPR at "${at} + 6")
  endwhile()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The hashes of the inline <script> and <style> elements, in page order, and
# whether there is a script from a file. A browser hashes an element's text
# as the page holds it (it holds no carriage returns).
set(script_hashes "")
set(style_hashes "")
set(script_files OFF)
string(FIND "${page}" "\r" return)
if(NOT return EQUAL -1)
  message(FATAL_ERROR "${PAGE} has a carriage return: browsers would hash its scripts without them")
endif()
set(rest "${page}")
while(TRUE)
  string(FIND "${rest}" "<script" script_at)
  string(FIND "${rest}" "<style" style_at)
  if(script_at EQUAL -1 AND style_at EQUAL -1)
    break()
  endif()
  if(style_at EQUAL -1 OR (NOT script_at EQUAL -1 AND script_at LESS style_at))
    set(tag script)
    set(at ${script_at})
  else()
    set(tag style)
    set(at ${style_at})
  endif()
  string(SUBSTRING "${rest}" ${at} -1 rest)
  string(FIND "${rest}" ">" open_end)
  string(FIND "${rest}" "</${tag}>" close_at)
  if(open_end EQUAL -1 OR close_at EQUAL -1)
    message(FATAL_ERROR "${PAGE}: a <${tag}> that does not end")
  endif()
  string(SUBSTRING "${rest}" 0 ${open_end} open_tag)
  math(EXPR text_at "${open_end} + 1")
  math(EXPR text_length "${close_at} - ${text_at}")
  string(SUBSTRING "${rest}" ${text_at} ${text_length} text)
  string(LENGTH "</${tag}>" close_length)
  math(EXPR after "${close_at} + ${close_length}")
  string(SUBSTRING "${rest}" ${after} -1 rest)
  if(tag STREQUAL "script" AND open_tag MATCHES "[ \t\n]src=")
    set(script_files ON)
  else()
    string(SHA256 hex "${text}")
    hex_to_base64(${hex} hash)
    string(APPEND ${tag}_hashes " 'sha256-${hash}'")
  endif()
endwhile()

if(ONE_FILE)
  if(script_files)
    message(FATAL_ERROR "${PAGE} is to be one file, but loads a script from a file")
  endif()
  set(scripts "${script_hashes}")
  set(fonts "data:")
  set(connect "")
else()
  set(scripts " 'self'${script_hashes}")
  set(fonts "'self'")
  set(connect "connect-src 'self'; ") # the .wasm, fetched
endif()
if(style_hashes STREQUAL "")
  set(style_hashes " 'none'")
endif()
set(policy "default-src 'none'; script-src${scripts} 'wasm-unsafe-eval'; ${connect}style-src${style_hashes}; font-src ${fonts}; img-src data:; base-uri 'none'; form-action 'none'")

string(FIND "${page}" "@POLICY@" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${PAGE} has no @POLICY@")
endif()
string(REPLACE "@POLICY@" "${policy}" page "${page}")
file(WRITE "${PAGE}" "${page}")
