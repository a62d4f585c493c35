// KELVO_DB_TEST
// The payment form (付款单) and the receipt form (收款单), one form on two
// sides, driven as a user does: each type saved and deleted with the
// tables checked, a change moving to another account, the grid's tools,
// the refusals before the transaction, and the write-off picker.
#include "platform/session.h"
#include "core/moneydocs.h"
#include "core/moneyposting.h"
#include "db/database.h"
#include "dialogdriver.h"
#include "finance/frmaccept.h"
#include "finance/frmdue.h"
#include "finance/writeoffpicker.h"
#include "fixtures.h"
#include "moneyfixture.h"
#include "platform/linegrid.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "screenfixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::finance;
using posting::Side;
using test::typeInto;

namespace {

const QDate kToday(2026, 6, 10);

QString fmt(double v) { return QString::number(v, 'f', 2); }

}  // namespace

class TstMoneyForms : public QObject, private test::DocumentFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void typesSavedAndDeleted_data();
    void typesSavedAndDeleted();
    void changeToAnotherAccount_data();
    void changeToAnotherAccount();
    void allocateAndPayAll_data();
    void allocateAndPayAll();
    void allocateBeyondMoneyRefused();
    void amountCellCheck_data();
    void amountCellCheck();
    void refusalsBeforeTransaction_data();
    void refusalsBeforeTransaction();
    void whatIsOpenNowGoesThroughAtOnce_data();
    void whatIsOpenNowGoesThroughAtOnce();
    void refusedSaveReadsOpenAmountsAnew_data();
    void refusedSaveReadsOpenAmountsAnew();
    void picker_data();
    void picker();
    void typeChangeAndWriteOffButton_data();
    void typeChangeAndWriteOffButton();
    void settingsAndSaveAndNew_data();
    void settingsAndSaveAndNew();
    void storedDocumentGuards_data();
    void storedDocumentGuards();
    void doubleClickOpensSource_data();
    void doubleClickOpensSource();
    void pictures();

private:
    Side side = Side::Payable;
    std::unique_ptr<MoneyDocumentForm> open(Side s);
    // 新增 for P1 by E01 on account A, the partner's items loaded.
    void enter(MoneyDocumentForm &w, int type = 0, const QString &partner = "P1");
    void setType(MoneyDocumentForm &w, int type);
    void setAccount(MoneyDocumentForm &w, const QString &account);
    QString prepayment(double amount, const QString &partner = "P1");
    QString itemNo(int i) const;  // 0: the 300 item, 1: the −50 return
    QString itemTable() const { return side == Side::Payable ? "CustomerPaymentTable" : "CustomerAcceptTable"; }
    double open(const QString &item)
    {
        return number(QStringLiteral("Select %1 From %2 Where %3 = :A1")
                          .arg(side == Side::Payable ? "CustomerPaymentNoPrice" : "CustomerAcceptNoPrice", itemTable(),
                               side == Side::Payable ? "CustomerPaymentNo" : "CustomerAcceptNo"),
                      {{"A1", item}});
    }
    double balance(const QString &account)
    {
        return number("Select AccountBalance From AccountTable Where AccountName = :A1", {{"A1", account}});
    }
    int count(const QString &table) { return int(number(QStringLiteral("Select Count(*) From %1").arg(table))); }
    QString detailTable() const { return side == Side::Payable ? "DueDetailTable" : "AcceptDetailTable"; }
    QString cxTable() const { return side == Side::Payable ? "CXTable" : "AcceptCXTable"; }
    QStringList tables()
    {
        return test::tablesRows(t->db(), {itemTable(), "AccountTable", "MoneyMoveTable",
                                          side == Side::Payable ? "DueMasterTable" : "AcceptMasterTable",
                                          detailTable(), cxTable()});
    }
    void addItems(const QString &partner, const QList<std::pair<QString, double>> &items);
    QStringList column(MoneyDocumentForm &w, int col);
};

void TstMoneyForms::init()
{
    auto &d = openDatabase();
    test::addMoneyBasics(d);
    test::seedExec(d, "Insert Into UserTable (UserTypeNo, UserNo, UserName, EnabledFlag) Values ('D1', 'E09', '王五', '离职')");
    test::addPartner(d, "G1", "丙厂商", "厂商");
    test::addPartner(d, "K1", "丁客户", "客户");
    test::addAccount(d, "B", 1000);
    addUser();
}

void TstMoneyForms::cleanup() { closeDatabase(); }

QString TstMoneyForms::itemNo(int i) const
{
    static const char *const pay[] = {"CR001", "CT001"};
    // (Ordered as the grid lists them: by number.)
    static const char *const rec[] = {"XC001", "XC002"};
    return QString::fromLatin1(side == Side::Payable ? pay[i] : rec[i]);
}

