/*
 * Builds the tool's option texts from one option table in three forms: the --help text, the troff
 * section of the man page and the plain section of the Windows manual. Each form walks the groups
 * in a fixed order, skips entries its system does not offer, picks the wording for that system,
 * has Expanded fill in the placeholders and only then measures, marks or escapes lines. The help
 * follows the system and features of the build, while the two manuals name their system themselves
 * and so do not depend on where they are made. The product table is laid out from the product
 * descriptions and set into the help after the --product entry.
 */
#include "option_text.h"

#include <string_view>

#include "options.h"
#include "product/product.h"
#include "varnolt_version.h"

namespace varnolt::cli {

namespace {

// The system a text of the tool is for: the options and their words differ a little on Windows.
enum class TextSystem { Posix, Windows };

#ifdef _WIN32
// Steers the wording of --help alone; the manual builders pass their own system.
constexpr TextSystem kThisSystem = TextSystem::Windows;
#else
constexpr TextSystem kThisSystem = TextSystem::Posix;
#endif

// Each group's title in --help and in the manuals.
struct GroupTitles {
    std::string_view help;
    std::string_view manual;
};
// Looked up by the numeric value of OptionGroup, so each title pair must stand at its group's
// position, and a new group needs its row here as well as its place in kGroups.
constexpr GroupTitles kGroupTitles[] = {
    {"Output:", "Output"},
    {"Filters (row numbers stay without gaps):", "Filters"},
    {"Products and quantities:", "Products and quantities"},
    {"Grids:", "Grids"},
    {"Time series (files sorted by their dates; refused, naming the files, when two\n"
     "have one date, or they hold different products or mix daily and monthly):",
     "Time series"},
    {"Running:", "Running"},
};
// Sets the order of the sections in all three texts. An entry whose group is missing here would be
// printed in none of them.
constexpr OptionGroup kGroups[] = {OptionGroup::Output, OptionGroup::Filters, OptionGroup::Products,
                                   OptionGroup::Grids,  OptionGroup::Series,  OptionGroup::Running};

const GroupTitles& TitlesOf(OptionGroup group) {
    return kGroupTitles[static_cast<std::size_t>(group)];
}

#ifdef VARNOLT_HAS_CUBE
// Consulted by --help alone. The man page describes the NetCDF options even when the build that
// writes it lacks them, so its text stays the same from build to build.
constexpr bool kThisBuildHasCube = true;
#else
constexpr bool kThisBuildHasCube = false;
#endif

// Whether `entry` is an option of the tool on `system`: --cube needs NetCDF, which the Windows build
// lacks.
bool Offered(const OptionEntry& entry, TextSystem system) {
    return !entry.needsNetcdf || system == TextSystem::Posix;
}

// An empty Windows text means that the common one serves both systems, so an entry needs the
// second text only where the words differ.
std::string_view HelpOf(const OptionEntry& entry, TextSystem system) {
    return system == TextSystem::Windows && !entry.helpWindows.empty() ? entry.helpWindows : entry.help;
}

std::string_view ManualOf(const OptionEntry& entry, TextSystem system) {
    return system == TextSystem::Windows && !entry.manualWindows.empty() ? entry.manualWindows : entry.manual;
}

// Goes through the text once from left to right and never looks at what it has just put in, so
// replacing "-" by "\-" or a line feed by CR LF ends properly. `from` must not be empty: an empty
// one is found at every position without moving `start` on, and the loop would not end.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::string replaced;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(from, start)) != std::string::npos; start = at + from.size()) {
        replaced.append(text, start, at - start).append(to);
    }
    text = replaced.append(text, start);
}

// The text with its placeholders filled in: the product keys (bold in a manual), the decimal separators
// and the folder separator.
std::string Expanded(std::string_view text, TextSystem system, bool marked) {
    std::string products;
    for (std::size_t i = 0; i < kProducts.size(); ++i) {
        const std::string key(kProducts[i].key);
        // The first key is tested for before the last, so a single key gets no joining word: one
        // gives "a", two give "a or b", three give "a, b or c".
        products += (i == 0                      ? ""
                     : i + 1 == kProducts.size() ? " or "
                                                 : ", ") +
                    (marked ? "<b>" + key + "</b>" : key);
    }
    std::string expanded(text);
    // Has to happen before lines are measured or escaped: the keys change the length of a line,
    // their <b> marks still have to become font changes in the man page, and a backslash filled in
    // must be escaped there like any other.
    ReplaceAll(expanded, "{products}", products);
    ReplaceAll(expanded, "{separators}", DecimalSeparatorsText());
    ReplaceAll(expanded, "{/}", system == TextSystem::Windows ? "\\" : "/");
    return expanded;
}

