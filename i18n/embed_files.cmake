# Writes OUT: a C++ source with every ROOT/<language>/tarnwick.ftl as a byte
# array and the sorted table of their relative paths (see src/i18n_files.h).
file(GLOB files RELATIVE ${ROOT} ${ROOT}/*/tarnwick.ftl)
list(SORT files)
set(arrays "")
set(table "")
set(index 0)
foreach(path IN LISTS files)
  file(READ ${ROOT}/${path} hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" bytes "${hex}")
  # One string literal per 32 bytes keeps the lines short.
  string(REGEX REPLACE "((\\\\x..)(\\\\x..)(\\\\x..)(\\\\x..)(\\\\x..)(\\\\x..)(\\\\x..)(\\\\x..))" "\\1\n" bytes "${bytes}")
  string(REGEX REPLACE "\n$" "" bytes "${bytes}")
  string(REGEX REPLACE "\n" "\"\n    \"" bytes "${bytes}")
  string(APPEND arrays "constexpr char file_${index}[] =\n    \"${bytes}\";\n")
  string(APPEND table "    {\"${path}\", {file_${index}, ${size}}},\n")
  math(EXPR index "${index} + 1")
endforeach()
if(files)
  set(table_body "constexpr EmbeddedFile table[] = {\n${table}};")
  set(table_return "table")
else()
  set(table_body "")
  set(table_return "{}")
endif()
set(content "// Generated from i18n/*/tarnwick.ftl by i18n/embed_files.cmake: do not edit.
#include \"src/i18n_files.h\"

namespace tarnwick {
namespace {
${arrays}
${table_body}
}  // namespace

std::span<const EmbeddedFile> embedded_localization_table() { return ${table_return}; }

}  // namespace tarnwick
")
file(WRITE ${OUT} "${content}")
