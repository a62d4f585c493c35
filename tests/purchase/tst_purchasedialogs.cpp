// KELVO_DB_TEST
// The purchasing forms with their installed dialogs: 单据设置 opens the
// kind's settings dialog and the form reads the settings again after it;
// 查询 opens the kind's search dialog, OK reopens the list and Cancel
// leaves it; the order's 选单 opens the sales-order picker and its grid menu
// offers 依商品类别转入 while a new order is entered. Also renders every
// dialog kind.
#include "platform/session.h"
#include "db/database.h"
#include "documents/documentlines.h"
#include "fixtures.h"
#include "gui/dialogdriver.h"
#include "gui/dialogfixture.h"
#include "platform/messagebox.h"
#include "purchase/frmbackout.h"
#include "purchase/frmselectdeptspeakfor.h"
#include "purchase/frmselectsalesspeakfor1.h"
#include "purchase/frmspeakfor.h"
#include "purchase/frmstockin.h"
#include "purchase/purchasedialogs.h"
#include "testdb.h"

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::purchase;

namespace {

const QDate kToday(2026, 6, 10);

struct Kind {
    const char *name;
    const char *formName;
    std::function<documents::DocumentForm *()> make;
    const char *settingsTitle;
    const char *searchTitle;
    const char *prefix;
};
const Kind kKinds[] = {
    {"receipt", "FrmStockin", [] { return new TFrmStockin; }, "采购入库单参数设置", "采购入库单资料查询", "Stockin"},
    {"order", "FrmSpeakfor", [] { return new TFrmSpeakfor; }, "采购单参数设置", "采购单资料查询", "Speakfor"},
    {"return", "FrmBackOut", [] { return new TFrmBackOut; }, "采购退货单参数设置", "退货单资料查询", "Backout"},
};

class Fixture {
public:
    test::TestDatabase t;
    db::Database &db = t.db();
    test::TestUser user{db, "T01"};
    QTemporaryDir dir;

    explicit Fixture(const Kind &k)
    {
        t.installAsAppDb();
        const QString p = QString::fromLatin1(k.prefix);
        for (const char *no : {"P1", "P2"})
            test::seedExec(db, "Insert Into " + p + "MasterTable (" + p + "No, " + p + "Date, " + p +
                        "CheckStatus) Values (:n, '2026-06-10', '未审核')",
                    {{"n", no}});
        user.grant(k.formName).logIn(kToday);
        login().ExePath = dir.path() + "/";
    }
};

}  // namespace

class TestPurchaseDialogs : public QObject {
    Q_OBJECT
private slots:
    void forms_data()
    {
        QTest::addColumn<int>("kind");
        for (int i = 0; i < 3; ++i)
            QTest::newRow(kKinds[i].name) << i;
    }

    void forms()
    {
        QFETCH(int, kind);
        const Kind &k = kKinds[kind];
        Fixture f(k);
        std::unique_ptr<documents::DocumentForm> w(k.make());
        w->resize(1100, 680);
        w->show();
        QCOMPARE(w->listCount(), 2);
        QVERIFY(w->SetButton->isEnabled());
        QVERIFY(w->SearchButton->isEnabled());

        // 单据设置: the kind's dialog; OK stores, and the form reads it again.
        QCOMPARE(test::answerDialogOf(w->SetButton, test::typeDiscount("88")), QString(k.settingsTitle));
        QCOMPARE(w->settings().defaultDiscount(), 88.0);

        // 查询: Cancel leaves the list, OK reopens it with the conditions.
        QCOMPARE(test::answerDialogOf(w->SearchButton, [](QDialog *d) { d->reject(); }), QString(k.searchTitle));
        QCOMPARE(w->listCount(), 2);
        QCOMPARE(test::answerDialogOf(w->SearchButton, test::searchNumber("chk_" + QString(k.prefix) + "No", "2")),
                 QString(k.searchTitle));
        QCOMPARE(w->listCount(), 1);
        QCOMPARE(w->currentNumber(), QString("P2"));
    }

    // The order: 选单 opens the sales-order picker; the grid menu offers the
    // conversion during a new order only.
    void orderPickerAndConversionItem()
    {
        Fixture f(kKinds[1]);
        TFrmSpeakfor w;
        w.resize(1100, 680);
        w.show();
        QAction *item = w.lines()->popupMenu()->findChild<QAction *>("ItemTypeConversion");
        QVERIFY(item);
        emit w.lines()->popupMenu()->aboutToShow();
        QVERIFY(!item->isEnabled());
        w.AddButtonClick();
        emit w.lines()->popupMenu()->aboutToShow();
        QVERIFY(item->isEnabled());

        test::DialogDriver driver;
        QString title;
        driver.onDialog([&](QDialog *d) {
            title = d->windowTitle();
            d->reject();
        });
        w.SelectButton->trigger();
        QVERIFY(driver.done());
        QCOMPARE(title, QString("销售订单选择"));
        driver.onDialog([&](QDialog *d) {
            title = d->windowTitle();
            d->reject();
        });
        item->trigger();
        QVERIFY(driver.done());
        QCOMPARE(title, QString("依商品类别转入订单"));
    }

    void pictures()
    {
        Fixture f(kKinds[0]);
        QCOMPARE(test::saveDialogPictures({
                     {"setstockin", new TfrmSetStockin("T01", nullptr, &f.db)},
                     {"setspeakfor", new TfrmSetSpeakfor("T01", nullptr, &f.db)},
                     {"setbackout", new TfrmSetBackout("T01", nullptr, &f.db)},
                     {"stockinsearch", new TFrmStockinSearchCondition(nullptr, &f.db)},
                     {"speakforsearch", new TFrmSpeakforSearchCondition(nullptr, &f.db)},
                     {"backoutsearch", new TFrmBackoutSearchCondition(nullptr, &f.db)},
                     {"selectsalesspeakfor1", new TFrmSelectSalesSpeakfor1(nullptr, &f.db)},
                     {"selectdeptspeakfor", new TfrmSelectDeptSpeakfor(nullptr, &f.db)},
                 }),
                 QStringList());
    }
};

KELVO_TEST_MAIN(TestPurchaseDialogs)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_purchasedialogs.moc"
