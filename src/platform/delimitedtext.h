#pragma once
// Fields of delimited text files (CSV) as the grids write them.

#include <QString>

namespace kelvo::ui {

// A field of a comma-separated line: quoted (with inner quotes doubled) when
// it holds a comma, a quote or a line break, or begins or ends with white
// space, so that reading it back gives the same text.
QString csvField(const QString &s);

}  // namespace kelvo::ui
