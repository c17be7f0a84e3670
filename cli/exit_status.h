#pragma once

namespace varnolt::cli {

// The exit statuses of varnolt-convert. A run ended by a stop request (Ctrl+C, a signal) exits with 128
// and the signal instead (platform::StopStatus).
enum class ExitStatus {
    Done = 0,     // everything asked for was written (--info: every file reads by its grid)
    Failed = 1,   // a file failed: it cannot be read, converted or dated; among several, one was refused
    Refused = 2,  // the command asks for what cannot be done: a usage error, inputs that do not go
                  // together, a box without a cell, a refused output; nothing was written
};

constexpr int StatusCode(ExitStatus status) {
    return static_cast<int>(status);
}

}  // namespace varnolt::cli
