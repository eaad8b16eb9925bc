# cmake -DDIR=<folder> -DOUT=<file.cpp> -DHEADER=<include> -DFUNCTION=<name> -P EmbedFiles.cmake
# Writes OUT: FUNCTION() answers every file below DIR (path relative to DIR, bytes),
# in path order, as the struct EmbeddedFile that HEADER declares.
file(GLOB_RECURSE _files RELATIVE ${DIR} ${DIR}/*)
# Hidden files (an editor's, the system's) are no part of what is embedded.
list(FILTER _files EXCLUDE REGEX "(^|/)\\.")
list(SORT _files)
set(_arrays "")
set(_rows "")
set(_index 0)
foreach(_file IN LISTS _files)
  file(READ ${DIR}/${_file} _hex HEX)
  string(LENGTH "${_hex}" _digits)
  math(EXPR _size "${_digits} / 2")
  # A trailing zero keeps an empty file's array legal; the row's size leaves it out.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " _bytes "${_bytes}")
  string(APPEND _arrays "const unsigned char kFile${_index}[] = {\n    ${_bytes}0};\n")
  string(APPEND _rows "      {\"${_file}\", {reinterpret_cast<const char*>(kFile${_index}), ${_size}}},\n")
  math(EXPR _index "${_index} + 1")
endforeach()
set(_text "// Made by cmake/EmbedFiles.cmake from ${DIR}; edit the files there.
#include \"${HEADER}\"

namespace Arbo {
namespace {
${_arrays}}  // namespace

const std::vector<EmbeddedFile>& ${FUNCTION}() {
  static const std::vector<EmbeddedFile> files = {
${_rows}  };
  return files;
}

}  // namespace Arbo
")
file(WRITE ${OUT} "${_text}")
