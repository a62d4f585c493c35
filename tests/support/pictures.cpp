/*
 * Chooses the folder for test pictures and builds paths in it.
 */
#include "pictures.h"

#include <QDir>
#include <QTemporaryDir>

namespace kelvo::test {

QString pictureFolder()
{
    const QString chosen = qEnvironmentVariable("KELVO_SHOTS");
    if (!chosen.isEmpty())
        return chosen;
    // Made on the first call that needs it, then shared.
    static QTemporaryDir own;
    return own.path();
}

QString picturePath(const QString &fileName) { return QDir(pictureFolder()).filePath(fileName); }

}  // namespace kelvo::test
