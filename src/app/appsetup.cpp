/*
 * Names the application, makes Chinese the default locale, then installs Qt's translations and
 * localises its dialogs.
 */
#include "app/appsetup.h"

#include "platform/qtdialogs.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace kelvo::app {

bool installQtTranslations(QCoreApplication &app)
{
    // The pointer turns null when the translator is deleted with its application, so a later
    // application object gets its own.
    static QPointer<QTranslator> installed;
    if (installed)
        return true;
    const QLocale zh(QLocale::Chinese, QLocale::China);
    const QStringList folders{QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                              QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"))};
    auto *t = new QTranslator(&app);
    for (const QString &folder : folders) {
        if (t->load(zh, QStringLiteral("qtbase"), QStringLiteral("_"), folder) && app.installTranslator(t)) {
            installed = t;
            return true;
        }
    }
    // Reached when neither folder gave a usable file; the unused translator would otherwise stay
    // with the application.
    delete t;
    return false;
}

void setupApplication(QApplication &app)
{
    app.setApplicationName(QStringLiteral("kelvojxc"));
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    installQtTranslations(app);
    ui::localiseQtDialogs(app);
}

}  // namespace kelvo::app