void TstMoneyForms::addItems(const QString &partner, const QList<std::pair<QString, double>> &items)
{
    posting::runDocumentTransaction(t->db(), [&] {
        const test::SeedWrites seed(t->db());  // open items as earlier documents left them
        posting::MoneyPosting m(t->db());
        for (const auto &[no, total] : items) {
            posting::OpenItem item;
            item.customerNo = partner;
            item.date = kToday;
            item.summary = "货款";
            item.number = no;
            item.total = Money::of(total);
            m.insertOpenItem(side, item);
        }
    });
}

std::unique_ptr<MoneyDocumentForm> TstMoneyForms::open(Side s)
{
    side = s;
    test::logInFor(*user, s == Side::Payable ? "FrmDue" : "FrmAccept", FormRights::all(), kToday, dir.path());
    if (s == Side::Payable)
        return test::showScreen<TFrmDue>();
    return test::showScreen<TFrmAccept>();
}

void TstMoneyForms::setType(MoneyDocumentForm &w, int type)
{
    w.ComboBox4->setCurrentIndex(type);
    w.ComboBox4Change();
}

void TstMoneyForms::setAccount(MoneyDocumentForm &w, const QString &account)
{
    w.ComboBox3->setCurrentIndex(w.ComboBox3->findText(account));
}

void TstMoneyForms::enter(MoneyDocumentForm &w, int type, const QString &partner)
{
    w.AddButtonClick();
    typeInto(w.DBEditEh2, partner);
    typeInto(w.DBEditEh1, "E01");
    setAccount(w, "A");
    if (type != 0)
        setType(w, type);
}

QString TstMoneyForms::prepayment(double amount, const QString &partner)
{
    posting::MoneyDocument d;
    d.date = kToday;
    d.person = "E01";
    d.customerNo = partner;
    d.type = moneyDocumentTypes(side)[1];
    d.accountName = "A";
    d.amount = Money::of(amount);
    return saveMoneyDocument(t->db(), side, d, {}, {}, {}, MoneySaveOptions::fromLogin(login()));
}

QStringList TstMoneyForms::column(MoneyDocumentForm &w, int col)
{
    QStringList out;
    for (int r = 0; r < w.AGrid->usedRows(1); ++r)
        out << fmt(w.AGrid->number(r, col).value_or(0));
    return out;
}

// ---------------------------------------------------------------- types

void TstMoneyForms::typesSavedAndDeleted_data()
{
    QTest::addColumn<Side>("side");
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("open");  // of the 300 item and the −50 return after the save
    QTest::addColumn<double>("moved");      // money out of (payments) or into (receipts) account A
    QTest::addColumn<int>("journal");
    QTest::addColumn<int>("details");
    QTest::addColumn<int>("writeOffs");
    for (Side s : {Side::Payable, Side::Receivable}) {
        const char *n = s == Side::Payable ? "payment" : "receipt";
        QTest::addRow("%s items", n) << s << 0 << QStringList{"0.00", "0.00"} << 250.0 << 1 << 2 << 0;
        QTest::addRow("%s prepayment", n) << s << 1 << QStringList{"300.00", "-50.00"} << 500.0 << 1 << 0 << 0;
        // The write-off consumes 300 of a prepayment of 500 booked before (its journal row).
        QTest::addRow("%s write-off", n) << s << 2 << QStringList{"0.00", "-50.00"} << 500.0 << 1 << 1 << 1;
        QTest::addRow("%s offset", n) << s << 3 << QStringList{"0.00", "0.00"} << 0.0 << 0 << 2 << 0;
    }
}

void TstMoneyForms::typesSavedAndDeleted()
{
    QFETCH(Side, side);
    QFETCH(int, type);
    QFETCH(QStringList, open);
    QFETCH(double, moved);
    QFETCH(int, journal);
    QFETCH(int, details);
    QFETCH(int, writeOffs);
    auto w = this->open(side);
    addItems("P1", {{itemNo(0), 300}, {itemNo(1), -50}});
    const QString prepaid = type == 2 ? prepayment(500) : QString();
    const QStringList before = tables();

    enter(*w, type);
    if (type == 0 || type == 3) {
        // The lookup loaded both items, each paid in full: 300 − 50.
        QCOMPARE(column(*w, 9), (QStringList{"300.00", "-50.00"}));
        QCOMPARE(w->number("DBNumberEditEh2"), 250.0);
    } else if (type == 1) {
        QCOMPARE(w->AGrid->usedRows(1), 0);
        w->setNumber("DBNumberEditEh2", 500);
    } else {
        // The return's line goes; 300 of the prepayment through 冲.
        w->AGrid->moveToCell(1, 1);
        msgs->answer(true);
        w->N3Click();
        QCOMPARE(column(*w, 9), QStringList{"300.00"});
        test::DialogDriver driver;
        driver.onDialog([](QDialog *d) {
            auto *p = qobject_cast<WriteOffPicker *>(d);
            QVERIFY(p);
            QVERIFY(p->AGrid->commitCell(0, 7, "300"));
            QVERIFY(p->SelectClick());
        });
        w->SpeedButton1Click();
        QVERIFY(driver.done());
        QCOMPARE(w->WriteOffRows, QStringList{prepaid + "|300.00"});
        QCOMPARE(w->number("DBNumberEditEh2"), 300.0);
    }
    const QString no = test::saveShown(*w);
    QVERIFY2(!no.isEmpty(), qPrintable(msgs->last()));
    QVERIFY(no.startsWith(side == Side::Payable ? "FK" : "XS"));
    QCOMPARE((QStringList{fmt(this->open(itemNo(0))), fmt(this->open(itemNo(1)))}), open);
    QCOMPARE(balance("A"), side == Side::Payable ? 1000 - moved : 1000 + moved);
    QCOMPARE(balance("B"), 1000.0);
    QCOMPARE(count("MoneyMoveTable"), journal);
    QCOMPARE(count(detailTable()), details);
    QCOMPARE(count(cxTable()), writeOffs);
    // Shown again as stored.
    QCOMPARE(w->Edit1->text(), no);
    QCOMPARE(w->ComboBox4->currentText(), moneyDocumentTypes(side)[type]);
    QCOMPARE(w->AGrid->usedRows(1), details);

    msgs->answer(true);
    w->DeleteButtonClick();
    QCOMPARE(tables(), before);
}