// The lines of `text`, split at line feeds.
std::vector<std::string> Lines(const std::string& text) {
    // Gives at least one line, even for empty text. A feed at the end yields a last empty line
    // ("a\n" gives "a" and ""), which callers must expect.
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    lines.push_back(text.substr(start));
    return lines;
}

// The units that can be filled into lines: words, and a text in double quotes whole.
std::vector<std::string> FillUnits(const std::string& text) {
    // The text `use "a b" now` gives three units: use, "a b" and now. The quotes stay in the unit,
    // runs of blanks outside them count as one, and a quote that is never closed makes the rest of
    // the text a single unit.
    std::vector<std::string> units;
    bool quoted = false;
    std::string unit;
    for (const char c : text) {
        if (c == '"') {
            quoted = !quoted;
        }
        if ((c == ' ' || c == '\n') && !quoted) {
            if (!unit.empty()) {
                units.push_back(unit);
            }
            unit.clear();
            continue;
        }
        // Only a feed inside quotes gets this far; it becomes a blank, so that a quoted text
        // broken over two lines in the table is joined again.
        unit += c == '\n' ? ' ' : c;
    }
    if (!unit.empty()) {
        units.push_back(unit);
    }
    return units;
}

// The manual's markup taken out: the plain text of a manual line.
std::string Unmarked(std::string text) {
    for (const char* tag : {"<b>", "</b>", "<i>", "</i>"}) {
        ReplaceAll(text, tag, "");
    }
    return text;
}

// ---- --help

constexpr std::size_t kHelpTextColumn = 25;  // where an entry's text begins
constexpr std::size_t kHelpWidth = 80;       // no line of the help is longer

// One entry of --help: the switches, then the text from column 25 (on the switches' line when they leave
// room), its lines as the table gives them, a line that would pass the help's width filled anew.
std::string HelpEntry(const OptionEntry& entry) {
    // An entry whose text is empty comes out as nothing at all, its switches included, because the
    // switches are written together with the first line that has text.
    std::string head = "  " + std::string(entry.switches);
    std::string text;
    bool first = true;
    for (const std::string& given : Lines(Expanded(HelpOf(entry, kThisSystem), kThisSystem, false))) {
        // The text has 80 - 25 = 55 columns: a line of 55 characters is kept with its own spacing,
        // one of 56 is filled anew, which also reduces its runs of blanks to one. The indent is 0
        // because the loop below adds the column itself.
        const bool fits = kHelpTextColumn + given.size() <= kHelpWidth;
        const std::string filled = fits ? given + "\n" : FillText(given, 0, kHelpWidth - kHelpTextColumn);
        for (const std::string& line : Lines(filled)) {
            // Both branches above end their text with a feed, so Lines gives an empty last piece;
            // blank lines in the table's help are left out by the same test.
            if (line.empty()) {
                continue;
            }
            // At least two blanks must part the switches from the text: a head of 23 characters is
            // padded to column 25 and shares the line, one of 24 gets a line of its own with the
            // text starting below it.
            if (first && head.size() + 2 <= kHelpTextColumn) {
                head.append(kHelpTextColumn - head.size(), ' ');
                text += head + line + "\n";
            } else {
                if (first) {
                    text += head + "\n";
                }
                text += std::string(kHelpTextColumn, ' ') + line + "\n";
            }
            first = false;
        }
    }
    return text;
}

std::string HelpOptions() {
    std::string text;
    for (const OptionGroup group : kGroups) {
        text.append("\n").append(TitlesOf(group).help).append("\n");
        for (const OptionEntry& entry : OptionTable()) {
            // (--help leaves out what this build refuses.)
            if (entry.group != group || !Offered(entry, kThisSystem) ||
                (entry.needsNetcdf && !kThisBuildHasCube)) {
                continue;
            }
            text += HelpEntry(entry);
            // The blank after the name keeps a longer switch that merely begins with "--product"
            // from matching, so the table does not appear a second time.
            if (entry.switches.starts_with("--product ")) {
                // The products that --product names, and how they are known.
                text.append("\n").append(ProductHelpTable());
            }
        }
    }
    return text;
}

// ---- the manuals

