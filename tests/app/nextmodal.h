#pragma once
// Closes the modal dialog that comes up next (the business-date dialog of
// the main window's first show, the about box): through its OK button where
// it has one, since the date dialog closes only through OK, else by closing
// it. seen, when given, gets the dialog's object name.

#include <QApplication>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QWidget>

inline void closeNextModal(QString *seen = nullptr)
{
    QTimer::singleShot(0, [seen] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            if (seen)
                *seen = w->objectName();
            if (auto *ok = w->findChild<QPushButton *>(QStringLiteral("BitBtn1")))
                ok->click();
            else
                w->close();
        }
    });
}
