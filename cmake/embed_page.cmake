# Writes the files of the page's folder, and the terminal's script when there
# is one, into a C++ source as byte arrays, looked up by name through
# korvalis::web::pageFile (src/web/PageFiles.h); the script as
# "xterm/xterm.js".
#
#   cmake -DPAGE_DIR=DIR [-DXTERM_SCRIPT=FILE] -DOUTPUT=PageFiles.cpp -P cmake/embed_page.cmake
file(GLOB names RELATIVE ${PAGE_DIR} ${PAGE_DIR}/*)
list(SORT names)
set(arrays "")
set(table "")
set(index 0)
macro(embed name path)
  file(READ ${path} hex HEX)
  file(SIZE ${path} size)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # An empty file still needs one element; its length says 0.
  string(APPEND arrays "const unsigned char file${index}[] = {${bytes}0x00};\n")
  string(APPEND table "    {\"${name}\", {reinterpret_cast<const char*>(file${index}), ${size}}},\n")
  math(EXPR index "${index} + 1")
endmacro()
foreach(name ${names})
  if(NOT IS_DIRECTORY ${PAGE_DIR}/${name} AND name MATCHES "^[A-Za-z0-9_-][A-Za-z0-9_.-]*$")
    embed(${name} ${PAGE_DIR}/${name})
  endif()
endforeach()
if(XTERM_SCRIPT)
  embed(xterm/xterm.js ${XTERM_SCRIPT})
endif()
set(text "// Made by cmake/embed_page.cmake from ${PAGE_DIR}; not to be edited.
#include \"web/PageFiles.h\"

namespace korvalis::web {
namespace {
${arrays}
const PageFile files[] = {
${table}};
}  // namespace

const PageFile* pageFile(std::string_view name) {
    for (const PageFile& f : files)
        if (f.name == name) return &f;
    return nullptr;
}

}  // namespace korvalis::web
")
# Written only when it changed, so a build after an unrelated change does not
# compile it again.
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE ${OUTPUT} "${text}")
