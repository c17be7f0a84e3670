#pragma once

// Why a run of the Convert command failed, in the words of the window's user: one sentence for a line of
// its own under "Unable to process EPA file: ...". The window has no options, so the sentences name none.
#include <exception>
#include <string>

namespace varnolt::ui {

// The cause of `error`, which ended a run from `input` to `output` (both as typed in their fields, so that
// names read as the user wrote them); `replacing` when the run was to replace an existing output file.
// "The folder C:\out does not exist.", "The file is not a grid: line 2 is missing: ...".
std::string FailureCauseText(const std::exception& error, const std::string& input, const std::string& output,
                             bool replacing);

}  // namespace varnolt::ui
