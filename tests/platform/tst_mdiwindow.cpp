// Windows of their own on the screen's work area: whatever size and place
// a window was given (a kept place from a larger screen, a designer's
// default size), once shown it lies on the work area with room left for
// its frame, no smaller than its layout needs, and a window that fitted
// already is neither moved nor resized.
#include "platform/mdiwindow.h"

#include <QtTest>
#include <QtWidgets>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

class TstMdiWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ui::keepWindowsOnScreen(); }

    void windowsShownLieOnTheWorkArea()
    {
        const int cases = qEnvironmentVariableIntValue("KELVO_SCREENFIT_CASES") > 0
                              ? qEnvironmentVariableIntValue("KELVO_SCREENFIT_CASES") : 300;
        const quint32 base = qEnvironmentVariableIsSet("KELVO_SCREENFIT_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("KELVO_SCREENFIT_SEED")) : 1366768u;
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(!area.isEmpty());
        for (int c = 0; c < cases; ++c) {
            const quint32 seed = base + quint32(c);
            QRandomGenerator rng(seed);
            QDialog dlg;
            auto *layout = new QVBoxLayout(&dlg);
            // What the layout needs: some windows need little, some about
            // half the screen.
            auto *inner = new QWidget(&dlg);
            const QSize need(1 + rng.bounded(area.width() / 2), 1 + rng.bounded(area.height() / 2));
            inner->setMinimumSize(need);
            layout->addWidget(inner);
            const QSize given(rng.bounded(1, area.width() * 2), rng.bounded(1, area.height() * 2));
            const QPoint at(area.left() + rng.bounded(-area.width(), area.width() * 2),
                            area.top() + rng.bounded(-area.height(), area.height() * 2));
            dlg.resize(given);
            dlg.move(at);
            const QRect before = dlg.geometry();
            dlg.show();
            QCoreApplication::processEvents();
            const QRect g = dlg.geometry();
            const QString where = QString("seed %1: given %2x%3 at %4,%5 (needs %6x%7), now %8,%9 %10x%11 on %12x%13")
                                      .arg(seed).arg(before.width()).arg(before.height()).arg(before.x()).arg(before.y())
                                      .arg(need.width()).arg(need.height()).arg(g.x()).arg(g.y()).arg(g.width())
                                      .arg(g.height()).arg(area.width()).arg(area.height());
            // The frame lies on the work area: the window manager's where it
            // framed the window, else room for a title bar and thin borders.
            const bool framed = dlg.frameGeometry() != g;
            const QRect outer = framed ? dlg.frameGeometry() : g.adjusted(-4, -32, 4, 4);
            const QRect room = area.marginsRemoved(QMargins(g.left() - outer.left(), g.top() - outer.top(),
                                                            outer.right() - g.right(), outer.bottom() - g.bottom()));
            QVERIFY2(area.contains(outer), qPrintable(where));
            QVERIFY2(inner->geometry().width() >= need.width() && inner->geometry().height() >= need.height(),
                     qPrintable(where));
            const QSize least = dlg.minimumSizeHint();
            if (room.contains(before) && before.width() >= least.width() && before.height() >= least.height())
                QVERIFY2(g == before, qPrintable(where));
            // What fits keeps the size it was given.
            if (before.width() <= room.width())
                QVERIFY2(g.width() == std::max(before.width(), least.width()), qPrintable(where));
            if (before.height() <= room.height())
                QVERIFY2(g.height() == std::max(before.height(), least.height()), qPrintable(where));
        }
    }
};

KELVO_TEST_MAIN(TstMdiWindow)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_mdiwindow.moc"
