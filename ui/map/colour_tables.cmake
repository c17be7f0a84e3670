# Compiles the colour tables of data/colours/ (the gdaldem color-relief form: "VALUE R G B [A]" per line,
# "nv R G B [A]" for no data, "#" comments) into C++ for the windows' maps, so that the tables installed for
# gdaldem and the colours the maps draw are one source. A line of another form stops the build.
#   cmake -DOUTPUT=colour_tables.cpp -DTABLES="a.txt;b.txt" -P colour_tables.cmake
set(number "-?[0-9]+(\\.[0-9]+)?")
set(byte "[0-9]+")
set(blanks "[ \t]+")
set(entries "")
set(arrays "")
set(index 0)
foreach(table IN LISTS TABLES)
  get_filename_component(name "${table}" NAME)
  file(STRINGS "${table}" lines ENCODING UTF-8)
  set(stops "")
  set(no_data "0, 0, 0, 0")
  set(count 0)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    if(NOT line MATCHES "^(nv|${number})${blanks}(${byte})${blanks}(${byte})${blanks}(${byte})(${blanks}(${byte}))?$")
      message(FATAL_ERROR "${table}: a line that is not VALUE R G B [A]: '${line}'")
    endif()
    set(value "${CMAKE_MATCH_1}")
    set(alpha 255)
    if(NOT "${CMAKE_MATCH_7}" STREQUAL "")
      set(alpha "${CMAKE_MATCH_7}")
    endif()
    foreach(channel "${CMAKE_MATCH_3}" "${CMAKE_MATCH_4}" "${CMAKE_MATCH_5}" "${alpha}")
      if(channel GREATER 255)
        message(FATAL_ERROR "${table}: a colour past 255: '${line}'")
      endif()
    endforeach()
    set(colour "${CMAKE_MATCH_3}, ${CMAKE_MATCH_4}, ${CMAKE_MATCH_5}, ${alpha}")
    if(value STREQUAL "nv")
      set(no_data "${colour}")
    else()
      string(APPEND stops "    {${value}, {${colour}}},\n")
      math(EXPR count "${count} + 1")
    endif()
  endforeach()
  if(count LESS 2)
    message(FATAL_ERROR "${table}: a colour table needs two values at least")
  endif()
  string(APPEND arrays "constexpr ColourStop kStops${index}[] = {\n${stops}};\n")
  string(APPEND entries "    {\"${name}\", {${no_data}}, kStops${index}},\n")
  math(EXPR index "${index} + 1")
endforeach()

file(WRITE "${OUTPUT}.new" "// Made by ui/map/colour_tables.cmake from data/colours/ at build time: do not edit.
#include \"colour_scale.h\"

namespace varnolt::map {

namespace {

${arrays}
constexpr ColourTable kTables[] = {
${entries}};

}  // namespace

std::span<const ColourTable> ColourTables() {
    return kTables;
}

}  // namespace varnolt::map
")
# Written only when it changes, so that an unchanged table compiles nothing again.
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