void TstMoneyForms::changeToAnotherAccount_data()
{
    QTest::addColumn<Side>("side");
    QTest::newRow("payment") << Side::Payable;
    QTest::newRow("receipt") << Side::Receivable;
}

void TstMoneyForms::changeToAnotherAccount()
{
    QFETCH(Side, side);
    auto w = open(side);
    addItems("P1", {{itemNo(0), 300}, {itemNo(1), -50}});
    enter(*w);
    const QString no = test::saveShown(*w);
    QVERIFY(!no.isEmpty());

    w->EditButtonClick();
    // Partner and type stay; 未付 is the open amount as if this document were not there.
    QVERIFY(!w->DBEditEh2->isEnabled() && !w->ComboBox4->isEnabled());
    QCOMPARE(column(*w, 8), (QStringList{"300.00", "-50.00"}));
    QVERIFY(w->AGrid->commitCell(0, 9, "250"));
    QCOMPARE(w->number("DBNumberEditEh2"), 200.0);
    setAccount(*w, "B");
    QCOMPARE(test::saveShown(*w), no);

    const double sign = side == Side::Payable ? -1 : 1;
    QCOMPARE(balance("A"), 1000.0);
    QCOMPARE(balance("B"), 1000 + sign * 200);
    QCOMPARE(test::queryRows(t->db(), "Select AccountName, MoneyMovePrice From MoneyMoveTable"),
             QStringList{"B|200.00"});
    QCOMPARE(open(itemNo(0)), 50.0);
    QCOMPARE(open(itemNo(1)), 0.0);
    QCOMPARE(w->ComboBox3->currentText(), QString("B"));
}

// ---------------------------------------------------------------- grid tools

void TstMoneyForms::allocateAndPayAll_data()
{
    QTest::addColumn<Side>("side");
    QTest::addColumn<QList<double>>("open");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QStringList>("allocated");
    QTest::addColumn<double>("total");
    for (Side s : {Side::Payable, Side::Receivable}) {
        const char *n = s == Side::Payable ? "payment" : "receipt";
        QTest::addRow("%s 120 over 100/50/30", n)
            << s << QList<double>{100, 50, 30} << 120.0 << QStringList{"100.00", "20.00", "0.00"} << 120.0;
        QTest::addRow("%s 120 over -50/100/80", n)
            << s << QList<double>{-50, 100, 80} << 120.0 << QStringList{"-50.00", "100.00", "70.00"} << 120.0;
        QTest::addRow("%s 160 over 100/-30/50", n)
            << s << QList<double>{100, -30, 50} << 160.0 << QStringList{"100.00", "-30.00", "50.00"} << 120.0;
    }
}

void TstMoneyForms::allocateAndPayAll()
{
    QFETCH(Side, side);
    QFETCH(QList<double>, open);
    QFETCH(double, amount);
    QFETCH(QStringList, allocated);
    QFETCH(double, total);
    auto w = this->open(side);
    // The hint line speaks of the side's own open items.
    QStringList tips;
    for (QLabel *l : w->TipBar->findChildren<QLabel *>())
        tips << l->text();
    const QString tip = tips.join('|');
    const bool pay = side == Side::Payable;
    QVERIFY2(tip.contains(pay ? "应付帐款" : "应收帐款") && !tip.contains(pay ? "应收帐款" : "应付帐款"), qPrintable(tip));
    QVERIFY2(tip.contains(pay ? "全部支付" : "自动支付"), qPrintable(tip));
    if (qEnvironmentVariableIsSet("KELVO_SHOTS")) {
        w->resize(1100, 600);
        w->grab().save(QDir(qEnvironmentVariable("KELVO_SHOTS")).filePath(pay ? "payment-hint.png" : "receipt-hint.png"));
    }
    QList<std::pair<QString, double>> items;
    QStringList opens;
    for (int i = 0; i < open.size(); ++i) {
        items.append({QStringLiteral("Q%1").arg(i + 1), open[i]});
        opens << fmt(open[i]);
    }
    addItems("P1", items);
    enter(*w);
    w->setNumber("DBNumberEditEh2", amount);
    w->N2Click();
    QCOMPARE(column(*w, 9), allocated);
    QCOMPARE(w->number("DBNumberEditEh1"), total);
    QCOMPARE(w->number("DBNumberEditEh2"), amount);  // as typed

    w->N1Click();
    QCOMPARE(column(*w, 9), opens);
    double sum = 0;
    for (double o : open)
        sum += o;
    QCOMPARE(w->number("DBNumberEditEh2"), sum);
}

