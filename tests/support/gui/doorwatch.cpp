/*
 * An event filter on the application catches widgets being shown or closed, picks out the
 * program's own windows and screens, and collects their hand-wired command paths. A path not
 * reported before fails the running test function, or is logged as critical when none can take the
 * failure. Windows marked as wired on purpose are passed over, so the mark must be set before the
 * window is shown.
 */
#include "doorwatch.h"

#include "commandpaths.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSet>
#include <QTest>

namespace kelvo::test {

namespace {

const char *const kOnPurpose = "_kelvo_test_wired_by_hand";

// A window of the program's: a window of its own or a screen in the main
// window's frame, not one of Qt's own dialogs or popups.
bool programWindow(const QWidget *w)
{
    const bool screen = qobject_cast<const QMdiSubWindow *>(w->parentWidget()) != nullptr;
    if (!w->isWindow() && !screen)
        return false;
    const Qt::WindowType type = w->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen)
        return false;
    // The mark counts for what lies below it too: a dialog whose parent window is marked is
    // skipped.
    for (const QWidget *p = w; p; p = p->parentWidget())
        if (p->property(kOnPurpose).toBool())
            return false;
    static const char *const qtDialogs[] = {"QMessageBox",      "QFileDialog",         "QColorDialog",  "QFontDialog",
                                            "QInputDialog",     "QProgressDialog",     "QPrintDialog",  "QPageSetupDialog",
                                            "QPrintPreviewDialog", "QErrorMessage",    "QMenu"};
    // inherits() also matches derived classes, so a program class built on QMessageBox is skipped
    // as well.
    for (const char *qt : qtDialogs)
        if (w->inherits(qt))
            return false;
    return true;
}

class DoorWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Asked as it is shown and as it is closed (whole, unlike when it
        // is hidden on its way out).
        if ((event->type() == QEvent::Show || event->type() == QEvent::Close) && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (programWindow(w))
                ask(w);
        }
        return false;
    }

private:
    // Kept for the watch's lifetime: a path found at show is not reported again at close, nor in a
    // later test function.
    QSet<QString> m_said;

    void ask(QWidget *window)
    {
        const QString name = QString::fromLatin1(window->metaObject()->className()) + QLatin1Char(' ') +
                             window->objectName();
        QStringList found;
        for (const QString &path : handWiredPaths(window)) {
            const QString what = name + QStringLiteral(" > ") + path;
            if (!m_said.contains(what)) {
                m_said.insert(what);
                found << what;
            }
        }
        if (found.isEmpty())
            return;
        const QByteArray text = "wired around the command door: " + found.join(QStringLiteral(", ")).toUtf8();
        if (QTest::currentTestFunction() && !QTest::currentTestFailed())
            QTest::qFail(text.constData(), __FILE__, __LINE__);
        else
            qCritical("%s", text.constData());
    }
};

}  // namespace

void watchEveryWindowsDoor()
{
    // Becomes null when qApp deletes the watch, so a later application can get a new one.
    static QPointer<DoorWatch> watch;
    if (watch || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    watch = new DoorWatch(qApp);
    qApp->installEventFilter(watch);
}

void wiredByHandOnPurpose(QWidget *window)
{
    if (window)
        window->setProperty(kOnPurpose, true);
}

}  // namespace kelvo::test
