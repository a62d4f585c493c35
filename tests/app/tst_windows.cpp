// KELVO_DB_TEST
// The child windows of the main window as a user meets them: each screen
// opens maximised or at its own size as its screen says, and opening,
// activating or closing one leaves the others as they were; a document
// form closed after its close question takes its frame and its tab along;
// every document form keeps the user's list (a search) through saves and
// deletes.
#include "platform/formopener.h"
#include "app/frmjxcmain.h"
#include "app/mainmenu.h"
#include "core/appcontext.h"
#include "core/documentdesc.h"
#include "core/helpers.h"
#include "platform/session.h"
#include "documents/documentform.h"
#include "fixtures.h"
#include "nextmodal.h"
#include "platform/datebox.h"
#include "platform/linegrid.h"
#include "platform/mdiwindow.h"
#include "platform/numberbox.h"
#include "masterdata/frmeditcustomer.h"
#include "finance/frmeditcustomerpaymentaccept.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "testdb.h"

#include <QtTest>
#include <QtWidgets>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using kelvo::app::TFrmJxcMain;

namespace {

// A message box runs its own event loop while the user reads it: whatever
// was queued before the box comes up runs before the answer.
class ModalRecorder : public ui::MessageRecorder {
public:
    bool show(QWidget *parent, const QString &text, ui::MsgIcon icon, bool okCancel) override
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return MessageRecorder::show(parent, text, icon, okCancel);
    }
};

const QDate kDocDate(2029, 12, 1);  // not the business date

}  // namespace

class TestWindows : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::TestDatabase> t;
    std::unique_ptr<test::TestUser> user;
    std::unique_ptr<TFrmJxcMain> main;
    std::unique_ptr<QTemporaryDir> exeDir;

    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    QMdiSubWindow *frameOf(const QString &form) const
    {
        for (QMdiSubWindow *s : main->mdiArea()->subWindowList())
            if (s->widget() && s->widget()->objectName().compare(form, Qt::CaseInsensitive) == 0)
                return s;
        return nullptr;
    }
    bool hasTab(const QString &caption) const
    {
        for (int i = 0; i < main->pageControl()->count(); ++i)
            if (main->pageControl()->tabText(i) == caption)
                return true;
        return false;
    }
    void closeAll()
    {
        ui::MessageRecorder rec;  // a form still in an entry is let go
        for (QMdiSubWindow *s : main->mdiArea()->subWindowList())
            s->close();
        settle();
    }