// An amount to allocate that money cannot hold is refused on its field
// and the lines keep what they had.
void TstMoneyForms::allocateBeyondMoneyRefused()
{
    auto w = this->open(Side::Payable);
    addItems("P1", {{"Q1", 100}, {"Q2", 50}});
    enter(*w);
    w->AGrid->commitCell(0, 9, "30");
    const QStringList before = column(*w, 9);
    const double total = w->number("DBNumberEditEh1");
    w->setNumber("DBNumberEditEh2", 1e16);
    w->N2Click();
    QCOMPARE(msgs->last(), QString("付款金额不是有效的金额或超出可记录的范围，请您重新录入。"));
    QCOMPARE(column(*w, 9), before);
    QCOMPARE(w->number("DBNumberEditEh1"), total);
    if (qEnvironmentVariableIsSet("KELVO_SHOTS")) {
        w->resize(1100, 600);
        w->grab().save(QDir(qEnvironmentVariable("KELVO_SHOTS")).filePath("payment-allocate-refused.png"));
    }
}

void TstMoneyForms::amountCellCheck_data()
{
    QTest::addColumn<double>("open");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    const QString bigger = "本次付款不可大于未付金额！", smaller = "本次付款不可小于未付金额！";
    for (const char *v : {"100", "40", "0"})
        QTest::addRow("open 100, %s", v) << 100.0 << v << QString();
    QTest::newRow("open 100, 100.01") << 100.0 << "100.01" << bigger;
    // A line never goes against its item: nothing taken back from an item
    // that is owed, nothing paid further on a return's.
    QTest::newRow("open 100, -10") << 100.0 << "-10" << QString("本次付款不可小于零，请您重新录入。");
    QTest::newRow("open 100, -0.01") << 100.0 << "-0.01" << QString("本次付款不可小于零，请您重新录入。");
    for (const char *v : {"-50", "-20", "0"})
        QTest::addRow("open -50, %s", v) << -50.0 << v << QString();
    QTest::newRow("open -50, 30") << -50.0 << "30" << QString("本次付款不可大于零，请您重新录入。");
    QTest::newRow("open -50, -60") << -50.0 << "-60" << smaller;
    // Equal to what is open, to the cent: taken.
    QTest::newRow("open 1.83, 1.83") << 1.83 << "1.83" << QString();
    QTest::newRow("open -1.83, -1.83") << -1.83 << "-1.83" << QString();
}

void TstMoneyForms::amountCellCheck()
{
    QFETCH(double, open);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    auto w = this->open(Side::Payable);
    addItems("P1", {{"Q1", open}});
    enter(*w);
    w->AGrid->commitCell(0, 9, typed);
    QCOMPARE(msgs->last(), message);
    if (message.isEmpty())
        QCOMPARE(w->number("DBNumberEditEh1"), typed.toDouble());
}

// ---------------------------------------------------------------- refusals

namespace {
enum Refusal { NoPerson, PersonLeft, WrongPartner, NoAccount, TotalDiffers, NoLines, PaidElsewhere };
}

void TstMoneyForms::refusalsBeforeTransaction_data()
{
    QTest::addColumn<Side>("side");
    QTest::addColumn<int>("refusal");
    QTest::addColumn<QString>("message");
    const QString person = "经办人资料录入有误，请您重新录入。";
    const QString paid = "此单款项可能被其它用户支付，本次付款金额不可大于未付金额！";
    const QString received = "此单款项可能被其它用户收取，本次收款金额不可大于未收金额！";
    struct Row {
        const char *name;
        int refusal;
        QString payment, receipt;
    };
    const Row rows[] = {
        {"no person", NoPerson, person, person},
        {"person left", PersonLeft, person, person},
        {"partner of the other kind", WrongPartner, "客户资料录入有误，请您重新录入。", "客户资料录入不合法，请您重新录入。"},
        {"no account", NoAccount, "您必需选择一个有效的付款帐号。", "收款帐号不可为空，请您重新录入。"},
        {"total differs", TotalDiffers, "当付款类型不为预付款时，付款金额需等于本次付款合计！",
         "当收款类型不为预收款时，收款金额需等于本次付款合计！"},
        {"no lines", NoLines, "当付款类型不为预付款时，必需有付款明细！", "当收款类型不为预收款时，必需有收款明细！"},
        {"paid elsewhere", PaidElsewhere, paid + "\n现未付金额【260.00】，本次付款金额【300.00】。",
         received + "\n现未收金额【260.00】，本次收款金额【300.00】。"},
    };
    for (const Row &r : rows) {
        QTest::addRow("payment, %s", r.name) << Side::Payable << r.refusal << r.payment;
        QTest::addRow("receipt, %s", r.name) << Side::Receivable << r.refusal << r.receipt;
    }
}

