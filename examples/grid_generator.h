#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace varnolt::examples {

// The shape of a generated grid file in the TOMS text layout: three header lines, then one band of lines
// per latitude from south to north, each band `valuesPerLine` three-character fields per line (one blank
// first), its last line holding the remaining values followed by a latitude label.
struct GridShape {
    int longitudes = 288;          // cells per band
    int latitudes = 180;           // bands
    double westCentre = -179.375;  // centre of the first cell of a band
    double longitudeStep = 1.25;
    double southCentre = -89.5;  // centre of the first band
    double latitudeStep = 1.0;
    int valuesPerLine = 25;
    std::string lineEnd = "\r\n";
    bool finalLineEnd = true;  // whether the last line carries a terminator
    bool labels = true;        // "   lat =  -89.5" after the last values of each band
    std::string dateLine = " Day: 1 Jan  1, 1997 EP/TOMS    REFLECTIVITY   GEN:97.009 Asc LECT: 11:03 AM ";
    std::string longitudeLine;  // empty: formed from the shape
    std::string latitudeLine;   // empty: formed from the shape
    std::string product = "REFLECTIVITY";
};

// A shape of `longitudes` x `latitudes` cells, the first centred at `westCentre`, `southCentre`; the rest of
// the shape as GridShape has it.
GridShape ShapeOf(int longitudes, double westCentre, double longitudeStep, int latitudes, double southCentre,
                  double latitudeStep);

// A global ozone grid of 8 x 6 cells of 45 x 30 degrees (centres -157.5 ... 157.5, -75 ... 75) for day `day`
// of January 2005, or the month as a whole for day 0.
GridShape SmallOzoneShape(int day);

// The field text (at most three characters, right-aligned in the field) of the cell at column `i`
// (0 = west) of band `j` (0 = south).
using CellField = std::function<std::string(int i, int j)>;

// A smooth reflectivity-like field in percent with 999 over part of the south polar cap, as reflectivity
// files mark missing data.
std::string ReflectivityField(int i, int j, const GridShape& shape);

// The declaration lines as grid files write them, e.g.
// " Longitudes:  288 bins centered on 179.375 W to 179.375 E  (1.25 degree steps)  ".
std::string LongitudeDeclaration(const GridShape& shape);
std::string LatitudeDeclaration(const GridShape& shape);

// The latitude label of a band's last line, e.g. "   lat =  -89.5".
std::string LatitudeLabel(double latitude);

// The whole file. With no `field`, the reflectivity-like field is used.
std::string MakeGridText(const GridShape& shape = {}, const CellField& field = {});

// The lines of a text whose lines each end in CR LF, and such a text made of lines: to change a generated
// file line by line.
std::vector<std::string> SplitLines(const std::string& text);
std::string JoinLines(const std::vector<std::string>& lines);

// A regular file changed in ways that keep every value where the reading rules read it, so that every
// front end reads it to the regular file's table in every grid mode: other line ends, blanks after the
// lines (any number of them, a tab, or every line padded to 80 columns as card images, with or without
// labels), no labels, blank lines or NUL bytes after the last band.
struct UndamagedGrid {
    const char* name;
    std::string (*change)(std::string regular);  // done to the text MakeGridText writes (CR LF, labels)
};

// crlf (the file unchanged), lf, cr, mixed_line_ends, no_labels, two_trailing_blanks, trailing_tab,
// closing_lines_of_60, closing_lines_of_80, closing_lines_blanks_and_tab, unlabelled_closing_lines_of_60,
// unlabelled_closing_lines_of_76, cards_of_80, cards_of_80_lf, cards_of_80_without_labels,
// blank_lines_after, nul_padding.
const std::vector<UndamagedGrid>& UndamagedGrids();

// Its name, as test listings show it.
void PrintTo(const UndamagedGrid& grid, std::ostream* os);

// A regular file of the 288 x 180 grid damaged as downloads and archives damage files, so that it gives
// the grid no more, or its lines hold what the reading rules would misread: a line left blank or missing,
// a band too long or written twice, a cut end, a declaration that cannot be, values lost before a label, a
// value a character long or short, a byte that is no part of a value, a label of another band, a band
// after the last.
struct DamagedGrid {
    const char* name;
    std::size_t line;  // the first line at fault (1-based), which a refusal names
    std::size_t
        tomsLine;  // the same by the TOMS rules, which do not read lines 2 and 3; 0: they read it whole
    std::string (*damage)(std::string regular);  // the damage, done to the text of a regular file
    const char* names = nullptr;  // a part of the refusal by the default reading, when it is checked
};

// blank_line_inside, empty_lines, extra_header_lines, cr_cr_lf, long_band, cut_last_line,
// sixty_character_line, short_full_line, latitudes_past_a_pole, closing_line_lost_four_values,
// closing_line_lost_its_last_value, band_written_twice, band_after_the_north_pole,
// full_line_one_character_long, full_line_one_character_short, tab_for_the_leading_blank,
// form_feed_in_a_field, escape_in_a_field, byte_ff_in_a_field, letter_in_a_field, label_of_another_band,
// cards_with_a_closing_line_lost_four_values, full_line_blank_after_13_values,
// sixty_characters_then_blanks (trailing blanks hide no damage), declared_from_the_north.
const std::vector<DamagedGrid>& DamagedGrids();

// Its name, as test listings show a damaged grid (GoogleTest's printer finds this).
void PrintTo(const DamagedGrid& grid, std::ostream* os);

// Writes `text` to a new file at `path` for the generator programs: false, after telling why on standard
// error, when it cannot.
bool WriteGeneratedFile(const std::string& path, const std::string& text);

}  // namespace varnolt::examples
