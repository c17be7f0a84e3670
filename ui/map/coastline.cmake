# Compiles data/coastline/ne_110m_coastline.txt (made by tools/make_coastline.py: one coastline per line,
# its first point and then the change to each next, in hundredths of a degree) into C++, so that the
# windows carry their coastlines in the program file. A line of another form stops the build.
#   cmake -DOUTPUT=coastline_data.cpp -DINPUT=ne_110m_coastline.txt -P coastline.cmake
file(STRINGS "${INPUT}" lines)
set(numbers "")
set(count 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^#" OR line STREQUAL "")
    continue()
  endif()
  if(NOT line MATCHES "^-?[0-9]+( -?[0-9]+)*$")
    message(FATAL_ERROR "${INPUT}: a line that is not numbers: '${line}'")
  endif()
  string(REGEX MATCHALL "-?[0-9]+" values "${line}")
  list(LENGTH values length)
  math(EXPR points "${length} / 2")
  math(EXPR odd "${length} % 2")
  if(odd OR points LESS 2)
    message(FATAL_ERROR "${INPUT}: a coastline needs two points at least, each two numbers: '${line}'")
  endif()
  list(JOIN values ", " values)
  string(APPEND numbers "    ${points}, ${values},\n")
  math(EXPR count "${count} + 1")
endforeach()
file(WRITE "${OUTPUT}.new" "// Made by ui/map/coastline.cmake from data/coastline/ at build time: do not edit.
#include <cstdint>
#include <span>

namespace varnolt::map {

namespace {

// ${count} coastlines, each its number of points, then its first point and the change to each next, in
// hundredths of a degree.
constexpr std::int16_t kNumbers[] = {
${numbers}};

}  // namespace

std::span<const std::int16_t> CoastlineNumbers() {
    return kNumbers;
}

}  // namespace varnolt::map
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