void TstMoneyForms::refusalsBeforeTransaction()
{
    QFETCH(Side, side);
    QFETCH(int, refusal);
    QFETCH(QString, message);
    auto w = open(side);
    addItems("P1", {{itemNo(0), 300}, {itemNo(1), -50}});
    enter(*w);
    switch (refusal) {
    case NoPerson:
        w->DBEditEh1->clearRecord();
        break;
    case PersonLeft:
        w->DBEditEh1->setRecord("E09", "王五");
        break;
    case WrongPartner:
        w->DBEditEh2->setRecord(side == Side::Payable ? "K1" : "G1", "?");
        break;
    case NoAccount:
        w->ComboBox3->setCurrentIndex(-1);
        break;
    case TotalDiffers:
        w->setNumber("DBNumberEditEh2", 200);
        break;
    case NoLines:
        typeInto(w->DBEditEh2, "P2");
        break;
    case PaidElsewhere:
        // Another workstation settles 40 after the lines were loaded.
        test::seedExec(t->db(), QStringLiteral("Update %1 Set %2 = %2 - 40 Where %3 = :A1")
                         .arg(itemTable(), side == Side::Payable ? "CustomerPaymentNoPrice" : "CustomerAcceptNoPrice",
                              side == Side::Payable ? "CustomerPaymentNo" : "CustomerAcceptNo"),
                     {{"A1", itemNo(0)}});
        break;
    }
    const QStringList before = tables();
    QCOMPARE(test::saveShown(*w), QString());
    QCOMPARE(msgs->last(), message);
    QVERIFY(w->inEntry());
    QCOMPARE(tables(), before);
}

// Two documents prepared from the same open amount: the second is refused
// (another workstation settled part of the item meanwhile), and the form
// then shows the item as it now stands, so that the next 保存 of what is
// open now goes through instead of being refused again and again.
// Two workstations on one sale of 2.83: the other receives 1.00 after this
// screen read the item; the 1.83 still open, typed here, is stored at the
// first 保存.
void TstMoneyForms::whatIsOpenNowGoesThroughAtOnce_data()
{
    QTest::addColumn<Side>("side");
    QTest::newRow("payment") << Side::Payable;
    QTest::newRow("receipt") << Side::Receivable;
}

void TstMoneyForms::whatIsOpenNowGoesThroughAtOnce()
{
    QFETCH(Side, side);
    auto w = open(side);
    addItems("P1", {{itemNo(0), 2.83}});
    enter(*w);
    QCOMPARE(column(*w, w->lineColumn(LineRole::OpenAmount)), (QStringList{"2.83"}));
    {
        std::unique_ptr<db::Database> other = t->connectAgain();
        posting::MoneyDocument d;
        d.date = kToday;
        d.person = "E01";
        d.customerNo = "P1";
        d.type = moneyDocumentTypes(side)[0];
        d.accountName = "A";
        d.paymentType = "现金";
        d.amount = Money::of(1);
        posting::MoneyDocumentLine l;
        l.appNo = itemNo(0);
        l.appDate = kToday;
        l.total = l.payable = l.openBefore = Money::of(2.83);
        l.amount = Money::of(1);
        saveMoneyDocument(*other, side, d, {l}, {}, {}, MoneySaveOptions::fromLogin(login()));
    }
    QVERIFY(w->AGrid->commitCell(0, 9, "1.83"));
    w->setNumber("DBNumberEditEh2", 1.83);
    msgs->clear();
    const QString saved = test::saveShown(*w);
    QVERIFY2(!saved.isEmpty(), qPrintable(msgs->last()));
    QCOMPARE(open(itemNo(0)), 0.0);
    QCOMPARE(number(QStringLiteral("Select Sum(%1) From %2").arg(side == Side::Payable ? "DueDetailPrice" : "AcceptDetailPrice",
                                                                   detailTable())),
             2.83);
}

void TstMoneyForms::refusedSaveReadsOpenAmountsAnew_data()
{
    QTest::addColumn<Side>("side");
    QTest::newRow("payment") << Side::Payable;
    QTest::newRow("receipt") << Side::Receivable;
}