private slots:
    void initTestCase()
    {
        exeDir = std::make_unique<QTemporaryDir>();
        t = std::make_unique<test::TestDatabase>();
        t->installAsAppDb();
        user = std::make_unique<test::TestUser>(t->db());
        user->allowAll().logIn();
        login().ExePath = exeDir->path() + QLatin1Char('/');
        main = std::make_unique<TFrmJxcMain>();
        closeNextModal();
        main->resize(1280, 860);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        closeAll();
    }
    void cleanup() { closeAll(); }
    void cleanupTestCase()
    {
        closeAll();
        main.reset();
        user.reset();
        closeAppDb();
        t.reset();
    }

    // The registry's line roles of every kind name the columns its screen's
    // grids really have: the item, unit and note by their captions, the
    // other roles by the kind of value the column takes. A role map that
    // drifts from the grid (a column added in one and not the other) makes
    // the line writers and the saves read the wrong cells.
    void lineRolesMatchTheGrids_data()
    {
        QTest::addColumn<QString>("form");
        // Every kind with item lines (an item picker kind) has its roles, and
        // so have the payments, receipts, cash documents and statements.
        for (const DocumentDescription &d : documentDescriptions())
            if ((d.pickerKind > 0 || d.lineRoles.has(LineRole::Amount)) &&
                ui::ScreenRegistry::instance().contains(d.formName))
                QTest::newRow(qPrintable(d.formName)) << d.formName;
    }
    void lineRolesMatchTheGrids()
    {
        QFETCH(QString, form);
        ui::MessageRecorder rec;
        std::unique_ptr<QWidget> w(ui::ScreenRegistry::instance().find(form)->create(nullptr));
        auto *doc = qobject_cast<documents::DocumentForm *>(w.get());
        QVERIFY2(doc, "a document form");
        using R = LineRole;
        using T = ui::LineColumnType;
        const QList<std::pair<R, T>> typed = {
            {R::Quantity, T::Number},   {R::CountedQuantity, T::Number},
            {R::Difference, T::Number}, {R::UnitPrice, T::Number},
            {R::Discount, T::Number},   {R::TaxRate, T::Number},
            {R::Tax, T::Number},        {R::Amount, T::Number},
            {R::Delivered, T::Number},  {R::StatementQuantity, T::Number},
            {R::NeedDate, T::Date},     {R::Rebate, T::YesNo},
            {R::Assembled, T::YesNo},   {R::SourceNo, T::Text},
            {R::StatementNo, T::Text},  {R::CustomerOrder, T::Text},
            {R::AssemblyNo, T::Text},   {R::ItemName, T::Text},
            {R::SourceDate, T::Text},   {R::Summary, T::Text},
            {R::SourceTotal, T::Number}, {R::SourceDiscount, T::Number},
            {R::SourcePayable, T::Number}, {R::SettledAmount, T::Number},
            {R::OpenAmount, T::Number}, {R::SourceQuantity, T::Number},
            {R::SourceTax, T::Number},  {R::SourceAmount, T::Number},
            {R::SettledQuantity, T::Number}, {R::CashType, T::List},
            {R::InvoiceType, T::List},  {R::InvoiceNo, T::Text},
            {R::DueDate, T::Text},
        };
        const QList<std::pair<ui::LineGrid *, const LineRoles *>> grids = {{doc->AGrid, &doc->kind().lineRoles},
                                                                           {doc->AGrid2, &doc->kind().secondLineRoles}};
        QVERIFY2(doc->kind().lineRoles.has(R::Item) || doc->kind().lineRoles.has(R::Amount), "the kind's line roles");
        for (const auto &[grid, roles] : grids) {
            if (!roles->has(R::Item) && !roles->has(R::Amount))
                continue;
            QVERIFY2(grid, "the grid the roles describe");
            QList<R> all = {R::Item, R::Unit, R::Note, R::SourceLine, R::EstimateLine};
            if (!roles->has(R::Item))
                all = {R::Note};
            for (const auto &[role, type] : typed)
                all << role;
            for (R role : std::as_const(all))
                if (roles->has(role))
                    QVERIFY2(roles->column(role) > 0 && roles->column(role) < grid->columnCount(),
                             qPrintable(QString::number(roles->column(role))));
            auto column = [&](R role) { return grid->column(roles->column(role)); };
            if (roles->has(R::Item)) {
                QCOMPARE(column(R::Item).title, QStringLiteral("商品编号"));
                QCOMPARE(column(R::Unit).title, QStringLiteral("单位"));
            }
            if (roles->has(R::Note))
                QCOMPARE(column(R::Note).title, QStringLiteral("备注信息"));
            for (const auto &[role, type] : typed)
                if (roles->has(role))
                    QVERIFY2(column(role).type == type, qPrintable(column(role).title));
            for (R role : {R::SourceLine, R::EstimateLine})
                if (roles->has(role))
                    QVERIFY2(column(role).title.endsWith(QStringLiteral("项次")), qPrintable(column(role).title));
        }
    }

    // Every registered screen and dialog, opened as the menu opens it, with
    // every dialog it opens on the way (a query's condition dialog, say):
    // each date box in them is the program's, showing yyyy-MM-dd, so the
    // way a date is typed is the same everywhere.
    void everyDateBoxIsTheProgramsOwn()
    {
        ui::MessageRecorder rec;
        QStringList others, seen;
        int boxes = 0;
        auto scan = [&](const QString &form) {
            for (QWidget *w : QApplication::allWidgets()) {
                auto *d = qobject_cast<QDateTimeEdit *>(w);
                if (!d)
                    continue;
                const QString where = form + "/" + w->window()->objectName() + "/" + w->objectName();
                if (!qobject_cast<ui::TDateBox *>(d) || d->displayFormat() != ui::TDateBox::shownFormat())
                    others << where;
                else if (!seen.contains(where)) {
                    seen << where;
                    ++boxes;
                }
            }
        };
        QString current;
        // A dialog a screen opens while it is shown is looked at, then closed.
        QTimer closer;
        closer.setInterval(0);
        connect(&closer, &QTimer::timeout, &closer, [&] {
            if (QWidget *m = QApplication::activeModalWidget()) {
                scan(current);
                if (auto *d = qobject_cast<QDialog *>(m))
                    d->reject();
                else
                    m->close();
            }
        });
        closer.start();
        const QStringList forms = ui::ScreenRegistry::instance().formNames();
        QVERIFY(forms.size() > 50);
        for (const QString &form : forms) {
            current = form;
            const ui::ScreenInfo *info = ui::ScreenRegistry::instance().find(form);
            if (info->kind == ui::ScreenKind::Modal) {
                // (A command registered as a dialog may run it on its own
                // and hand back nothing.)
                std::unique_ptr<QWidget> w(info->create(main.get()));
                scan(form);
                if (!w)
                    continue;
                w->show();
                settle();
                scan(form);
                w->hide();
            } else {
                ui::showForm(form);
                settle();
                scan(form);
                closeAll();
            }
            settle();
        }
        closer.stop();
        QVERIFY2(others.isEmpty(), qPrintable("not the program's date box: " + others.join(", ")));
        // The walk met the date boxes of documents, dialogs and queries.
        QVERIFY2(boxes > 100, qPrintable(QString::number(boxes)));
    }

    // Opened over the maximised home page: the screens their Parts open
    // maximised are maximised, the others open at the kept (first: the
    // default) place and size with a title bar of their own; the home page
    // stays maximised while they open, are activated and close.
    void screensOpenAsTheySay_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("maximised");
        QTest::newRow("dictionaries") << "FrmBase" << true;
        QTest::newRow("backup") << "frmBackupRestore" << true;
        QTest::newRow("rights") << "FrmPurview" << true;
        QTest::newRow("employee list") << "FrmUser" << true;
        QTest::newRow("item list") << "FrmItem" << true;
        QTest::newRow("purchase receipt") << "FrmStockin" << true;
        QTest::newRow("purchase order") << "FrmSpeakfor" << true;
        QTest::newRow("quotation") << "FrmQuotation" << true;
        QTest::newRow("receipt of money") << "FrmAccept" << true;
        QTest::newRow("stock query") << "FrmFindStocks" << true;
        QTest::newRow("receipt query") << "FrmFindStockin" << true;
        QTest::newRow("sales delivery") << "FrmSales" << false;
        QTest::newRow("other stock-in") << "FrmInStocks" << false;
        QTest::newRow("account transfer") << "frmAccountMove" << false;
        QTest::newRow("expense") << "FrmOtherPayment" << false;
    }
    void screensOpenAsTheySay()
    {
        QFETCH(QString, form);
        QFETCH(bool, maximised);
        ui::MessageRecorder rec;
        QVERIFY(ui::showForm(QStringLiteral("FrmNav")));
        settle();
        QMdiSubWindow *nav = frameOf(QStringLiteral("FrmNav"));
        QVERIFY(nav);
        QVERIFY(nav->isMaximized());
        QCOMPARE(nav->widget()->size(), main->mdiArea()->viewport()->size());

        QWidget *w = ui::showForm(form);
        QVERIFY(w);
        settle();
        QMdiSubWindow *sub = frameOf(form);
        QVERIFY(sub);
        QCOMPARE(main->mdiArea()->activeSubWindow(), sub);
        QCOMPARE(sub->isMaximized(), maximised);
        QVERIFY2(nav->isMaximized(), "the home page keeps its state");
        if (maximised) {
            QCOMPARE(w->size(), main->mdiArea()->viewport()->size());
        } else {
            // The defaults of a first opening, inside a frame with its title bar.
            QCOMPARE(w->size(), QSize(933, 585));
            QCOMPARE(sub->pos(), QPoint(249, 140));
            QVERIFY(sub->contentsMargins().top() > 0);
        }
        // Back and forth through the tab strip: nothing changes state.
        main->mdiArea()->setActiveSubWindow(nav);
        settle();
        QVERIFY(nav->isMaximized());
        QCOMPARE(sub->isMaximized(), maximised);
        main->mdiArea()->setActiveSubWindow(sub);
        settle();
        QVERIFY(nav->isMaximized());
        QCOMPARE(sub->isMaximized(), maximised);
        if (!maximised)
            QCOMPARE(w->size(), QSize(933, 585));
        // Closing it leaves the home page as it was.
        QPointer<QMdiSubWindow> gone(sub);
        sub->close();
        settle();
        QVERIFY(gone.isNull());
        QVERIFY(nav->isMaximized());
        QCOMPARE(nav->widget()->size(), main->mdiArea()->viewport()->size());
    }

    // A document form opened over another that is maximised opens as its
    // own screen says (the delivery at its kept place and size), the one
    // behind keeps its state, and the main window's title names the window
    // in front. A window the user maximised stays maximised as he goes
    // from window to window.
    void frontWindowNamedAndStatesKept()
    {
        ui::MessageRecorder rec;
        const QString mainTitle = QStringLiteral("Kelvo进销存系统增强版V7.4");
        QVERIFY(ui::showForm(QStringLiteral("FrmStockin")));
        settle();
        QMdiSubWindow *receipt = frameOf(QStringLiteral("FrmStockin"));
        QVERIFY(receipt && receipt->isMaximized());
        QVERIFY2(main->windowTitle().contains(QStringLiteral("采购入库单")), qPrintable(main->windowTitle()));

        QVERIFY(ui::showForm(QStringLiteral("FrmSales")));
        settle();
        QMdiSubWindow *delivery = frameOf(QStringLiteral("FrmSales"));
        QVERIFY(delivery);
        QCOMPARE(main->mdiArea()->activeSubWindow(), delivery);
        QVERIFY(!delivery->isMaximized());
        QCOMPARE(delivery->widget()->size(), QSize(933, 585));
        QVERIFY(receipt->isMaximized());
        QVERIFY2(main->windowTitle().startsWith(mainTitle), qPrintable(main->windowTitle()));
        QVERIFY2(main->windowTitle().contains(QStringLiteral("销售出库单")), qPrintable(main->windowTitle()));
        QVERIFY2(!main->windowTitle().contains(QStringLiteral("采购入库单")), qPrintable(main->windowTitle()));

        // The user maximises the delivery; going to the receipt and back
        // through the tabs keeps both maximised.
        delivery->showMaximized();
        settle();
        QVERIFY(delivery->isMaximized());
        main->mdiArea()->setActiveSubWindow(receipt);
        settle();
        QVERIFY2(main->windowTitle().contains(QStringLiteral("采购入库单")), qPrintable(main->windowTitle()));
        QVERIFY(receipt->isMaximized());
        QVERIFY(delivery->isMaximized());
        main->mdiArea()->setActiveSubWindow(delivery);
        settle();
        QVERIFY(delivery->isMaximized());
        QVERIFY(receipt->isMaximized());
        QVERIFY2(main->windowTitle().contains(QStringLiteral("销售出库单")), qPrintable(main->windowTitle()));
        // Another form opened over it opens as its screen says; the
        // maximised ones stay so.
        QVERIFY(ui::showForm(QStringLiteral("FrmInStocks")));
        settle();
        QMdiSubWindow *other = frameOf(QStringLiteral("FrmInStocks"));
        QVERIFY(other && !other->isMaximized());
        QVERIFY(delivery->isMaximized());
        QVERIFY(receipt->isMaximized());
        QVERIFY2(main->windowTitle().contains(QStringLiteral("其它入库单")), qPrintable(main->windowTitle()));
        other->close();
        settle();
        QVERIFY(delivery->isMaximized());
        QVERIFY(receipt->isMaximized());
        QVERIFY(main->mdiArea()->currentSubWindow());
        QCOMPARE(main->windowTitle(),
                 mainTitle + " - [" + main->mdiArea()->currentSubWindow()->widget()->windowTitle() + "]");
        main->mdiArea()->setActiveSubWindow(delivery);
        settle();
        // Restored by the user, it goes back to its own size.
        delivery->showNormal();
        settle();
        QVERIFY(!delivery->isMaximized());
        QVERIFY(receipt->isMaximized());
        QVERIFY2(main->windowTitle().contains(QStringLiteral("销售出库单")), qPrintable(main->windowTitle()));
        if (qEnvironmentVariableIsSet("KELVO_SHOTS"))
            main->grab().save(QDir(qEnvironmentVariable("KELVO_SHOTS")).filePath("front-window.png"));
        // No window in front: the program's own title alone.
        closeAll();
        QCOMPARE(main->windowTitle(), mainTitle);
    }

    // The document forms with a menu item, each with the item that opens it.
    QList<std::pair<QString, QString>> documentMenuItems() const
    {
        QList<std::pair<QString, QString>> out;
        for (const app::MenuEntry &e : app::mainMenuEntries()) {
            if (e.formName.isEmpty() || e.is(app::MenuStockInit) || !documentDescription(e.formName) ||
                !ui::ScreenRegistry::instance().contains(e.formName))
                continue;
            out.append({e.name, e.formName});
        }
        return out;
    }
    documents::DocumentForm *documentIn(QMdiSubWindow *s) const
    {
        return s ? qobject_cast<documents::DocumentForm *>(s->widget()) : nullptr;
    }

    // The form just opened is the one the user meets: active, over every
    // other window, under the pointer where its 新增 is, with the keyboard,
    // and a click there starts an entry in it and in no other form.
    void checkInFront(QMdiSubWindow *frame, const QString &form, bool fresh = true)
    {
        QMdiArea *area = main->mdiArea();
        QVERIFY2(frame, qPrintable(form));
        QCOMPARE(area->activeSubWindow(), frame);
        QCOMPARE(area->currentSubWindow(), frame);
        QVERIFY2(frame->isVisible(), qPrintable(form));
        QCOMPARE(area->subWindowList(QMdiArea::StackingOrder).constLast(), frame);
        if (fresh)  // in its own state; one opened again as the user left it
            QVERIFY2(frame->isMaximized() == ui::opensMaximised(frame->widget()), qPrintable(form));
        QVERIFY2(main->windowTitle().contains(frame->widget()->windowTitle()), qPrintable(main->windowTitle()));
        if (main->isActiveWindow())
            QVERIFY2(frame->isAncestorOf(QApplication::focusWidget()), qPrintable(form));

        documents::DocumentForm *doc = documentIn(frame);
        QVERIFY(doc);
        QWidget *button = doc->BarManager->widgetForAction(doc->AddButton);
        QVERIFY(button);
        const QPoint at = button->mapTo(main.get(), button->rect().center());
        QWidget *hit = main->childAt(at);
        QVERIFY2(hit && frame->isAncestorOf(hit),
                 qPrintable(form + " under " + (hit ? hit->window()->objectName() + "/" + hit->objectName() : "nothing")));
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(main.get(), at));
        settle();
        QVERIFY2(doc->inEntry(), qPrintable(form));
        for (QMdiSubWindow *s : area->subWindowList())
            if (s != frame && documentIn(s))
                QVERIFY2(!documentIn(s)->inEntry(), qPrintable(s->widget()->objectName() + " took 新增 of " + form));
        doc->CancelButtonClick();
        settle();
        QVERIFY(!doc->inEntry());
    }

    // Every document form opened from its menu item over a maximised one,
    // in menu order and in shuffled orders (fixed seeds): each opens in
    // front, active, in its own state, and 新增 lands in it. Closed again
    // one by one in another order, the window activated each time is the
    // one the user had in front before (never the home page over them).
    void openedFormIsInFront_data()
    {
        QTest::addColumn<quint32>("seed");  // 0: menu order
        QTest::newRow("in turn") << 0u;
        QTest::newRow("shuffled 7") << 7u;
        QTest::newRow("shuffled 2027") << 2027u;
    }
    void openedFormIsInFront()
    {
        QFETCH(quint32, seed);
        ModalRecorder rec;  // a question of an entry is answered OK
        QRandomGenerator rng(seed);
        QList<std::pair<QString, QString>> items = documentMenuItems();
        QVERIFY(items.size() >= 15);
        for (const auto &[item, form] : std::as_const(items))
            user->grant(app::findMenuEntry(item)->permissionKey());
        user->logIn();
        login().ExePath = exeDir->path() + QLatin1Char('/');
        if (seed)
            std::shuffle(items.begin(), items.end(), rng);
        QMdiArea *area = main->mdiArea();
        main->activateWindow();
        QVERIFY(ui::showForm(QStringLiteral("FrmNav")));
        settle();
        QList<QPointer<QMdiSubWindow>> history{frameOf(QStringLiteral("FrmNav"))};
        QVERIFY(history.first()->isMaximized());
        for (const auto &[item, form] : std::as_const(items)) {
            // The window in front is maximised, as the user left it.
            QMdiSubWindow *front = area->activeSubWindow();
            QVERIFY(front);
            front->showMaximized();
            settle();
            main->runCommand(item);
            settle();
            QMdiSubWindow *frame = frameOf(form);
            QVERIFY2(frame, qPrintable(form + ": " + rec.last()));
            checkInFront(frame, form);
            if (QTest::currentTestFailed())
                return;
            history.removeAll(frame);
            history.prepend(frame);
        }
        // A form opened again comes to the front as it is.
        const auto &[againItem, againForm] = items.at(items.size() / 2);
        main->runCommand(againItem);
        settle();
        const bool wasMaximised = frameOf(againForm)->isMaximized();
        checkInFront(frameOf(againForm), againForm, false);
        QCOMPARE(frameOf(againForm)->isMaximized(), wasMaximised);
        if (QTest::currentTestFailed())
            return;
        history.removeAll(frameOf(againForm));
        history.prepend(frameOf(againForm));

        // Closing: the window behind the one closed comes to the front.
        while (history.size() > 1) {
            QMdiSubWindow *closing = history.first();
            QCOMPARE(area->activeSubWindow(), closing);
            QPointer<QMdiSubWindow> gone(closing);
            // By its frame's close box, or by its own 退出.
            if (history.size() % 2)
                closing->close();
            else
                closing->widget()->close();
            settle();
            QVERIFY(gone.isNull());
            history.removeFirst();
            QMdiSubWindow *behind = history.first();
            QVERIFY2(area->activeSubWindow() == behind,
                     qPrintable(QStringLiteral("%1 in front of %2")
                                    .arg(area->activeSubWindow() ? area->activeSubWindow()->widget()->objectName() : "nothing",
                                         behind->widget()->objectName())));
            QCOMPARE(area->subWindowList(QMdiArea::StackingOrder).constLast(), behind);
            // Now and then the user picks another window through its tab.
            if (seed && history.size() > 2 && rng.bounded(3) == 0) {
                QPointer<QMdiSubWindow> picked = history.at(1 + int(rng.bounded(quint32(history.size() - 1))));
                main->mdiArea()->setActiveSubWindow(picked);
                settle();
                history.removeAll(picked);
                history.prepend(picked);
            }
        }
    }

    // A new document, then 退出 and the close question: OK closes the
    // window, its frame and its tab; Cancel keeps the entry.
    void closeAfterQuestion_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("quotation") << "FrmQuotation";
        QTest::newRow("purchase order") << "FrmSpeakfor";
        QTest::newRow("sales order") << "FrmSalesSpeakfor";
        QTest::newRow("sales delivery") << "FrmSales";
        QTest::newRow("purchase receipt") << "FrmStockin";
        QTest::newRow("other stock-in") << "FrmInStocks";
        QTest::newRow("expense") << "FrmOtherPayment";
    }
    void closeAfterQuestion()
    {
        QFETCH(QString, form);
        user->grant(form);
        user->logIn();
        login().ExePath = exeDir->path() + QLatin1Char('/');
        auto *doc = qobject_cast<documents::DocumentForm *>(ui::showForm(form));
        QVERIFY(doc);
        settle();
        const QString caption = doc->windowTitle();
        QVERIFY(hasTab(caption));
        doc->AddButtonClick();
        QVERIFY(doc->inEntry());

        ModalRecorder rec;
        rec.answer(false);
        doc->CloseButton->trigger();
        settle();
        QCOMPARE(rec.last(), documents::DocumentForm::closeQuestion());
        QVERIFY(ui::IsFormOpen(form));
        QVERIFY(doc->inEntry());
        QVERIFY(frameOf(form)->isVisible());

        QPointer<QMdiSubWindow> frame(frameOf(form));
        rec.answer(true);
        doc->CloseButton->trigger();
        settle();
        QVERIFY2(frame.isNull(), "no empty window stays behind");
        QVERIFY(!ui::IsFormOpen(form));
        QVERIFY2(!hasTab(caption), "nor its tab");
    }

    // Every document form: after a search, a saved document the search
    // does not find joins the list in number order (and stays in it), a
    // changed one stays where it is, a deleted one leaves the rest of the
    // list; the business date's documents never come in.
    void listStaysTheUsers_data()
    {
        QTest::addColumn<QString>("form");
        QStringList forms;
        for (const DocumentDescription &d : documentDescriptions())
            forms << d.formName;
        for (const QString &f : std::as_const(forms))
            if (ui::ScreenRegistry::instance().contains(f))
                QTest::newRow(qPrintable(f)) << f;
    }
    void listStaysTheUsers()
    {
        QFETCH(QString, form);
        ui::MessageRecorder rec;
        const ui::ScreenInfo *info = ui::ScreenRegistry::instance().find(form);
        std::unique_ptr<QWidget> w(info->create(nullptr));
        auto *doc = qobject_cast<documents::DocumentForm *>(w.get());
        QVERIFY2(doc, "a document form");
        const DocumentDescription *d = &doc->kind();
        db::Database &db = t->db();
        const QString insert = QStringLiteral("Insert Into %1 (%2, %3) Values (:k, :d)")
                                   .arg(d->masterTable, d->keyColumn, d->dateColumn);
        // A and C are found by the search; B was saved afterwards; D is a
        // document of the business date.
        for (const char *no : {"ZZ0001", "ZZ0002", "ZZ0003"})
            test::seedExec(db, insert, {{"k", QString::fromLatin1(no)}, {"d", SqlDate(kDocDate)}});
        test::seedExec(db, insert, {{"k", QStringLiteral("ZZ0009")}, {"d", SqlDate(login().BusinessDate)}});

        doc->show();
        settle();
        auto numbers = [doc] {
            QStringList out;
            const int at = doc->listPosition();
            for (int i = 0; i < doc->listCount(); ++i) {
                doc->moveTo(i);
                out << doc->currentNumber();
            }
            doc->moveTo(at);
            return out;
        };
        doc->openList(QStringLiteral("Select * From %1 Where %2 = :A1 Or %2 = :A2 Order By %2").arg(d->masterView, d->keyColumn),
                      {{QStringLiteral("A1"), QStringLiteral("ZZ0001")}, {QStringLiteral("A2"), QStringLiteral("ZZ0003")}});
        QCOMPARE(numbers(), (QStringList{"ZZ0001", "ZZ0003"}));

        // Saved: B joins the searched list and is shown.
        doc->reopenOn(QStringLiteral("ZZ0002"));
        QCOMPARE(doc->currentNumber(), QStringLiteral("ZZ0002"));
        QCOMPARE(numbers(), (QStringList{"ZZ0001", "ZZ0002", "ZZ0003"}));
        // A changed document of the list: the same list, that one shown.
        doc->reopenOn(QStringLiteral("ZZ0003"));
        QCOMPARE(doc->currentNumber(), QStringLiteral("ZZ0003"));
        QCOMPARE(numbers(), (QStringList{"ZZ0001", "ZZ0002", "ZZ0003"}));
        // Deleted: the rest stays, B too.
        test::seedExec(db, QStringLiteral("Delete From %1 Where %2 = 'ZZ0003'").arg(d->masterTable, d->keyColumn));
        doc->requeryList(doc->listPosition());
        QCOMPARE(numbers(), (QStringList{"ZZ0001", "ZZ0002"}));
        QCOMPARE(doc->currentNumber(), QStringLiteral("ZZ0002"));
        test::seedExec(db, QStringLiteral("Delete From %1 Where %2 = 'ZZ0002'").arg(d->masterTable, d->keyColumn));
        doc->requeryList(doc->listPosition());
        QCOMPARE(numbers(), (QStringList{"ZZ0001"}));
        // A new search starts a new list.
        doc->openList(QStringLiteral("Select * From %1 Where %2 = :A1").arg(d->masterView, d->keyColumn),
                      {{QStringLiteral("A1"), QStringLiteral("ZZ0009")}});
        doc->reopenOn(QStringLiteral("ZZ0009"));
        QCOMPARE(numbers(), (QStringList{"ZZ0009"}));
        w.reset();
        test::seedExec(db, QStringLiteral("Delete From %1 Where %2 Like 'ZZ%'").arg(d->masterTable, d->keyColumn));
    }

    // Every number box of every registered screen and dialog, and of the
    // editors the lists open, is one of the program's number boxes, which
    // refuse with a word what they cannot take: none is a plain spin box
    // that would clip or drop a typed number quietly.
    void everyNumberBoxSaysWhatItCannotTake()
    {
        ui::MessageRecorder rec;
        QStringList plain;
        int boxes = 0;
        auto walk = [&](const QString &name, QWidget *w) {
            for (QAbstractSpinBox *b : w->findChildren<QAbstractSpinBox *>()) {
                if (qobject_cast<QDateTimeEdit *>(b))
                    continue;
                ++boxes;
                if (!ui::isNumberEntryBox(b))
                    plain << name + QLatin1Char('.') + b->objectName() + QLatin1Char(' ') + b->metaObject()->className();
            }
        };
        for (const QString &form : ui::ScreenRegistry::instance().formNames()) {
            std::unique_ptr<QWidget> w(ui::ScreenRegistry::instance().find(form)->create(nullptr));
            if (w)
                walk(form, w.get());
            settle();
        }
        {
            masterdata::TFrmEditCustomer partner(nullptr, &t->db());
            walk(QStringLiteral("TFrmEditCustomer"), &partner);
            finance::TFrmEditCustomerPaymentAccept opening(finance::OpeningBalanceRow{}, nullptr, &t->db());
            walk(QStringLiteral("TFrmEditCustomerPaymentAccept"), &opening);
        }
        QVERIFY2(plain.isEmpty(), qPrintable(plain.join(QStringLiteral(", "))));
        // The company options, the opening balances, the partner's payment
        // days, the query keyword, the bill of materials' unit price at least.
        QVERIFY(boxes >= 10);
    }

    // With KELVO_SHOTS set to a folder: the main window with the home page,
    // then with screens opened over it, as a user sees them.
    void pictures()
    {
        const QString shots = qEnvironmentVariable("KELVO_SHOTS");
        if (shots.isEmpty())
            QSKIP("KELVO_SHOTS not set");
        ui::MessageRecorder rec;
        ui::showForm(QStringLiteral("FrmNav"));
        settle();
        main->grab().save(shots + "/windows-0-home.png");
        int n = 1;
        for (const char *form : {"FrmSales", "FrmFindStocks", "FrmBase", "FrmUser", "FrmQuotation", "frmAccountMove"}) {
            ui::showForm(QString::fromLatin1(form));
            settle();
            main->grab().save(QStringLiteral("%1/windows-%2-%3.png").arg(shots).arg(n++).arg(QString::fromLatin1(form)));
        }
        // Back to the home page through its tab.
        main->mdiArea()->setActiveSubWindow(frameOf(QStringLiteral("FrmNav")));
        settle();
        main->grab().save(shots + "/windows-9-home-again.png");
    }
};

KELVO_TEST_MAIN(TestWindows)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_windows.moc"
