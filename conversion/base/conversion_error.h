#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace varnolt {

// What went wrong, for the failures whose wording differs between front ends or that point into the file.
enum class Failure {
    Other,                  // the message says it all
    DeclarationUnreadable,  // lines 2 and 3 begin a grid declaration that cannot be read
    DeclarationMissing,     // the grid must be read by its declaration, and lines 2 and 3 declare none
    DeclarationImpossible,  // lines 2 and 3 declare a grid that cannot be (wrong order, off the globe)
    UnknownProduct,   // the product asked for is none of the table's (detail: what was asked, quoted, and the
                      // keys known)
    LineMissing,      // the file ends before the line its grid needs
    LineShort,        // a line holds fewer characters than its values need
    TextAfterValues,  // a line goes on after its values with text that is no latitude label
    LatitudeLabelMismatch,  // a band's latitude label differs from the band's latitude
    NoDate,                 // a file of a series gives no date (detail: what is wrong, when something is)
    NotTomsGrid,            // a line read by the TOMS rules would not give the whole TOMS grid (detail: what
                            // the line holds and what it would do)
    FileCut,                // the file ends inside a line, leaving cells of the grid without their fields
                            // (detail: which cells)
    LineMisread,            // a data line holds what its fields' positions would misread: no leading blank,
                            // a field that is no value, values missing before a label, or text after the
                            // last band (detail: what the line holds and what it should)
    UnnamedInSeries,        // a series mixes a file of no named product with files of one (detail: what
                            // each holds; product: the key of the named one, which would read them all)
    TooFewLines,            // the file has fewer lines than a grid needs (line: the first missing one)
    SeriesMismatch,         // the files of a series cannot go together: grids of two shapes, monthly and
                            // daily files, or one date twice (detail: which files and what each is)
    BoxApart,               // the cells inside a box lie in two parts of a grid that does not go round the
                            // globe (detail: the grid)
};

// The file that a failure to open, read, write, close or put a file in place concerns.
enum class FileRole { None, Input, Output };

struct FailureCause {
    Failure what = Failure::Other;
    std::size_t line = 0;    // the file's line, 1-based; 0 when the failure is not on one line
    std::size_t column = 0;  // the column of that line, 1-based; 0 when not on one column
    std::string detail;      // the particulars, in words
    // Where a NUL byte ended the file's text, when the failure follows from that (0: none); the rest of the
    // cause speaks of the text as the NUL left it.
    std::size_t nulLine = 0;
    std::size_t nulColumn = 0;
    // For a failure of a file itself (the detail then says it all): which file, and the system's error (an
    // errno value: ENOENT for a folder or file that does not exist, EFBIG for an input past the limit,
    // EEXIST for an output that appeared while it was written). ENOMEM without a file: memory ran out.
    FileRole file = FileRole::None;
    int systemError = 0;
    std::string product = {};  // the key of a product to name (UnnamedInSeries)
    // The grid the TOMS rules read ("288 x 180"), which a front end may offer when a declaration fails
    // (DeclarationUnreadable, DeclarationImpossible, DeclarationMissing).
    std::string tomsGrid = {};
};

// How a front end names the choices its user makes: the tool's options, the GDAL driver's open options.
struct FrontEndTerms {
    std::string_view tomsGrid;       // reading by the 288 x 180 TOMS rules: "--grid toms"
    std::string_view headerGrid;     // reading strictly by the declaration: "--grid header"
    std::string_view productChoice;  // naming the product: "--product"
    std::string_view dateSource;     // where a given date came from: "--date option"
    std::string_view dateChoice;     // giving a file its date: "--date"
};

// Every failure that the conversion finds itself (a file that cannot be opened, read or written, an input
// with too few lines, memory exhausted) is one of these. Its cause is data; what() words it without naming
// any front end's choices, and Worded words it as a front end does.
class ConversionError : public std::runtime_error {
  public:
    // A failure that its message describes whole.
    explicit ConversionError(const std::string& message);
    explicit ConversionError(const char* message);
    explicit ConversionError(FailureCause cause);

    const FailureCause& Cause() const noexcept { return cause_; }
    // The failure in words, naming the front end's choices by `terms` where a choice would help.
    std::string Worded(const FrontEndTerms& terms) const;

  private:
    FailureCause cause_;
};

// "cannot WHAT 'PATH': " and the system's words for `systemError` (an errno value), for the failures of
// opening, reading, writing and closing files. WHAT ends in "input file" or "output file", which gives the
// cause its file.
ConversionError FileFailure(const char* what, const std::string& path, int systemError);
// A failure of the file `role` that `message` describes whole, with the system's error behind it.
ConversionError FileFailure(FileRole role, const std::string& message, int systemError);

// Memory ran out: "not enough memory to ..." as `message` says.
ConversionError OutOfMemory(const std::string& message);

// The failure of `error` in words, with the front end's terms when it is a ConversionError.
std::string WordedFailure(const std::exception& error, const FrontEndTerms& terms);

}  // namespace varnolt