void TstMoneyForms::refusedSaveReadsOpenAmountsAnew()
{
    QFETCH(Side, side);
    auto w = open(side);
    addItems("P1", {{itemNo(0), 300}, {itemNo(1), -50}});
    enter(*w);
    const int openColumn = w->lineColumn(LineRole::OpenAmount);
    const int settledColumn = w->lineColumn(LineRole::SettledAmount);
    QCOMPARE(column(*w, openColumn), (QStringList{"300.00", "-50.00"}));
    // The other workstation settles 40 of the first item, on a connection
    // of its own.
    test::seedExec(t->connectAgain(), QStringLiteral("Update %1 Set %2 = %2 - 40, %3 = %3 + 40 Where %4 = :A1")
            .arg(itemTable(), side == Side::Payable ? "CustomerPaymentNoPrice" : "CustomerAcceptNoPrice",
                 side == Side::Payable ? "CustomerPaymentOkPrice" : "CustomerAcceptOkPrice",
                 side == Side::Payable ? "CustomerPaymentNo" : "CustomerAcceptNo"),
        {{"A1", itemNo(0)}});
    QCOMPARE(open(itemNo(0)), 260.0);
    const QStringList before = tables();
    QCOMPARE(test::saveShown(*w), QString());
    QCOMPARE(msgs->last(), side == Side::Payable
                               ? QString("此单款项可能被其它用户支付，本次付款金额不可大于未付金额！\n现未付金额【260.00】，本次付款金额【300.00】。")
                               : QString("此单款项可能被其它用户收取，本次收款金额不可大于未收金额！\n现未收金额【260.00】，本次收款金额【300.00】。"));
    QVERIFY(w->inEntry());
    QCOMPARE(tables(), before);
    // The item as it stands now; what was typed stays.
    QCOMPARE(column(*w, openColumn), (QStringList{"260.00", "-50.00"}));
    QCOMPARE(column(*w, settledColumn), (QStringList{"40.00", "0.00"}));
    QCOMPARE(column(*w, 9), (QStringList{"300.00", "-50.00"}));
    // Asked for more than is open now, the next 保存 says so.
    msgs->clear();
    QCOMPARE(test::saveShown(*w), QString());
    QCOMPARE(msgs->last(), side == Side::Payable ? QString("本次付款金额不可大于未付金额！")
                                                 : QString("本次收款金额不可大于未收金额！"));
    // What is open now goes through.
    w->N1Click();
    const QString number = test::saveShown(*w);
    QVERIFY2(!number.isEmpty(), qPrintable(msgs->last()));
    QCOMPARE(open(itemNo(0)), 0.0);
    QCOMPARE(open(itemNo(1)), 0.0);
}

// ---------------------------------------------------------------- picker

void TstMoneyForms::picker_data()
{
    QTest::addColumn<Side>("side");
    QTest::newRow("payment") << Side::Payable;
    QTest::newRow("receipt") << Side::Receivable;
}

void TstMoneyForms::picker()
{
    QFETCH(Side, side);
    auto w = open(side);
    addItems("P1", {{itemNo(0), 300}, {itemNo(1), -50}});
    const QString big = prepayment(500), small = prepayment(200);
    prepayment(70, "P2");  // another partner's
    // A document that consumes 150 of the small one.
    auto consume = [&](double amount) {
        posting::MoneyDocument d;
        d.date = kToday;
        d.person = "E01";
        d.customerNo = "P1";
        d.type = moneyDocumentTypes(side)[2];
        d.accountName = "A";
        d.amount = Money::of(amount);
        posting::MoneyDocumentLine l;
        l.appNo = itemNo(0);
        l.openBefore = Money::of(open(itemNo(0)));
        l.amount = Money::of(amount);
        return saveMoneyDocument(t->db(), side, d, {l}, {{small, Money::of(amount)}}, {}, MoneySaveOptions::fromLogin(login()));
    };
    consume(150);

    auto rows = [](WriteOffPicker &p) {
        QStringList out;
        for (int r = 0; r < p.AGrid->rowCount(); ++r) {
            QStringList cells{p.AGrid->text(r, 1)};
            for (int c = 4; c <= 7; ++c)
                cells << p.AGrid->text(r, c);
            out << cells.join('|');
        }
        return out;
    };
    {
        WriteOffPicker p(side, nullptr, &t->db());
        p.PickerMode = 1;
        p.PartnerNo = "P1";
        p.PartnerName = "甲公司";
        p.FormShow();
        QCOMPARE(p.Edit1->text(), QString("甲公司"));
        QCOMPARE(rows(p), (QStringList{big + "|500.00|0.00|500.00|0.00", small + "|200.00|150.00|50.00|0.00"}));

        // 选择's refusals, each keeping the dialog open.
        const struct {
            int row;
            const char *typed;
            QString message;
        } refusals[] = {
            {1, "60", "本次冲销不可大于未冲金额！"},
            {1, "0", "本次冲销总额不可为零！"},
            {0, "-10", "本次冲销不可小于零！"},
        };
        for (const auto &r : refusals) {
            p.AGrid->commitCell(r.row, 7, r.typed);
            QVERIFY(!p.SelectClick());
            QCOMPARE(msgs->last(), r.message);
        }
        QVERIFY(p.AGrid->commitCell(0, 7, "300"));
        QVERIFY(p.SelectClick());
        QCOMPARE(p.WriteOffRows, QStringList{big + "|300.00"});
        QCOMPARE(p.WriteOffTotal, 300.0);
    }

    // A document that took the rest of the small one: when it is changed,
    // that prepayment is listed with its own amount counted back.
    consume(50);
    WriteOffPicker p(side, nullptr, &t->db());
    p.PickerMode = 2;
    p.PartnerNo = "P1";
    p.WriteOffRows = {small + "|50"};
    p.FormShow();
    QCOMPARE(rows(p), (QStringList{big + "|500.00|0.00|500.00|0.00", small + "|200.00|150.00|50.00|50.00", "||||"}));
    QCOMPARE(p.total(), 50.0);
}

