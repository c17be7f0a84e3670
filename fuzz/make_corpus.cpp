// Writes the small seeds of fuzz/corpus/ (the sample grid is copied there as it is) and, when a second
// folder is given, those of fuzz/corpus-declared/:
//   make_fuzz_corpus DIR [DECLARED_DIR]
// Each seed of DIR is conversion_fuzz's control bytes followed by a grid text; see conversion_fuzz.cpp.
// The seeds of DECLARED_DIR are plain grid files, most of them declaring small grids on lines 2 and 3, for
// the targets that read files by their declaration (header_grid_fuzz, gdal_driver_fuzz).
#include <cstdio>
#include <string>

#include "grid_generator.h"

namespace {

using varnolt::examples::GridShape;
using varnolt::examples::MakeGridText;
using varnolt::examples::ShapeOf;

// Control bytes: mode, chosen line (low, high), west, east, south, north (0..255 over the whole range).
std::string Controls(unsigned char mode, int line, unsigned char west = 0, unsigned char east = 255,
                     unsigned char south = 0, unsigned char north = 255) {
    const int chosen = line - 3;
    return std::string{static_cast<char>(mode),        static_cast<char>(chosen & 0xff),
                       static_cast<char>(chosen >> 8), static_cast<char>(west),
                       static_cast<char>(east),        static_cast<char>(south),
                       static_cast<char>(north)};
}

// Pads a grid text with empty lines up to `lines` lines in all.
std::string PadTo(std::string text, int lines, const std::string& lineEnd) {
    int count = 0;
    for (char c : text) {
        count += c == '\n' ? 1 : 0;
    }
    for (; count < lines; ++count) {
        text += lineEnd;
    }
    return text;
}

bool Save(const std::string& dir, const char* name, const std::string& bytes) {
    const std::string path = dir + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::perror(path.c_str());
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

// Lines of every kind and break: 61, 60, 59 and 75 characters, no leading blank, fields holding ".", "999"
// and tabs, LF CR and CR CR LF, a lone CR.
std::string OddLines() {
    std::string text = "header\rsecond\n\rthird\r\n";
    text += " " + std::string(60, '7') + "\r\n";     // full, 61 characters
    text += std::string(60, ' ') + "\n";             // inert
    text += " 999999 99  9999.5 .5.\t\t\t 12  0\n";  // closing
    text += std::string(75, '1') + "\r\r\n";         // full, read from the first character
    text += " 999\n\r";                              // closing, then an empty closing line
    return text;
}

// Small declared grids of every product, line end and label style, one broken declaration, and a file
// without one that the TOMS rules read.
bool SaveDeclared(const std::string& dir) {
    const auto field = [](int i, int j) { return std::to_string((i * 7 + j * 13) % 1000); };
    bool ok = true;

    GridShape omi = ShapeOf(30, -179.5, 1.0, 3, -1.0, 1.0);
    omi.dateLine = " Day: 227 Aug 15, 1993 EP/TOMS    TOTAL OZONE    GEN:93.230 Asc LECT: 11:03 AM";
    ok &= Save(dir, "ozone-30x3", MakeGridText(omi, field));

    GridShape aerosol = ShapeOf(26, 10.125, 0.25, 2, 45.125, 0.25);
    aerosol.dateLine = " Day: 227 Aug 15, 1993 EP/TOMS    AEROSOL INDEX";
    aerosol.lineEnd = "\n";
    aerosol.finalLineEnd = false;
    ok &= Save(dir, "aerosol-26x2-lf", MakeGridText(aerosol, [](int i, int j) {
                   return i == 0 ? std::string("***") : std::to_string((i - 13) * (j + 1));
               }));

    GridShape erythemal = ShapeOf(25, -30.0, 1.25, 4, -64.5, 1.0);
    erythemal.dateLine = " Month: January 1982    NIMBUS-7/TOMS  ERYTHEMAL UV EXPOSURE";
    erythemal.labels = false;
    ok &= Save(dir, "erythemal-25x4-unlabelled",
               MakeGridText(erythemal, [](int i, int j) { return std::to_string(100 * (j + 1) + i); }));

    GridShape reflectivity = ShapeOf(51, -179.375, 1.25, 2, 88.5, 1.0);
    ok &= Save(dir, "reflectivity-51x2", MakeGridText(reflectivity, [](int i, int) {
                   return i % 10 == 0 ? std::string("999") : std::to_string(i);
               }));

    GridShape broken = ShapeOf(30, -179.5, 1.0, 3, -1.0, 1.0);
    broken.longitudeLine = " Longitudes:  30 bins centered on 179.5 W to 150 W  (1.00 degree steps)";
    ok &= Save(dir, "broken-declaration", MakeGridText(broken, field));

    GridShape bare;
    bare.latitudes = 3;
    bare.longitudeLine = " ";
    bare.latitudeLine = " ";
    ok &= Save(dir, "undeclared-3-bands", PadTo(MakeGridText(bare, field), 2163, "\r\n"));
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: make_fuzz_corpus DIR [DECLARED_DIR]\n");
        return 2;
    }
    const std::string dir = argv[1];

    GridShape five;
    five.latitudes = 5;
    const std::string fiveBands = PadTo(MakeGridText(five), 2163, "\r\n");

    GridShape ten;
    ten.latitudes = 10;
    ten.lineEnd = "\n";
    ten.finalLineEnd = false;

    bool ok = true;
    // Both filters, a box around the south-western corner of the grid.
    ok &= Save(dir, "five-bands-filtered", Controls(0x03, 3, 0, 40, 0, 10) + fiveBands);
    // The 999 filter switched on from inside a notification, comma separator.
    ok &= Save(dir, "five-bands-flip-999", Controls(0x04 | (2 << 3), 20) + fiveBands);
    // The separator switched during the run.
    ok &= Save(dir, "five-bands-flip-separator", Controls(3 << 3, 40) + fiveBands);
    // A sink that fails at its first write, and a notification that throws.
    ok &= Save(dir, "five-bands-sink-fails", Controls(0x80, 4) + fiveBands);
    ok &= Save(dir, "five-bands-notification-throws", Controls(0xC0, 30) + fiveBands);
    // Too few lines: the run fails after the rows of the lines that exist.
    ok &= Save(dir, "ten-bands-short", Controls(0x00, 3) + MakeGridText(ten));
    ok &= Save(dir, "odd-lines", Controls(0x02, 3) + PadTo(OddLines(), 2163, "\r"));
    ok &= Save(dir, "empty-lines-2162", Controls(0x00, 3) + std::string(2162, '\n'));
    ok &= Save(dir, "empty-lines-2163-nul", Controls(0x00, 3) + std::string(2163, '\n') + '\0' + "after");
    if (argc == 3) {
        ok &= SaveDeclared(argv[2]);
    }
    return ok ? 0 : 1;
}
