#pragma once

#include <array>
#include <string>
#include <vector>

namespace varnolt::cli {

// The text of --help (this system's: CR LF line ends on Windows, as its tables have) and of --version.
std::string HelpText();
std::string VersionText();

// The OPTIONS section of the man page (cli/varnolt-convert.1, the POSIX tool with --cube): troff from
// ".SH OPTIONS" to the end of its last entry, made from the option table.
std::string ManPageOptions();

// The OPTIONS section of the tool's Windows manual (packaging/windows/varnolt-convert.txt): plain text
// from the line "OPTIONS" on, lines of at most 78 columns, made from the option table's Windows texts.
std::string WindowsManualOptions();

// One row of the products table that --help and the man page show, made from the product table: product,
// first-line words, file names, code to quantity, fill, units. A cell has one or two lines.
struct ProductHelpRow {
    std::array<std::array<std::string, 2>, 6> cells;
};
std::vector<ProductHelpRow> ProductHelpRows();
// The rows as --help shows them: fixed columns, each cell's second line below its first, every line
// indented by two blanks.
std::string ProductHelpTable();

// `text` as plain text of at most `width` columns, every line after `indent` blanks: words are filled
// greedily, a sentence ends with one blank, and text in double quotes stays on one line.
std::string FillText(const std::string& text, std::size_t indent, std::size_t width);

}  // namespace varnolt::cli