void TstMoneyForms::typeChangeAndWriteOffButton_data()
{
    QTest::addColumn<Side>("side");
    QTest::addColumn<QString>("typeRefusal");
    QTest::addColumn<QString>("buttonRefusal");
    QTest::newRow("payment") << Side::Payable << "您必需指定付款单位！" << "您必需指定付款单位！";
    QTest::newRow("receipt") << Side::Receivable << "您必需选择或录入收款单位！" << "尚未指定单位无法进行预收款冲销！";
}

void TstMoneyForms::typeChangeAndWriteOffButton()
{
    QFETCH(Side, side);
    QFETCH(QString, typeRefusal);
    QFETCH(QString, buttonRefusal);
    auto w = open(side);
    addItems("P1", {{itemNo(0), 300}, {itemNo(1), -50}});
    // Without a partner: the type and 冲 are refused.
    w->AddButtonClick();
    setType(*w, 2);
    QCOMPARE(msgs->last(), typeRefusal);
    QVERIFY(w->SpeedButton1->isEnabled());
    w->SpeedButton1Click();
    QCOMPARE(msgs->last(), buttonRefusal);
    // The prepayment has no lines; back to the items, they come again.
    typeInto(w->DBEditEh2, "P1");
    setType(*w, 1);
    QCOMPARE(w->AGrid->usedRows(1), 0);
    QCOMPARE(w->number("DBNumberEditEh2"), 0.0);
    setType(*w, 0);
    QVERIFY(!w->SpeedButton1->isEnabled());
    QCOMPARE(column(*w, 9), (QStringList{"300.00", "-50.00"}));
    QCOMPARE(w->number("DBNumberEditEh2"), 250.0);
}

// ---------------------------------------------------------------- settings, guards

void TstMoneyForms::settingsAndSaveAndNew_data()
{
    QTest::addColumn<Side>("side");
    QTest::newRow("payment") << Side::Payable;
    QTest::newRow("receipt") << Side::Receivable;
}

void TstMoneyForms::settingsAndSaveAndNew()
{
    QFETCH(Side, side);
    test::seedExec(t->db(), QStringLiteral("Insert Into %1 (UserNo, AutoPayment, PaymentType, DefaultAccountName, AutoPerson, "
                                "AutoPrint) Values ('T01', 0, '现金', 'B', 'E01', 0)")
                     .arg(side == Side::Payable ? "DueSetTable" : "AcceptSetTable"));
    auto w = open(side);
    addItems("P1", {{itemNo(0), 300}, {itemNo(1), -50}});
    auto presets = [&] {
        QCOMPARE(w->DBEditEh1->text(), QString("张三"));
        QCOMPARE(w->DBEditEh4->Hint(), QString("D1"));
        QCOMPARE(w->ComboBox2->currentText(), QString("现金"));
        QCOMPARE(w->ComboBox3->currentText(), QString("B"));
    };
    w->AddButtonClick();
    presets();
    typeInto(w->DBEditEh2, "P1");
    // AutoPayment off: the amount does not follow the lines.
    QCOMPARE(w->number("DBNumberEditEh1"), 250.0);
    QCOMPARE(w->number("DBNumberEditEh2"), 0.0);
    w->setNumber("DBNumberEditEh2", 250);
    w->SaveAndNewButtonClick();
    QCOMPARE(count(side == Side::Payable ? "DueMasterTable" : "AcceptMasterTable"), 1);
    QCOMPARE(balance("B"), side == Side::Payable ? 750.0 : 1250.0);
    // A new document at once, with the presets again.
    QVERIFY(w->inEntry() && w->AddMode == 1);
    QVERIFY(w->Edit1->text().isEmpty());
    QCOMPARE(w->AGrid->usedRows(1), 0);
    presets();
}

void TstMoneyForms::storedDocumentGuards_data()
{
    QTest::addColumn<Side>("side");
    QTest::addColumn<QString>("consumed");  // %1 the consumer, %2 the work
    QTest::newRow("payment") << Side::Payable << "当前预付款已被单号为【%1】的付款单所冲销,您无法进行%2作业！";
    QTest::newRow("receipt") << Side::Receivable << "当前预收款已被单号为【%1】的收款单所冲销,您无法进行%2作业！";
}

