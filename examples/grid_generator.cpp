#include "grid_generator.h"

#include <cmath>
#include <cstdio>
#include <ostream>
#include <utility>

namespace varnolt::examples {

namespace {

std::string Degrees(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, std::fabs(value));
    return text;
}

int DecimalsOf(double step) {
    // 1.25 and 0.25 need 3 decimals for their centres (179.375, 179.875), whole and half steps 1 or 3.
    const double eighths = step * 8.0;
    if (eighths == std::floor(eighths) && static_cast<long>(eighths) % 4 != 0) {
        return 3;
    }
    return 1;
}

std::string PadField(const std::string& text) {
    if (text.size() >= 3) {
        return text.substr(0, 3);
    }
    return std::string(3 - text.size(), ' ') + text;
}

}  // namespace

std::string ReflectivityField(int i, int j, const GridShape& shape) {
    const double lon = shape.westCentre + i * shape.longitudeStep;
    const double lat = shape.southCentre + j * shape.latitudeStep;
    // Polar night: no data south of 80 S over the eastern hemisphere.
    if (lat < -80.0 && lon > 0.0) {
        return "999";
    }
    const double pi = 3.14159265358979323846;
    const double value = 32.0 + 22.0 * std::cos(lat * pi / 90.0) * std::sin(lon * pi / 120.0) +
                         18.0 * std::fabs(std::sin(lat * pi / 60.0)) +
                         6.0 * std::cos((lon + lat) * pi / 30.0);
    const long percent = std::lround(std::fmin(std::fmax(value, 0.0), 100.0));
    return std::to_string(percent);
}

std::string LongitudeDeclaration(const GridShape& shape) {
    const int decimals = DecimalsOf(shape.longitudeStep);
    const double east = shape.westCentre + (shape.longitudes - 1) * shape.longitudeStep;
    char text[160];
    std::snprintf(text, sizeof text,
                  " Longitudes:  %d bins centered on %s %c to %s %c  (%.2f degree steps)  ", shape.longitudes,
                  Degrees(shape.westCentre, decimals).c_str(), shape.westCentre < 0 ? 'W' : 'E',
                  Degrees(east, decimals).c_str(), east < 0 ? 'W' : 'E', shape.longitudeStep);
    return text;
}

std::string LatitudeDeclaration(const GridShape& shape) {
    const int decimals = DecimalsOf(shape.latitudeStep);
    const double north = shape.southCentre + (shape.latitudes - 1) * shape.latitudeStep;
    char text[160];
    std::snprintf(
        text, sizeof text, " Latitudes :  %d bins centered on  %s   %c to  %s   %c  (%.2f degree steps)  ",
        shape.latitudes, Degrees(shape.southCentre, decimals).c_str(), shape.southCentre < 0 ? 'S' : 'N',
        Degrees(north, decimals).c_str(), north < 0 ? 'S' : 'N', shape.latitudeStep);
    return text;
}

std::string LatitudeLabel(double latitude) {
    char text[32];
    std::snprintf(text, sizeof text, "   lat = %6.1f", latitude);
    return text;
}

GridShape ShapeOf(int longitudes, double westCentre, double longitudeStep, int latitudes, double southCentre,
                  double latitudeStep) {
    GridShape shape;
    shape.longitudes = longitudes;
    shape.westCentre = westCentre;
    shape.longitudeStep = longitudeStep;
    shape.latitudes = latitudes;
    shape.southCentre = southCentre;
    shape.latitudeStep = latitudeStep;
    return shape;
}

GridShape SmallOzoneShape(int day) {
    GridShape shape = ShapeOf(8, -157.5, 45.0, 6, -75.0, 30.0);
    char line[96];
    if (day == 0) {
        std::snprintf(line, sizeof line, " Month: January 2005 EP/TOMS    OZONE ");
    } else {
        std::snprintf(line, sizeof line, " Day: %d Jan %2d, 2005 EP/TOMS    OZONE    GEN:05.100 ", day, day);
    }
    shape.dateLine = line;
    return shape;
}

