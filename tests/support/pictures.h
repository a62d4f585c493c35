#pragma once
// Pictures tests take of their screens. They go into the folder that
// KELVO_SHOTS names when it is set (to be looked at), else into a folder of
// the test program's own, removed when it ends: a test run leaves no
// picture in the temporary folder or anywhere else.

#include <QString>

namespace kelvo::test {

QString pictureFolder();
// pictureFolder() + "/" + fileName.
QString picturePath(const QString &fileName);

}  // namespace kelvo::test
