#include "grid/header_grid.h"

#include <charconv>
#include <cmath>
#include <iterator>

#include "base/conversion_error.h"
#include "base/number_format.h"
#include "grid/grid_walk.h"

namespace varnolt {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The column (1-based) where `rest`, a part of `line`, begins.
std::size_t RestColumn(std::string_view line, std::string_view rest) {
    return static_cast<std::size_t>(rest.data() - line.data()) + 1;
}

std::string Quoted(std::string_view text) {
    constexpr std::size_t kShown = 24;
    std::string quoted = "\"" + std::string(text.substr(0, kShown));
    if (text.size() > kShown) {
        quoted += "...";
    }
    return quoted + "\"";
}

// Reads a latitude label "lat = -89.5" (any letter case, any blanks); gives the value and the rounding of
// its text (half a unit of its last decimal).
bool ReadLatitudeLabel(std::string_view text, double& value, double& rounding) {
    if (text.size() < 3) {
        return false;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        const char c = text[i];
        if ((c | 0x20) != "lat"[i]) {
            return false;
        }
    }
    text.remove_prefix(3);
    text = TrimBlanks(text);
    if (text.empty() || text.front() != '=') {
        return false;
    }
    text = TrimBlanks(text.substr(1));
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    const auto [ptr, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(value)) {
        return false;
    }
    // Half a unit of the last decimal written: the label may be rounded by that much.
    static constexpr double kHalfUnit[] = {0.5, 0.05, 0.005, 0.0005, 0.00005, 0.000005, 0.0000005};
    const std::size_t dot = text.find('.');
    const std::size_t decimals = dot == std::string_view::npos ? 0 : text.size() - dot - 1;
    rounding = (decimals < std::size(kHalfUnit) ? kHalfUnit[decimals] : 0.0) + 1e-9;
    return true;
}

}  // namespace

HeaderGrid::HeaderGrid(const GridDeclaration& declaration)
    : columns_(declaration.longitudes.count),
      bands_(declaration.latitudes.count),
      linesPerBand_((declaration.longitudes.count + kValuesPerLine - 1) / kValuesPerLine),
      west_(declaration.longitudes.Lowest()),
      south_(declaration.latitudes.Lowest()),
      longitudeStep_(declaration.longitudes.step),
      latitudeStep_(declaration.latitudes.step) {}

void HeaderGrid::CheckLineCount(std::size_t count) const {
    if (count < LineCount()) {
        throw ConversionError(FailureCause{
            Failure::LineMissing, count + 1, 0,
            "the input has " + std::to_string(count) + " lines, the declared " + std::to_string(columns_) +
                " x " + std::to_string(bands_) + " grid needs " + std::to_string(LineCount())});
    }
}

std::size_t HeaderGrid::CheckLine(std::string_view line, std::size_t index, int band, int lineInBand) const {
    const int values = ValuesOnLine(lineInBand);
    const std::size_t origin = FieldOrigin(line);
    const std::size_t needed = origin + 3 * static_cast<std::size_t>(values);
    if (line.size() < needed) {
        throw ConversionError(FailureCause{Failure::LineShort, index + 1, line.size() + 1,
                                           "it holds " + std::to_string(line.size()) + " characters where " +
                                               std::to_string(values) + " values need " +
                                               std::to_string(needed)});
    }
    const std::string_view rest = TrimBlanks(line.substr(needed));
    if (rest.empty()) {
        return origin;
    }
    const bool lastOfBand = lineInBand + 1 == linesPerBand_;
    double label = 0.0;
    double rounding = 0.0;
    if (!lastOfBand || !ReadLatitudeLabel(rest, label, rounding)) {
        throw ConversionError(FailureCause{
            Failure::TextAfterValues, index + 1, RestColumn(line, rest),
            "unexpected text " + Quoted(rest) + " after its " + std::to_string(values) + " values"});
    }
    const double latitude = Latitude(band);
    if (std::fabs(label - latitude) > rounding) {
        throw ConversionError(FailureCause{Failure::LatitudeLabelMismatch, index + 1, RestColumn(line, rest),
                                           "the latitude label " + Quoted(rest) +
                                               " does not match the latitude " +
                                               DegreesText(latitude, DegreeForm::Fixed3) + " of band " +
                                               std::to_string(band + 1) + " of the declared grid"});
    }
    return origin;
}

}  // namespace varnolt