std::string MakeGridText(const GridShape& shape, const CellField& field) {
    std::string out;
    out.reserve(static_cast<std::size_t>(shape.latitudes) * (shape.longitudes * 3 + 200) + 400);
    for (const std::string& header :
         {shape.dateLine, shape.longitudeLine.empty() ? LongitudeDeclaration(shape) : shape.longitudeLine,
          shape.latitudeLine.empty() ? LatitudeDeclaration(shape) : shape.latitudeLine}) {
        out += header;
        out += shape.lineEnd;
    }
    for (int j = 0; j < shape.latitudes; ++j) {
        std::string line = " ";
        for (int i = 0; i < shape.longitudes; ++i) {
            line += PadField(field ? field(i, j) : ReflectivityField(i, j, shape));
            const bool lastOfBand = i + 1 == shape.longitudes;
            if (lastOfBand || (i + 1) % shape.valuesPerLine == 0) {
                if (lastOfBand && shape.labels) {
                    line += LatitudeLabel(shape.southCentre + j * shape.latitudeStep);
                }
                out += line;
                const bool lastLine = lastOfBand && j + 1 == shape.latitudes;
                if (!lastLine || shape.finalLineEnd) {
                    out += shape.lineEnd;
                }
                line.assign(1, ' ');
            }
        }
    }
    return out;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end - at));
        if (end == std::string::npos) {
            break;
        }
        at = end + 2;
    }
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

namespace {

std::string InsertLines(const std::string& text, std::size_t before, const std::vector<std::string>& added) {
    std::vector<std::string> lines = SplitLines(text);
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(before), added.begin(), added.end());
    return JoinLines(lines);
}

std::string ReplaceLine(const std::string& text, std::size_t index, const std::string& line) {
    std::vector<std::string> lines = SplitLines(text);
    lines[index] = line;
    return JoinLines(lines);
}

// Replaces `count` characters at `at` of line `index` (0-based) with `with`.
std::string ChangeLine(const std::string& text, std::size_t index, std::size_t at, std::size_t count,
                       const std::string& with) {
    std::vector<std::string> lines = SplitLines(text);
    lines[index].replace(at, count, with);
    return JoinLines(lines);
}

// The lines of band `band` (0-based) of a regular 288 x 180 file: 12 from index 3 + 12 band.
constexpr std::size_t kLinesPerBand = 12;
std::vector<std::string> BandLines(const std::vector<std::string>& lines, std::size_t band) {
    const auto first = lines.begin() + static_cast<std::ptrdiff_t>(3 + kLinesPerBand * band);
    return {first, first + static_cast<std::ptrdiff_t>(kLinesPerBand)};
}

// The lines of a text whose lines each end in CR LF, each changed by `change`, joined by `ends` in turn.
template <typename Change>
std::string Relined(const std::string& text, Change&& change,
                    const std::vector<std::string>& ends = {"\r\n"}) {
    std::string out;
    std::size_t k = 0;
    for (std::string& line : SplitLines(text)) {
        out += change(std::move(line)) + ends[k++ % ends.size()];
    }
    return out;
}

// Where the latitude label of a band's closing line begins; npos on any other line.
std::size_t LabelStart(const std::string& line) {
    return line.find("   lat =");
}

std::string PaddedTo(std::string line, std::size_t width) {
    if (line.size() < width) {
        line.append(width - line.size(), ' ');
    }
    return line;
}

// The closing lines, labelled (`labels`) or not, padded with blanks to `width` characters, then `after`.
std::string PaddedClosingLines(const std::string& text, bool labels, std::size_t width,
                               const std::string& after = "") {
    return Relined(text, [&](std::string line) {
        const std::size_t label = LabelStart(line);
        if (label == std::string::npos) {
            return line;
        }
        if (!labels) {
            line.resize(label);
        }
        return PaddedTo(std::move(line), width) + after;
    });
}

// Every line padded to 80 columns, as card images hold them.
std::string Cards(const std::string& text, bool labels, const std::string& end) {
    return Relined(text,
                   [&](std::string line) {
                       if (const std::size_t label = LabelStart(line);
                           !labels && label != std::string::npos) {
                           line.resize(label);
                       }
                       return PaddedTo(std::move(line), 80);
                   },
                   {end});
}

}  // namespace