// The switches of an entry in troff: names bold, values italic ("\fB\-o\fR, \fB\-\-output\fR \fIFILE\fR").
std::string TroffSwitches(std::string_view switches) {
    std::string text;
    while (!switches.empty()) {
        const std::size_t comma = switches.find(", ");
        const std::string_view part = switches.substr(0, comma);
        // Without a further comma the whole rest is the part, and `switches` becomes empty, which
        // ends the loop. For "-o, --output FILE" the first turn takes "-o", the second "--output
        // FILE", split at its first blank into name and value.
        switches = comma == std::string_view::npos ? std::string_view() : switches.substr(comma + 2);
        const std::size_t blank = part.find(' ');
        std::string name(part.substr(0, blank));
        // In troff a bare "-" is a hyphen; "\-" gives the minus sign that a reader can copy into a
        // shell.
        ReplaceAll(name, "-", "\\-");
        text += (text.empty() ? "" : ", ") + std::string("\\fB") + name + "\\fR";
        if (blank != std::string_view::npos) {
            text += " \\fI" + std::string(part.substr(blank + 1)) + "\\fR";
        }
    }
    return text;
}

// A line of a manual's text in troff: backslashes and minus signs escaped, the marks as font changes,
// the blanks of quoted text unbreakable.
std::string TroffLine(const std::string& line) {
    std::string text;
    bool quoted = false;
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
        }
        // Escaping character by character comes before the marks are replaced below: done the
        // other way round, the backslashes of "\fB" and "\fR" would themselves be escaped and
        // printed. The quote state starts afresh with each line, so a quoted text should open and
        // close on one line of the table.
        text += c == '\\'            ? std::string("\\e")
                : c == '-'           ? std::string("\\-")
                : c == ' ' && quoted ? std::string("\\~")
                                     : std::string(1, c);
    }
    ReplaceAll(text, "<b>", "\\fB");
    ReplaceAll(text, "<i>", "\\fI");
    ReplaceAll(text, "</b>", "\\fR");
    ReplaceAll(text, "</i>", "\\fR");
    // troff takes a line that starts with a full stop or an apostrophe as a request and would not
    // print it; the zero-width "\&" in front makes it ordinary text. The test comes after the
    // marks are replaced, so it sees the line's real first character.
    if (!text.empty() && (text.front() == '.' || text.front() == '\'')) {
        text.insert(0, "\\&");
    }
    return text;
}

// The width includes the indent, which leaves 78 - 6 = 72 characters for the text of a line.
constexpr std::size_t kManualWidth = 78;
constexpr std::size_t kManualSwitchIndent = 2;
constexpr std::size_t kManualTextIndent = 6;

}  // namespace

