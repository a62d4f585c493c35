// Generated key sequences typed into a date box in a form, in a dialog and
// in a grid's date cell, each step checked against the rule of the box
// (datekeys.h): the box shows what it showed before, or what the keys
// spell, or a message was shown and it keeps its date; the command saves
// the date shown or does not run.

#include "datekeys.h"
#include "platform/basedialog.h"
#include "platform/datebox.h"
#include "platform/dateentry.h"
#include "platform/linegrid.h"
#include "platform/messagebox.h"
#include "platform/typedentry.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

// The starts the sequences are typed over: an ordinary day, the last of a
// month, a leap day.
const QList<QDate> kStarts{QDate(2026, 12, 10), QDate(2026, 1, 31), QDate(2028, 2, 29)};
const quint32 kSeed = 20261210;

void clickCommand(QWidget *window)
{
    for (QPushButton *b : window->findChildren<QPushButton *>())
        if (b->isVisible() && (b->text() == QStringLiteral("保存") || b->text() == QStringLiteral("确定"))) {
            // Through the window, as a real click comes: the window sees it
            // before the focus moves to the button.
            QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, b->mapTo(window, b->rect().center()));
            return;
        }
    QFAIL("no 保存 or 确定");
}

bool activate(QWidget *w)
{
    w->show();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

class KeyDialog : public ui::TFrmBaseDialog {
public:
    ui::TDateBox *box = ui::newDateBox(this, QStringLiteral("DateTimePicker1"));
    QLineEdit *next = new QLineEdit(this);
    std::optional<QDate> kept;
    KeyDialog()
    {
        box->setGeometry(100, 20, 150, 22);
        next->setGeometry(100, 60, 150, 22);
        connect(BitBtn1, &QPushButton::clicked, this, [this] {
            if (!ui::takeTypedEntries(this))
                return;
            kept = box->date();
            accept();
        });
    }
};

class TstDateKeys : public QObject {
    Q_OBJECT
private:
    void playAll(const test::DateKeyTarget &t)
    {
        const int n = test::dateKeySequences(1500) / int(kStarts.size());
        for (qsizetype i = 0; i < kStarts.size(); ++i) {
            const QString fault = test::playRandomDateKeys(t, kStarts.at(i), kSeed + quint32(i) * 100000, n);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
    }

private slots:
    void initTestCase() { ui::installDateEntryGuard(); }

    // A form: the box, a box after it, 保存 that takes the typing first.
    void inAForm()
    {
        QWidget window;
        auto *l = new QVBoxLayout(&window);
        auto *box = ui::newDateBox(&window, QStringLiteral("DateTimePicker1"));
        auto *next = new QLineEdit(&window);
        auto *save = new QPushButton(QStringLiteral("保存"), &window);
        l->addWidget(box);
        l->addWidget(next);
        l->addWidget(save);
        std::optional<QDate> saved;
        connect(save, &QPushButton::clicked, save, [&] {
            if (ui::takeTypedEntries(&window))
                saved = box->date();
        });
        window.resize(300, 150);
        QVERIFY(activate(&window));
        test::DateKeyTarget t;
        t.reset = [&](const QDate &start) -> QDateEdit * {
            ui::finishDateEntry();
            saved.reset();
            box->setDate(start);
            next->setFocus(Qt::OtherFocusReason);
            box->setFocus(Qt::TabFocusReason);
            return box;
        };
        t.command = [&] { clickCommand(&window); };
        t.committed = [&] { return saved; };
        playAll(t);
    }

    // A dialog: Enter is its 确定, Escape closes it.
    void inADialog()
    {
        std::unique_ptr<KeyDialog> d;
        test::DateKeyTarget t;
        t.enter = test::DateKeyTarget::Enter::Accepts;
        t.escapeCloses = true;
        t.reset = [&](const QDate &start) -> QDateEdit * {
            ui::finishDateEntry();
            d = std::make_unique<KeyDialog>();
            d->box->setDate(start);
            if (!activate(d.get()))
                qFatal("the dialog does not come up");
            d->next->setFocus(Qt::OtherFocusReason);
            d->box->setFocus(Qt::TabFocusReason);
            return d->box;
        };
        t.command = [&] { clickCommand(d.get()); };
        t.committed = [&]() -> std::optional<QDate> {
            if (d->result() == QDialog::Accepted && !d->isVisible())
                return d->kept;
            return std::nullopt;
        };
        playAll(t);
    }

    // A grid's date cell: Tab, Shift+Tab and Enter end the cell's edit with
    // the date shown, Escape drops it; 保存 saves the cell.
    void inAGridCell()
    {
        QWidget window;
        auto *l = new QVBoxLayout(&window);
        auto *g = new ui::LineGrid(&window);
        g->setColumns({{"ItemNo", "商品编号", ui::LineColumnType::Item, 0, true, 80},
                       {"NeedDate", "需求日期", ui::LineColumnType::Date, 0, true, 110},
                       {"Memo", "备注", ui::LineColumnType::Text, 0, true, 80}});
        g->setEditMode(true);
        auto *save = new QPushButton(QStringLiteral("保存"), &window);
        std::optional<QString> saved;
        connect(save, &QPushButton::clicked, save, [&] {
            if (ui::takeTypedEntries(&window))
                saved = g->text(0, 2);
        });
        l->addWidget(g);
        l->addWidget(save);
        window.resize(500, 300);
        QVERIFY(activate(&window));
        test::DateKeyTarget t;
        t.enter = test::DateKeyTarget::Enter::EndsEdit;
        t.leavingEndsEdit = true;
        t.escapeCloses = true;
        t.reset = [&](const QDate &start) -> QDateEdit * {
            ui::finishDateEntry();
            g->setEditMode(false);
            g->setEditMode(true);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            saved.reset();
            g->setText(0, 2, start.toString("yyyy-MM-dd"));
            g->setFocus();
            g->moveToCell(0, 2);
            g->edit(g->currentIndex());
            auto *box = qobject_cast<ui::TDateBox *>(g->indexWidget(g->currentIndex()));
            if (!box)
                qFatal("no date box in the cell");
            box->setFocus(Qt::OtherFocusReason);
            return box;
        };
        t.command = [&] { clickCommand(&window); };
        t.committed = [&]() -> std::optional<QDate> {
            if (!saved)
                return std::nullopt;
            return QDate::fromString(*saved, "yyyy-MM-dd");
        };
        playAll(t);
    }
};

KELVO_TEST_MAIN(TstDateKeys)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_datekeys.moc"
