#pragma once
// Stand-ins for the document forms a query screen opens by number: plain
// windows registered under the forms' names (when the test program has no
// screen of that name), so that a test sees which form opened and with
// which number (the Hint property open-by-number sets).

#include "platform/formopener.h"
#include "platform/screenregistry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>

namespace kelvo::test {

inline void registerDocumentStandIns(const QStringList &forms)
{
    for (const QString &f : forms) {
        if (ui::ScreenRegistry::instance().contains(f))
            continue;
        ui::ScreenRegistry::instance().add({f, QStringLiteral("T") + f, ui::ScreenKind::MdiChild,
                                            [f](QWidget *) -> QWidget * {
                                                auto *w = new QWidget;
                                                w->setObjectName(f);
                                                w->setWindowTitle(f);
                                                return w;
                                            }});
    }
}

// The forms open now with the number each was given ("FrmStockin=CR1").
inline QStringList openedDocuments(const QStringList &forms)
{
    QStringList out;
    for (const QString &f : forms)
        if (QWidget *w = ui::findForm(f))
            out << f + QLatin1Char('=') + w->property("Hint").toString();
    return out;
}

// Closes the stand-ins that are open.
inline void closeDocuments(const QStringList &forms)
{
    for (const QString &f : forms)
        while (QWidget *w = ui::findForm(f)) {
            w->setObjectName(QString());
            w->close();
            w->deleteLater();
        }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Closes every top-level window (the screens under test and what they opened).
inline void closeAllWindows()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->parentWidget() || !w->isVisible())
            continue;
        w->close();
        w->deleteLater();
    }
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace kelvo::test