std::string FillText(const std::string& text, std::size_t indent, std::size_t width) {
    std::string filled;
    std::string line;
    for (const std::string& unit : FillUnits(text)) {
        // Indent, line, one blank and the new unit must stay within the width: with indent 6 and
        // width 78, a line of 60 takes a unit of 11 (6 + 60 + 1 + 11 = 78) but not one of 12. A
        // unit too long for any line is put on a line by itself and passes the width, since units
        // are never split.
        if (!line.empty() && indent + line.size() + 1 + unit.size() > width) {
            filled += std::string(indent, ' ') + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + unit;
    }
    if (!line.empty()) {
        filled += std::string(indent, ' ') + line + "\n";
    }
    return filled;
}

std::string ProductHelpTable() {
    // One width per cell of a ProductHelpRow, in the same order, and matching the heading below,
    // whose second column starts after 2 + 14 characters. A cell that fills its width gets no
    // blank after it and runs into the next, so longer product texts need wider columns here and
    // in the heading. The 0 leaves the last column without padding.
    static constexpr std::size_t kWidths[] = {14, 15, 19, 19, 5, 0};
    std::string text = "  Product       First line     File names         Code -> quantity   Fill Units\n";
    for (const ProductHelpRow& row : ProductHelpRows()) {
        for (std::size_t line = 0; line < 2; ++line) {
            std::string out = "  ";
            for (std::size_t column = 0; column < row.cells.size(); ++column) {
                const std::string& cell = row.cells[column][line];
                out += cell;
                if (kWidths[column] > cell.size()) {
                    out.append(kWidths[column] - cell.size(), ' ');
                }
            }
            // Takes off the padding and, for a row whose second line has no cells filled, the two
            // leading blanks as well, so that nothing is printed for it.
            while (!out.empty() && out.back() == ' ') {
                out.pop_back();
            }
            if (!out.empty()) {
                text += out + "\n";
            }
        }
    }
    return text;
}

std::string VersionText() {
    // The literals are joined by the compiler, so VARNOLT_VERSION must be defined as a quoted
    // string.
    return "varnolt-convert " VARNOLT_VERSION "\n";
}

std::vector<ProductHelpRow> ProductHelpRows() {
    // The help is plain ASCII: "J/m²" (UTF-8 C2 B2) shows as "J/m2".
    const auto ascii = [](std::string_view units) {
        std::string text;
        for (const char c : units.empty() ? std::string_view("none") : units) {
            if (c != '\xC2') {
                text += c == '\xB2' ? '2' : c;
            }
        }
        return text;
    };
    std::vector<ProductHelpRow> rows;
    for (const ProductDescription& product : kProducts) {
        ProductHelpRow row;
        // The names refer to the cells of `row` itself, so filling them fills the row. Their order
        // is that of the columns in ProductHelpTable, and index 0 or 1 is the printed line within
        // the row.
        auto& [name, words, names, rule, fill, units] = row.cells;
        name[0] = product.name;
        for (const NamingWord& word : product.firstLineWords) {
            // An empty text marks an unused place in the list and must not leave a stray comma.
            if (!word.text.empty()) {
                words[0] += (words[0].empty() ? "" : ", ") + std::string(word.text);
            }
        }
        for (const std::string_view extension : product.extensions) {
            if (!extension.empty()) {
                names[0] += (names[0].empty() ? "*." : " *.") + std::string(extension);
            }
        }
        if (!product.namePrefix.empty()) {
            names[1] = std::string(product.namePrefix) + "*";
        }
        if (words[0].empty()) {
            words[0] = "anything else";
        }
        // Looks at both lines: a product known by its prefix alone keeps an empty first line and
        // is not called "any other".
        if (names[0].empty() && names[1].empty()) {
            names[0] = "any other";
        }
        rule[0] = product.ruleText;
        if (!product.ruleExample.empty()) {
            rule[1] = "(" + std::string(product.ruleExample) + ")";
        }
        fill[0] = std::to_string(product.fillCode);
        units[0] = ascii(product.quantity.units);
        // A first variant word means that the product can hold a second quantity, whose units go
        // on the row's second line after ", or".
        if (!product.variantWords[0].text.empty()) {
            units[0] += ", or";
            units[1] = ascii(product.variant.units);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// The section starts with its heading because option_manuals replaces the old one from the heading
// on. Its --check compares the whole file with the result, so any change of wording or layout here
// calls for a new run of --write.
std::string ManPageOptions() {
    std::string text = ".SH OPTIONS\n";
    for (const OptionGroup group : kGroups) {
        text += ".SS " + std::string(TitlesOf(group).manual) + "\n";
        for (const OptionEntry& entry : OptionTable()) {
            if (entry.group != group || !Offered(entry, TextSystem::Posix)) {
                continue;
            }
            // After .TP, troff takes the next line as the tag and what follows as its indented
            // text, so the switches must stay on one line.
            text += ".TP\n" + TroffSwitches(entry.switches) + "\n";
            for (const std::string& line :
                 Lines(Expanded(ManualOf(entry, TextSystem::Posix), TextSystem::Posix, true))) {
                // A blank line in the table starts a new paragraph; .IP does that while keeping
                // the entry's indent.
                text += line.empty() ? ".IP\n" : TroffLine(line) + "\n";
            }
        }
    }
    return text;
}

// As in the man page, the heading is part of the section. No line of the section may consist of
// capitals and blanks alone, because option_manuals takes such a line for the next heading and
// would end the section there at its next run.
std::string WindowsManualOptions() {
    std::string text = "OPTIONS\n";
    for (const OptionGroup group : kGroups) {
        text += "\n" + std::string(TitlesOf(group).manual) + "\n";
        for (const OptionEntry& entry : OptionTable()) {
            if (entry.group != group || !Offered(entry, TextSystem::Windows)) {
                continue;
            }
            text.append("\n").append(kManualSwitchIndent, ' ').append(entry.switches).append("\n");
            const std::string manual =
                Unmarked(Expanded(ManualOf(entry, TextSystem::Windows), TextSystem::Windows, false));
            std::size_t start = 0;
            // Splits at blank lines and fills each paragraph separately, so single feeds in the
            // table do not show. For "a\n\nb" the first turn ends at 1 and moves `start` to 3, the
            // second ends at 4 and moves it to 6, past the size, which stops the loop.
            for (bool firstParagraph = true; start <= manual.size(); firstParagraph = false) {
                std::size_t end = manual.find("\n\n", start);
                end = end == std::string::npos ? manual.size() : end;
                text.append(firstParagraph ? "" : "\n")
                    .append(FillText(manual.substr(start, end - start), kManualTextIndent, kManualWidth));
                start = end + 2;
            }
        }
    }
    return text;
}

std::string HelpText() {
    // Put together at the first call and kept, so later calls copy the finished text. The raw
    // strings after the last plus sign are joined into one literal by the compiler, with the
    // preprocessor choosing the pieces, so a new piece must stand before the semicolon and needs
    // no operator.
    static const std::string text = [] {
        std::string help = std::string(R"(Usage: varnolt-convert [options] INPUT...

Converts gridded text files of the TOMS family (the products listed below)
into tab-separated point tables "ID<TAB>Lon<TAB>Lat<TAB>Value" with CR LF
line ends. A file of the 288 x 180 TOMS grid gives the table that the
desktop program writes, byte for byte. Other grids of the same layout are read
by the grid that their lines 2 and 3 declare:

  288 x 180   TOMS, 1.25 x 1 degrees                  12 lines per band
  360 x 180   OMI daily, 1 x 1 degree                 15 lines per band
  1440 x 720  OMI high resolution, 0.25 degrees       58 lines per band
  288 x 130   Nimbus-7 erythemal, 64.5 S to 64.5 N    12 lines per band
  288 x 120   tropospheric grids                      12 lines per band

Each table is written under a temporary name beside its final name and renamed
when complete: a failed or interrupted run leaves no partial table, and an
existing file is untouched unless the new table replaces it whole.
)") + HelpOptions() +
                           R"(
Exit status:
  0    everything asked for was written (with --info: every file reads by its
       grid).
  1    a file failed: it cannot be read or converted, or (in a time series) it
       gives no date; with several inputs, any file failed or was refused (the
       others were still converted). Each failure is listed with its input and
       its cause.
  2    usage error or refusal, before anything is written: the options; with a
       single INPUT an output that is the input itself or exists without
       --force; standard output open on an input (a table, --site or --info
       written there); in a time series files that make no series, a site
       outside a grid, a box that holds no cell, or a refused output.
)"
#ifdef _WIN32
                           R"(  130  interrupted by Ctrl+C or Ctrl+Break (129 when the console window is
       closed): no further file is started, running ones are abandoned without
       a partial output, and the summary is printed.

The Windows shells leave wildcards to the program: varnolt-convert expands "*"
and "?" in the last part of an INPUT itself; quoted, they stay as they are.

Examples:
  varnolt-convert --west -10 --east 10 --south -5 --north 5 -o box.txt d1.epr
  varnolt-convert -j 2 --ignore-999 -d tables data\*.epr
  varnolt-convert --drop-value 0 -o - L3_ozone_omi_20050101.txt | more
  varnolt-convert --decode --drop-fill -o ozone.txt C:\TOMS\ga930815.ept
  varnolt-convert --info ga930815.epe
  varnolt-convert -d "C:\Ozone tables" D:\TOMS\2005\ga05*.ept
  varnolt-convert --site 52.1,5.18,De_Bilt --site-interp bilinear data\ga05*.ept
)"
#else
                           R"(  130  interrupted by Ctrl+C (129 a hang-up, 143 a termination): no further
       file is started, running ones are abandoned without a partial output,
       and the summary is printed.

Examples:
  varnolt-convert --west -10 --east 10 --south -5 --north 5 -o box.txt d1.epr
  varnolt-convert -j 2 --ignore-999 -d tables/ data/*.epr
  varnolt-convert --drop-value 0 -o - L3_ozone_omi_20050101.txt | head
  varnolt-convert --decode --drop-fill -o ozone.txt ga930815.ept
  varnolt-convert --info ga930815.epe
)"
#ifdef VARNOLT_HAS_CUBE
                           R"(  varnolt-convert --cube ozone2005.nc data/ga05*.ept
)"
#endif
                           R"(  varnolt-convert --site 52.1,5.18,De_Bilt --site-interp bilinear data/ga05*.ept
)"
#endif
            ;
#ifdef _WIN32
        // A text file on Windows ends its lines with CR LF, as the tables do.
        ReplaceAll(help, "\n", "\r\n");
#endif
        return help;
    }();
    return text;
}

}  // namespace varnolt::cli
