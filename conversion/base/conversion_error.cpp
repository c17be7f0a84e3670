/*
 * Words the cause of a failed conversion and builds the exceptions that carry it. A cause is
 * worded without terms when its exception is built, which fixes what(), and again by Worded with a
 * front end's terms, so the exception keeps the cause as data beside its text. CauseWords picks
 * the sentence by the kind of failure, and Words puts the notice of a NUL byte before it. Failures
 * of files and memory go through FileFailure, which keeps their message whole.
 */
#include "base/conversion_error.h"

#include <cerrno>
#include <cstring>

namespace varnolt {

namespace {

// A null `terms` gives the wording that names no option. With terms "--grid toms" and a cause's
// grid "288 x 180", the hint reads "; --grid toms reads it by the 288 x 180 rules".
std::string CauseWords(const FailureCause& cause, const FrontEndTerms* terms) {
    const std::string line = "line " + std::to_string(cause.line);
    const std::string tomsHint = terms != nullptr ? "; " + std::string(terms->tomsGrid) +
                                                        " reads it by the " + cause.tomsGrid + " rules"
                                                  : "";
    switch (cause.what) {
        case Failure::DeclarationUnreadable:
            return "the grid declaration cannot be read: " + cause.detail + tomsHint;
        case Failure::DeclarationImpossible:
            return "the grid declaration cannot be: " + cause.detail + tomsHint;
        case Failure::DeclarationMissing:
            return "lines 2 and 3 declare no grid" +
                   (terms != nullptr ? " (" + std::string(terms->headerGrid) + ")" : std::string()) +
                   tomsHint;
        case Failure::UnknownProduct:
            return "unknown product " + cause.detail;
        case Failure::LineMissing:
            return line + " is missing: " + cause.detail;
        case Failure::LineShort:
            return line + " is short: " + cause.detail;
        case Failure::TextAfterValues:
        case Failure::LatitudeLabelMismatch:
            return line + ": " + cause.detail;
        case Failure::NotTomsGrid:
        case Failure::LineMisread:
            return line + " " + cause.detail;
        case Failure::FileCut:
            return "the file ends inside " + line + ": " + cause.detail;
        case Failure::NoDate:
            return (cause.detail.empty() ? "neither its first line nor its name gives a date"
                                         : cause.detail) +
                   (terms != nullptr
                        ? "; " + std::string(terms->dateChoice) + " sets the date of a single file"
                        : std::string());
        case Failure::UnnamedInSeries:
            return cause.detail + (terms != nullptr
                                       ? "; " + std::string(terms->productChoice) + " " + cause.product +
                                             " reads every file as " + cause.product
                                       : std::string());
        // The detail of these kinds is already the whole message, so they leave the switch and get
        // it back unchanged, with or without terms.
        case Failure::TooFewLines:
        case Failure::SeriesMismatch:
        case Failure::BoxApart:
        case Failure::Other:
            break;
    }
    return cause.detail;
}

std::string Words(const FailureCause& cause, const FrontEndTerms* terms) {
    // Lines count from 1, so 0 can stand for "no NUL byte".
    if (cause.nulLine == 0) {
        return CauseWords(cause, terms);
    }
    return "the file holds a NUL byte at line " + std::to_string(cause.nulLine) + ", column " +
           std::to_string(cause.nulColumn) + ", where its text ends: " + CauseWords(cause, terms);
}

}  // namespace

ConversionError::ConversionError(const std::string& message)
    : std::runtime_error(message), cause_{Failure::Other, 0, 0, message} {}

ConversionError::ConversionError(const char* message) : ConversionError(std::string(message)) {}

// The base class is initialized before cause_, so Words reads the cause while it is still whole;
// only then is it moved into the member.
ConversionError::ConversionError(FailureCause cause)
    : std::runtime_error(Words(cause, nullptr)), cause_(std::move(cause)) {}

std::string ConversionError::Worded(const FrontEndTerms& terms) const {
    return Words(cause_, &terms);
}

std::string WordedFailure(const std::exception& error, const FrontEndTerms& terms) {
    // The cast is made on a pointer, so an exception of another type gives null and falls through
    // to its own what() instead of throwing std::bad_cast.
    if (const auto* conversion = dynamic_cast<const ConversionError*>(&error)) {
        return conversion->Worded(terms);
    }
    return error.what();
}

ConversionError FileFailure(const char* what, const std::string& path, int systemError) {
    const std::string_view action(what);
    // The role comes from the end of the wording alone: "open input file" gives Input, and a text
    // with neither ending gives None. Rewording a caller's text can therefore change the role.
    const FileRole role = action.ends_with("input file")    ? FileRole::Input
                          : action.ends_with("output file") ? FileRole::Output
                                                            : FileRole::None;
    return FileFailure(role, std::string("cannot ") + what + " '" + path + "': " + std::strerror(systemError),
                       systemError);
}

ConversionError FileFailure(FileRole role, const std::string& message, int systemError) {
    // The kind stays Other, so Worded returns `message` as it is under any front end's terms.
    FailureCause cause{Failure::Other, 0, 0, message};
    cause.file = role;
    cause.systemError = systemError;
    return ConversionError(std::move(cause));
}

ConversionError OutOfMemory(const std::string& message) {
    // ENOMEM together with no file role is what marks a cause as memory running out.
    return FileFailure(FileRole::None, message, ENOMEM);
}

}  // namespace varnolt
