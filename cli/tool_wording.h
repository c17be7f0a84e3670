#pragma once

#include <exception>
#include <string>

#include "base/conversion_error.h"

namespace varnolt::cli {

// The tool's names for the choices that the conversion library's causes and reasons mention.
inline constexpr FrontEndTerms kToolTerms{"--grid toms", "--grid header", "--product", "--date option",
                                          "--date"};

// A message of the tool: "varnolt-convert: " and the text.
std::string ToolMessage(const std::string& text);

// A failure in the tool's words: "not enough memory" when memory ran out.
std::string ToolCause(const std::exception& error);

// Seconds as the tool's messages give them: one decimal.
std::string SecondsText(double seconds);

}  // namespace varnolt::cli
