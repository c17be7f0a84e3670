#include "paths.h"

#include <QFile>

namespace varnolt::ui {

QString OutputNameFor(const QString& inputText) {
    return QString::fromStdString(DerivedTableName(inputText.toStdString()));
}

std::string ToPath(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

}  // namespace varnolt::ui
