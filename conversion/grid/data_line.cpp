/*
 * Finds the reason why a data line cannot be accepted, or accepts it when all it adds to its
 * values is the right latitude label. DataLineFault checks the fields from the left, so the first
 * bad one decides the message, and it looks at the text behind them once they all hold values.
 * ReadLatitudeLabel gives both a label's value and its rounding, which sets how far the label may
 * lie from the band's centre. Line and band indexes come in 0-based and are reported 1-based, as
 * are columns.
 */
#include "grid/data_line.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

#include "base/number_format.h"

namespace varnolt {

namespace {

// The result is a view into the same characters, not a copy, so callers can subtract line.data()
// from its data() to get a column.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsLineBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsLineBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string Degrees(double value) {
    char text[kMaxFixed3Length];
    return std::string(text, FormatFixed3(value, '.', text));
}

// "columns 5-7".
std::string Columns(std::size_t first, std::size_t count) {
    return "columns " + std::to_string(first) + "-" + std::to_string(first + count - 1);
}

}  // namespace

std::string QuotedLineText(std::string_view text) {
    constexpr std::size_t kShown = 24;
    std::string quoted = "\"";
    for (const char c : text.substr(0, kShown)) {
        const auto byte = static_cast<unsigned char>(c);
        // Quotes and backslashes are escaped too, so a quote inside the text cannot be taken for
        // its end; a tab is shown as \x09.
        if (byte < 0x20 || byte >= 0x7f || c == '\\' || c == '"') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    if (text.size() > kShown) {
        quoted += "...";
    }
    return quoted + "\"";
}

// On failure `value` may already be overwritten, while `rounding` is set on success only.
bool ReadLatitudeLabel(std::string_view text, double& value, double& rounding) {
    if (text.size() < 3) {
        return false;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        const char c = text[i];
        // Setting bit 0x20 turns an ASCII capital into its small letter: 'L' (0x4c) becomes 'l'
        // (0x6c).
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
    // std::from_chars does not accept a leading '+', so it is dropped here.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    const auto [ptr, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // The number must take up all the text, so "89.5N" fails; from_chars also reads "inf" and
    // "nan", which the last test refuses.
    if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(value)) {
        return false;
    }
    // Half a unit of the last decimal written: the label may be rounded by that much.
    static constexpr double kHalfUnit[] = {0.5, 0.05, 0.005, 0.0005, 0.00005, 0.000005, 0.0000005};
    const std::size_t dot = text.find('.');
    const std::size_t decimals = dot == std::string_view::npos ? 0 : text.size() - dot - 1;
    // "-89.5" has one decimal and gets 0.05; with more than six decimals just the 1e-9 is left,
    // which absorbs binary rounding.
    rounding = (decimals < std::size(kHalfUnit) ? kHalfUnit[decimals] : 0.0) + 1e-9;
    return true;
}

std::optional<FailureCause> DataLineFault(std::string_view line, const DataLinePlace& place,
                                          std::string_view of) {
    const std::size_t number = place.index + 1;
    const std::string values = std::to_string(place.values);
    const std::string band = "band " + std::to_string(place.band + 1);
    if (line.empty() || line[0] != ' ') {
        return FailureCause{Failure::LineMisread, number, 1,
                            "begins with " + QuotedLineText(line.substr(0, 1)) +
                                " where a data line begins with a blank before its " + values + " values"};
    }
    for (int k = 0; k < place.values; ++k) {
        // Value k = 2 starts at index 7, which messages call columns 8-10.
        const std::size_t start = 1 + 3 * static_cast<std::size_t>(k);
        if (IsValueField(line.data() + start)) {
            continue;
        }
        double label = 0.0;
        double rounding = 0.0;
        // A label found where a value should stand means that the closing line is short of values;
        // k is then the number of values read before it. This is tested first, since the general
        // message would only quote the label's first characters.
        if (place.closing && ReadLatitudeLabel(TrimBlanks(line.substr(start)), label, rounding)) {
            return FailureCause{Failure::LineMisread, number, start + 1,
                                "ends " + band + " with " + std::to_string(k) +
                                    (k == 1 ? " value" : " values") +
                                    " before its label; a closing line holds " + values};
        }
        std::string detail = "holds " + QuotedLineText(line.substr(start, 3)) + " in " +
                             Columns(start + 1, 3) + ", where value " + std::to_string(k + 1) + " of its " +
                             values +
                             " stands; a value is 3 characters: blanks, an optional '-' and digits, or ***";
        const std::size_t needed = 1 + 3 * static_cast<std::size_t>(place.values);
        if (const std::size_t length = TrimBlanks(line).size() + 1; !place.closing && length != needed) {
            detail += " (the line holds " + std::to_string(length) + " characters, where a blank and " +
                      values + " values take " + std::to_string(needed) + ")";
        }
        return FailureCause{Failure::LineMisread, number, start + 1, std::move(detail)};
    }
    const std::string_view whole = line.substr(1 + 3 * static_cast<std::size_t>(place.values));
    const std::string_view rest = TrimBlanks(whole);
    if (rest.empty()) {
        return std::nullopt;
    }
    const std::size_t column = static_cast<std::size_t>(rest.data() - line.data()) + 1;
    double label = 0.0;
    double rounding = 0.0;
    // Even a well-formed label counts as unexpected text on a line that does not close its band.
    if (!place.closing || !ReadLatitudeLabel(rest, label, rounding)) {
        return FailureCause{Failure::TextAfterValues, number, column,
                            "unexpected text " + QuotedLineText(rest) + " after its " + values + " values"};
    }
    // A label of -89.5 on a band centred at -88.5 is 1 degree off, far more than its 0.05.
    if (std::fabs(label - place.latitude) > rounding) {
        return FailureCause{Failure::LatitudeLabelMismatch, number, column,
                            "the latitude label " + QuotedLineText(rest) + " does not match the latitude " +
                                Degrees(place.latitude) + " of " + band + std::string(of)};
    }
    return std::nullopt;
}

// Expects a line that is not blank: the column comes from where its trimmed text begins.
FailureCause TextAfterLastBand(std::string_view line, std::size_t index, std::size_t lastIndex, int bands) {
    const std::string_view text = TrimBlanks(line);
    return FailureCause{Failure::LineMisread, index + 1,
                        static_cast<std::size_t>(text.data() - line.data()) + 1,
                        "holds " + QuotedLineText(text) + " after the last band, which line " +
                            std::to_string(lastIndex + 1) + " ends; only blank lines may follow the " +
                            std::to_string(bands) + " bands of the grid"};
}

}  // namespace varnolt