const std::vector<UndamagedGrid>& UndamagedGrids() {
    static const std::vector<UndamagedGrid> grids = {
        {"crlf", [](std::string text) { return text; }},
        {"lf", [](std::string text) { return Relined(text, [](std::string line) { return line; }, {"\n"}); }},
        {"cr", [](std::string text) { return Relined(text, [](std::string line) { return line; }, {"\r"}); }},
        {"mixed_line_ends",
         [](std::string text) {
             return Relined(text, [](std::string line) { return line; }, {"\r\n", "\n", "\r"});
         }},
        {"no_labels", [](std::string text) { return PaddedClosingLines(text, false, 0); }},
        {"two_trailing_blanks",
         [](std::string text) { return Relined(text, [](std::string line) { return line + "  "; }); }},
        {"trailing_tab",
         [](std::string text) { return Relined(text, [](std::string line) { return line + "\t"; }); }},
        // A labelled closing line of 55 characters with 5 trailing blanks: 60, a length that alone gives
        // no cell.
        {"closing_lines_of_60", [](std::string text) { return PaddedClosingLines(text, true, 60); }},
        // With 25: 80, a length that alone gives a full line.
        {"closing_lines_of_80", [](std::string text) { return PaddedClosingLines(text, true, 80); }},
        {"closing_lines_blanks_and_tab",
         [](std::string text) { return PaddedClosingLines(text, true, 60, "\t"); }},
        {"unlabelled_closing_lines_of_60",
         [](std::string text) { return PaddedClosingLines(text, false, 60); }},
        {"unlabelled_closing_lines_of_76",
         [](std::string text) { return PaddedClosingLines(text, false, 76); }},
        {"cards_of_80", [](std::string text) { return Cards(text, true, "\r\n"); }},
        {"cards_of_80_lf", [](std::string text) { return Cards(text, true, "\n"); }},
        {"cards_of_80_without_labels", [](std::string text) { return Cards(text, false, "\r\n"); }},
        {"blank_lines_after", [](std::string text) { return text + " \r\n\r\n\t\r\n"; }},
        {"nul_padding", [](std::string text) { return text + std::string(100, '\0'); }},
        // Saved by an editor that marks UTF-8.
        {"byte_order_mark", [](std::string text) { return "\xEF\xBB\xBF" + text; }},
    };
    return grids;
}

void PrintTo(const UndamagedGrid& grid, std::ostream* os) {
    *os << grid.name;
}

