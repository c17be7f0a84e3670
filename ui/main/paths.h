#pragma once

#include <QString>

#include <string>

#include "file_names.h"

namespace varnolt::ui {

// The output name that choosing an input proposes (DerivedTableName of file_naming.h, on a field's text).
QString OutputNameFor(const QString& inputText);

// A field's text as a path of the system (UTF-8, the local 8-bit encoding of Qt on Linux), unchanged
// otherwise.
std::string ToPath(const QString& text);

}  // namespace varnolt::ui