void TstMoneyForms::storedDocumentGuards()
{
    QFETCH(Side, side);
    QFETCH(QString, consumed);
    auto w = open(side);
    addItems("P1", {{itemNo(0), 300}, {itemNo(1), -50}});
    const QString prepaid = prepayment(500);
    posting::MoneyDocument d;
    d.date = kToday;
    d.person = "E01";
    d.customerNo = "P1";
    d.type = moneyDocumentTypes(side)[2];
    d.accountName = "A";
    d.amount = Money::of(300);
    posting::MoneyDocumentLine l;
    l.appNo = itemNo(0);
    l.openBefore = Money::of(300);
    l.amount = Money::of(300);
    const QString consumer =
        saveMoneyDocument(t->db(), side, d, {l}, {{prepaid, Money::of(300)}}, {}, MoneySaveOptions::fromLogin(login()));
    const QStringList before = tables();

    // A consumed prepayment can be neither deleted nor changed.
    QVERIFY(w->OpenByNumber(prepaid));
    w->DeleteButtonClick();
    QCOMPARE(msgs->last(), consumed.arg(consumer, "删除"));
    w->EditButtonClick();
    w->SaveButtonClick();
    QCOMPARE(msgs->last(), consumed.arg(consumer, "修改"));
    QVERIFY(w->inEntry());
    w->CancelButtonClick();
    QCOMPARE(tables(), before);

    // Changed at another workstation while being modified: refused, shown as stored.
    QVERIFY(w->OpenByNumber(consumer));
    w->EditButtonClick();
    test::seedExec(t->db(), QStringLiteral("Update %1 Set %2 = 'elsewhere' Where %3 = :A1")
                     .arg(side == Side::Payable ? "DueMasterTable" : "AcceptMasterTable",
                          side == Side::Payable ? "DueNote" : "AcceptNote", side == Side::Payable ? "DueNo" : "AcceptNo"),
                 {{"A1", consumer}});
    w->SaveButtonClick();
    QCOMPARE(msgs->last(), QString("当前单据已被其它用户所更改，本次修改无效，系统将为您获取最新的更改数据！"));
    QVERIFY(!w->inEntry());
    QCOMPARE(w->Edit5->text(), QString("elsewhere"));

    // The consumer deleted first frees the prepayment.
    msgs->answer(true);
    w->DeleteButtonClick();
    QVERIFY(w->OpenByNumber(prepaid));
    msgs->answer(true);
    w->DeleteButtonClick();
    QCOMPARE(count(side == Side::Payable ? "DueMasterTable" : "AcceptMasterTable"), 0);
    QCOMPARE(open(itemNo(0)), 300.0);
    QCOMPARE(balance("A"), 1000.0);
}

// ---------------------------------------------------------------- drill-down

void TstMoneyForms::doubleClickOpensSource_data()
{
    QTest::addColumn<Side>("side");
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("message");
    // The user has no right on the source forms: the permission test is what shows.
    const QString refused = "您不具备使用本程式的权限！";
    QTest::newRow("receipt line") << Side::Payable << "CR001" << 1 << refused;
    QTest::newRow("return line") << Side::Payable << "CT001" << 1 << refused;
    QTest::newRow("statement line") << Side::Payable << "RD001" << 1 << refused;
    QTest::newRow("other column") << Side::Payable << "CR001" << 3 << QString();
    QTest::newRow("opening item") << Side::Payable << "00000000000" << 1 << QString();
    QTest::newRow("delivery line") << Side::Receivable << "XC001" << 1 << refused;
    QTest::newRow("sales return line") << Side::Receivable << "ST001" << 1 << refused;
    QTest::newRow("purchase number on a receipt") << Side::Receivable << "CR001" << 1 << QString();
}

void TstMoneyForms::doubleClickOpensSource()
{
    QFETCH(Side, side);
    QFETCH(QString, number);
    QFETCH(int, col);
    QFETCH(QString, message);
    auto w = open(side);
    addItems("P1", {{number, 100}});
    enter(*w);
    w->CancelButtonClick();  // works in every state
    w->AGrid->setText(0, 1, number);
    w->AGridDblClickCell(0, col);
    QCOMPARE(msgs->last(), message);
}

// ---------------------------------------------------------------- pictures

void TstMoneyForms::pictures()
{
    const QString shots = qEnvironmentVariable("KELVO_SHOTS");
    for (Side s : {Side::Payable, Side::Receivable}) {
        auto w = open(s);
        addItems("P1", {{itemNo(0), 300}, {itemNo(1), -50}});
        const QString prepaid = prepayment(500);
        enter(*w);
        QVERIFY(!w->grab().isNull());
        if (!shots.isEmpty())
            w->grab().save(shots + (s == Side::Payable ? "/due.png" : "/accept.png"));
        WriteOffPicker p(s, nullptr, &t->db());
        p.PartnerNo = "P1";
        p.PartnerName = "甲公司";
        p.WriteOffRows = {prepaid + "|120"};
        p.show();
        QVERIFY(!p.grab().isNull());
        if (!shots.isEmpty())
            p.grab().save(shots + (s == Side::Payable ? "/cxselect.png" : "/selectacceptcx.png"));
        w->CancelButtonClick();
    }
}

KELVO_TEST_MAIN(TstMoneyForms)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_moneyforms.moc"