const std::vector<DamagedGrid>& DamagedGrids() {
    static const std::vector<DamagedGrid> grids = {
        // One blank line inserted inside band 9.
        {"blank_line_inside", 104, 104, [](std::string text) { return InsertLines(text, 103, {""}); }},
        {"empty_lines", 4, 4,
         [](std::string) {
             std::string text;
             for (int i = 0; i < 2163; ++i) {
                 text += "\r\n";
             }
             return text;
         }},
        {"extra_header_lines", 4, 4,
         [](std::string text) { return InsertLines(text, 3, std::vector<std::string>(1000, " header")); }},
        // A file converted to DOS line ends twice: an empty line after every line, so that line 3 declares
        // the longitudes.
        {"cr_cr_lf", 3, 4,
         [](std::string text) {
             std::string doubled;
             for (const std::string& line : SplitLines(text)) {
                 doubled += line + "\r\r\n";
             }
             return doubled;
         }},
        // A twelfth full line in band 1, where its closing line belongs: a band of 300 cells and more.
        {"long_band", 15, 15, [](std::string text) { return InsertLines(text, 14, {SplitLines(text)[3]}); }},
        // A download cut inside the closing line of band 180: 5 of its 13 fields whole.
        {"cut_last_line", 2163, 2163,
         [](std::string text) {
             const std::vector<std::string> lines = SplitLines(text);
             text.resize(text.size() - 2 - lines.back().size() + 17);
             return text;
         }},
        {"sixty_character_line", 41, 41,
         [](std::string text) { return ReplaceLine(text, 40, std::string(60, '1')); }},
        // A full line of band 1 that ends after 20 of its 25 fields.
        {"short_full_line", 8, 8,
         [](std::string text) { return ReplaceLine(text, 7, " " + std::string(60, '2')); }},
        // Two bands from 89.9 S to 89.9 N: cells 179.8 degrees high, reaching past both poles.
        {"latitudes_past_a_pole", 3, 0,
         [](std::string text) {
             return ReplaceLine(text, 2,
                                " Latitudes :  2 bins centered on  89.9 S to  89.9 N  (179.80 degree steps)");
         }},
        // Band 1's closing line without its first 4 values, its label kept: cells 276 to 288 would be read
        // from the label.
        {"closing_line_lost_four_values", 15, 15,
         [](std::string text) { return ChangeLine(text, 14, 1, 12, ""); },
         "line 15 ends band 1 with 9 values before its label; a closing line holds 13"},
        {"closing_line_lost_its_last_value", 27, 27,
         [](std::string text) { return ChangeLine(text, 26, 37, 3, ""); },
         "line 27 ends band 2 with 12 values before its label"},
        // Band 5 (lines 52 to 63) written again after itself: the copy's label names band 5 where band 6
        // belongs, and the northernmost band is pushed past the grid.
        {"band_written_twice", 75, 75,
         [](std::string text) {
             std::vector<std::string> lines = SplitLines(text);
             const std::vector<std::string> band = BandLines(lines, 4);
             lines.insert(lines.begin() + 63, band.begin(), band.end());
             return JoinLines(lines);
         },
         "line 75: the latitude label \"lat =  -85.5\" does not match the latitude -84.5"},
        // A 181st band labelled lat = 90.5 after the last.
        {"band_after_the_north_pole", 2164, 2164,
         [](std::string text) {
             std::vector<std::string> band = BandLines(SplitLines(text), 179);
             band.back() = band.back().substr(0, 40) + LatitudeLabel(90.5);
             return text + JoinLines(band);
         },
         "after the last band, which line 2163 ends"},
        // "1000" where a full line of band 1 holds a value: the values after it shift by a character.
        {"full_line_one_character_long", 8, 8,
         [](std::string text) { return ChangeLine(text, 7, 4, 6, "1000 65"); },
         "line 8 holds \"0 6\" in columns 8-10, where value 3 of its 25 stands"},
        // "65" where " 65" belongs, with a blank at the end that keeps the line's length.
        {"full_line_one_character_short", 9, 9,
         [](std::string text) {
             std::vector<std::string> lines = SplitLines(text);
             lines[8].replace(4, 6, "65 28");
             lines[8] += " ";
             return JoinLines(lines);
         },
         "line 9 holds \"65 \" in columns 5-7"},
        {"tab_for_the_leading_blank", 10, 10,
         [](std::string text) { return ChangeLine(text, 9, 0, 1, "\t"); },
         "line 10 begins with \"\\x09\" where a data line begins with a blank"},
        {"form_feed_in_a_field", 11, 11, [](std::string text) { return ChangeLine(text, 10, 1, 3, "\f12"); },
         "line 11 holds \"\\x0c12\" in columns 2-4"},
        {"escape_in_a_field", 12, 12,
         [](std::string text) {
             return ChangeLine(text, 11, 4, 3,
                               "1\x1b"
                               "5");
         },
         "line 12 holds \"1\\x1b5\" in columns 5-7"},
        {"byte_ff_in_a_field", 13, 13,
         [](std::string text) {
             return ChangeLine(text, 12, 7, 3,
                               "\xff"
                               "12");
         },
         "line 13 holds \"\\xff12\" in columns 8-10"},
        {"letter_in_a_field", 16, 16, [](std::string text) { return ChangeLine(text, 15, 1, 3, " O3"); },
         "line 16 holds \" O3\" in columns 2-4"},
        // The band centred at 39.5 S (band 51, closing on line 615) labelled as the band north of it.
        {"label_of_another_band", 615, 615,
         [](std::string text) { return ChangeLine(text, 614, 40, std::string::npos, LatitudeLabel(-38.5)); },
         "line 615: the latitude label \"lat =  -38.5\" does not match the latitude -39.5"},
        // Trailing blanks hide no damage. Every line padded to 80 columns, the closing line of band 1
        // without its first 4 values:
        {"cards_with_a_closing_line_lost_four_values", 15, 15,
         [](std::string text) { return Cards(ChangeLine(text, 14, 1, 12, ""), true, "\r\n"); },
         "line 15 ends band 1 with 9 values before its label; a closing line holds 13"},
        // A full line of band 1 whose last 12 values are blanks: a closing line in the middle of the band.
        {"full_line_blank_after_13_values", 8, 8,
         [](std::string text) { return ChangeLine(text, 7, 40, 36, std::string(36, ' ')); },
         "line 8 holds 40 characters and 36 trailing blanks, a closing line, which would end band 1"},
        {"sixty_characters_then_blanks", 41, 41,
         [](std::string text) { return ReplaceLine(text, 40, std::string(60, '1') + std::string(20, ' ')); },
         "line 41 holds 60 characters and 20 trailing blanks, a length that gives no cell"},
        // Declared from the north, its bands in that order: read by the TOMS rules, band 1's label names
        // 89.5 N.
        {"declared_from_the_north", 3, 15,
         [](std::string text) {
             const std::vector<std::string> lines = SplitLines(text);
             std::vector<std::string> reversed(lines.begin(), lines.begin() + 3);
             reversed[2] = " Latitudes :  180 bins centered on  89.5   N to  89.5   S  (1.00 degree steps)  ";
             for (std::size_t band = 180; band-- > 0;) {
                 const std::vector<std::string> bandLines = BandLines(lines, band);
                 reversed.insert(reversed.end(), bandLines.begin(), bandLines.end());
             }
             return JoinLines(reversed);
         },
         "line 3 declares the bands from the north (89.5 N to 89.5 S)"},
    };
    return grids;
}

void PrintTo(const DamagedGrid& grid, std::ostream* os) {
    *os << grid.name;
}

bool WriteGeneratedFile(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::perror(path.c_str());
        return false;
    }
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !ok) {
        std::perror(path.c_str());
        return false;
    }
    return true;
}

}  // namespace varnolt::examples
