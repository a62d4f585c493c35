// KELVO_DB_TEST
// Amounts typed key by key into the amount boxes of a document (优惠金额
// of 采购入库单), a cash document (the amount cell of 其它收入单) and an
// account (帐号余额), saved through the windows and read back from the
// database: what is stored is the typed decimal to the last place, or the
// box refuses it naming itself and the bound of amounts, and nothing of it
// is stored. The amounts are drawn around every power of ten up to the
// bound and beyond it, at two and at four places.

#include "../sales/documentfixture.h"
#include "headerboxes.h"
#include "finance/frmotheraccept.h"
#include "masterdata/frmaccount.h"
#include "masterdata/frmeditaccount.h"
#include "platform/linegrid.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "platform/numberbox.h"
#include "platform/session.h"
#include "purchase/frmstockin.h"
#include "screenfixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

namespace {

const QDate kToday(2030, 1, 15);

// The bound, as the rule states it: no amount beyond ±100,000,000,000.
const QString kBoundDigits = "100000000000";

// One typed amount and what the rule says of it, worked out on its digits
// alone (no number type of the program's is used).
struct Drawn {
    QString typed;  // the keys: sign, digits with or without commas, point, fraction
    QString exact;  // the decimal at four places, as the database must give it back
    bool beyond = false;
};

QString withCommas(const QString &whole)
{
    QString out;
    for (int i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            out += ',';
        out += whole.at(i);
    }
    return out;
}

Drawn drawn(bool negative, QString whole, const QString &fraction, bool commas)
{
    while (whole.size() > 1 && whole.startsWith('0'))
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = "0";
    const bool fractionZero = std::all_of(fraction.cbegin(), fraction.cend(), [](QChar c) { return c == '0'; });
    const bool zero = whole == "0" && fractionZero;
    Drawn d;
    const QString sign = negative && !zero ? "-" : "";
    d.typed = sign + (commas ? withCommas(whole) : whole) + (fraction.isEmpty() ? QString() : "." + fraction);
    d.exact = sign + whole + "." + fraction.leftJustified(4, '0');
    // Beyond the bound: more whole digits than it has, or as many and more.
    d.beyond = whole.size() > kBoundDigits.size() ||
               (whole.size() == kBoundDigits.size() && (whole > kBoundDigits || !fractionZero));
    return d;
}

QString randomDigits(QRandomGenerator &g, int n, bool leadingNonZero)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QChar('0' + int(g.bounded(i == 0 && leadingNonZero ? 1 : 0, 10)));
    return s;
}

// Around every power of ten up to the bound: a unit of the last place
// below it, itself, a unit above, and a number of as many digits drawn;
// then numbers beyond the bound, up to beyond what money holds. Smallest
// first, so that the first failure is the smallest case; fixed rows last.
QList<Drawn> drawAmounts(QRandomGenerator &g, int places, bool signs)
{
    QList<Drawn> out;
    const auto sign = [&] { return signs && g.bounded(2) == 1; };
    const auto commas = [&] { return g.bounded(2) == 1; };
    const QString unitUp = QString(places - 1, '0') + "1";
    for (int k = 0; k <= 11; ++k) {
        const QString power = "1" + QString(k, '0');
        out << drawn(sign(), k == 0 ? "0" : QString(k, '9'), QString(places, '9'), commas());
        out << drawn(sign(), power, QString(), commas());
        out << drawn(sign(), power, unitUp, commas());
        out << drawn(sign(), randomDigits(g, k + 1, true), randomDigits(g, int(g.bounded(places + 1)), false), commas());
    }
    for (int n : {13, 15, 16, 20})
        out << drawn(sign(), randomDigits(g, n, true), randomDigits(g, places, false), commas());
    out << drawn(sign(), "922337203685477", places == 4 ? "5807" : "58", commas());
    // Fixed rows beside the drawn ones: amounts that came back changed or
    // were kept beyond the bound.
    if (places == 2)
        out << drawn(false, "90000000000000", "01", true) << drawn(false, "900000000000000", "01", false);
    else
        out << drawn(false, "900000000000000", "0001", true) << drawn(false, "123456789012", "3456", true);
    return out;
}

// The message names the box and the bound (written with or without
// thousands separators, as the box writes its numbers).
bool namesBoxAndBound(const QString &message, const QString &box)
{
    QString bare = message;
    bare.remove(',');
    return message.contains(box) && bare.contains("-" + kBoundDigits) && bare.contains("至" + kBoundDigits);
}

void clickAndType(QWidget *box, const QString &text)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() / 2, box->height() / 2));
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Tab);
}

using kelvo::test::typeLookup;

uint drawSeed()
{
    bool ok = false;
    const uint seed = uint(qEnvironmentVariableIntValue("KELVO_AMOUNTS_SEED", &ok));
    return ok ? seed : QRandomGenerator::global()->generate();
}

}  // namespace

class TstExactAmounts : public QObject, private test::DocumentFixture {
    Q_OBJECT

    // The column's value as a decimal of four places: the server's own
    // text of its numeric, or SQLite's double written to four places.
    QString stored(const QString &column, const QString &table, const QString &where, const db::Params &p)
    {
        if (t->isPostgres()) {
            const QVariant v = t->db().scalar(QString("SELECT CAST(%1 AS text) FROM %2 WHERE %3").arg(column, table, where), p);
            if (v.isNull())
                return "none";
            const QStringList parts = v.toString().split('.');
            return parts[0] + "." + parts.value(1).leftJustified(4, '0').left(4);
        }
        const QVariant v = t->db().scalar(QString("SELECT %1 FROM %2 WHERE %3").arg(column, table, where), p);
        if (v.isNull())
            return "none";
        const QString s = QString::number(v.toDouble(), 'f', 4);
        return s == "-0.0000" ? "0.0000" : s;
    }

    void seedRows()
    {
        auto &d = openDatabase();
        test::seedExec(d, "Insert Into UserTypeTable (UserTypeNo, UserTypeName) Values ('D1', '业务部')");
        test::seedExec(d, "Insert Into UserTable (UserTypeNo, UserNo, UserName, EnabledFlag) Values ('D1', 'E01', '张三', '在职')");
        test::addPartner(d, "P1", "甲公司", "客户/厂商");
        test::seedExec(d, "Insert Into WarehouseTable (WarehouseNo, WarehouseName) Values ('W1', '总仓')");
        test::seedExec(d, "Insert Into PaymentTypeTable (PaymentType, SEQ) Values ('现金', 1)");
        test::seedExec(d, "Insert Into InvoiceTypeTable (InvoiceType, SEQ) Values ('普通发票', 1)");
        test::seedExec(d, "Insert Into OtherAcceptTypeTable (OtherAcceptType) Values ('租金')");
        test::addAccount(d, "A", 0);
        test::seedExec(d, "Insert Into ItemTable (ItemNo, ItemName, ItemUnit, ItemUnit1, ItemUnitRelation, ItemService, "
                          "ItemInOut, EnabledFlag) Values ('A1', '螺丝', '个', '', 1, '否', '否', '正常')");
        test::openAllMonths(d, 2030);
        addUser();
        test::grantAllRights(d, "T01");
        login().ExePath = dir.path() + "/";
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    void init() { seedRows(); }
    void cleanup()
    {
        closeDatabase();
        QFile::remove(dir.filePath("kelvojxc.ini"));
    }

    void amounts_data()
    {
        QTest::addColumn<int>("places");
        QTest::newRow("two places") << 2;
        QTest::newRow("four places") << 4;
    }

    // 帐号余额资料维护, 新增: the opening balance typed, 确定 clicked; either
    // sign. Stored: the balance and its journal row.
    void account_data() { amounts_data(); }
    void account()
    {
        QFETCH(int, places);
        const uint seed = drawSeed();
        QRandomGenerator g(seed);
        const QList<Drawn> amounts = drawAmounts(g, places, true);
        test::logInFor(*user, "FrmAccount", FormRights::all(), kToday, dir.path(), {2, places, places, places});
        masterdata::TFrmAccount list(nullptr, &t->db());
        list.setAttribute(Qt::WA_DeleteOnClose, false);
        list.show();
        for (int i = 0; i < amounts.size(); ++i) {
            const Drawn &a = amounts[i];
            const QByteArray what = QString("seed %1, %2 places, case %3: typed %4").arg(seed).arg(places).arg(i).arg(a.typed).toUtf8();
            const QString name = QString("户%1").arg(i);
            masterdata::TFrmEditAccount ed(&list);
            ed.Tag = 1;
            ed.show();
            ed.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&ed));
            ed.Edit1->setText(name);
            QTest::mouseClick(ed.DBEdit1, Qt::LeftButton, {}, QPoint(ed.DBEdit1->width() - 4, ed.DBEdit1->height() / 2));
            QTest::keyClick(ed.DBEdit1, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(ed.DBEdit1, a.typed);
            msgs->clear();
            QTest::mouseClick(ed.BitBtn1, Qt::LeftButton);
            QCoreApplication::processEvents();
            const db::Params p{{"n", name}};
            if (a.beyond) {
                QVERIFY2(msgs->messages.size() == 1 && namesBoxAndBound(msgs->last(), "帐号余额"),
                         (what + "\nsaid: " + msgs->last().toUtf8()).constData());
                QVERIFY2(t->db().scalar("SELECT COUNT(*) FROM AccountTable WHERE AccountName = :n", p).toInt() == 0,
                         what.constData());
                continue;
            }
            QVERIFY2(msgs->messages.isEmpty(), (what + "\nsaid: " + msgs->last().toUtf8()).constData());
            QVERIFY2(stored("AccountBalance", "AccountTable", "AccountName = :n", p) == a.exact,
                     (what + "\nbalance " + stored("AccountBalance", "AccountTable", "AccountName = :n", p).toUtf8()).constData());
            if (a.exact != "0.0000")
                QVERIFY2(stored("MoneyMovePrice", "MoneyMoveTable", "AccountName = :n", p) == a.exact,
                         (what + "\njournal " + stored("MoneyMovePrice", "MoneyMoveTable", "AccountName = :n", p).toUtf8()).constData());
        }
    }

    // 其它收入单: a line's amount typed into its cell (F2, the keys, Tab),
    // 保存. Stored: the line, the document's total and its journal row.
    void cashDocument_data() { amounts_data(); }
    void cashDocument()
    {
        QFETCH(int, places);
        const uint seed = drawSeed();
        QRandomGenerator g(seed);
        const QList<Drawn> amounts = drawAmounts(g, places, false);
        test::logInFor(*user, "FrmOtherAccept", FormRights::all(), kToday, dir.path(), {2, places, places, places});
        auto w = test::showScreen<finance::TFrmOtherAccept>();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        for (int i = 0; i < amounts.size(); ++i) {
            const Drawn &a = amounts[i];
            if (a.exact == "0.0000")
                continue;  // a cash line is above zero
            const QByteArray what = QString("seed %1, %2 places, case %3: typed %4").arg(seed).arg(places).arg(i).arg(a.typed).toUtf8();
            w->AddButtonClick();
            typeLookup(w->DBEditEh1, "E01");
            w->ComboBox3->setCurrentIndex(w->ComboBox3->findText("A"));
            QVERIFY(w->AGrid->commitCell(0, 1, "租金"));
            const int col = w->lineColumn(LineRole::Amount);
            w->AGrid->setFocus();
            w->AGrid->moveToCell(0, col);
            QTest::keyClick(w->AGrid, Qt::Key_F2);
            auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            QVERIFY2(editor && editor->objectName() == "LineGridEdit", what.constData());
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(editor, a.typed);
            QTest::keyClick(editor, Qt::Key_Tab);
            msgs->clear();
            const QString no = test::saveShown(*w);
            if (a.beyond) {
                QVERIFY2(no.isEmpty(), what.constData());
                QVERIFY2(namesBoxAndBound(msgs->last(), "第【1】项的金额"),
                         (what + "\nsaid: " + msgs->last().toUtf8()).constData());
                msgs->answer(true);
                w->CancelButtonClick();
                QVERIFY2(!w->inEntry(), what.constData());
                continue;
            }
            QVERIFY2(!no.isEmpty(), (what + "\nsaid: " + msgs->last().toUtf8() + ", person " +
                                     w->DBEditEh1->text().toUtf8() + "/" + w->DBEditEh1->Hint().toUtf8())
                                        .constData());
            const db::Params p{{"n", no}};
            const QString line = stored("OtherAcceptPrice", "OtherAcceptDetailTable", "OtherAcceptNo = :n", p);
            const QString total = stored("OtherAcceptTotalPrice", "OtherAcceptTable", "OtherAcceptNo = :n", p);
            const QString journal = stored("MoneyMovePrice", "MoneyMoveTable", "MoneyMoveAppNo = :n", p);
            QVERIFY2(line == a.exact && total == a.exact && journal == a.exact,
                     (what + "\nline " + line + ", total " + total + ", journal " + journal).toUtf8().constData());
        }
    }

    // 采购入库单: 优惠金额 typed and left by Tab, 保存. Stored: the
    // document's 优惠金额; a refused amount leaves the box as it was, and
    // the document is stored without it.
    void document_data() { amounts_data(); }
    void document()
    {
        QFETCH(int, places);
        const uint seed = drawSeed();
        QRandomGenerator g(seed);
        const QList<Drawn> amounts = drawAmounts(g, places, false);
        test::logInFor(*user, "FrmStockin", FormRights::all(), kToday, dir.path(), {2, places, places, places});
        auto w = test::showScreen<purchase::TFrmStockin>();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        for (int i = 0; i < amounts.size(); ++i) {
            const Drawn &a = amounts[i];
            const QByteArray what = QString("seed %1, %2 places, case %3: typed %4").arg(seed).arg(places).arg(i).arg(a.typed).toUtf8();
            w->AddButtonClick();
            test::typeDocumentHeader(*w);
            w->AGrid->clearRows();
            w->AGrid->ensureRows(1);
            w->AGrid->setText(0, 1, "A1");
            w->AGrid->setText(0, 9, "个");
            w->AGrid->setNumber(0, 10, 1);
            w->AGrid->setNumber(0, 11, 1e11);  // a total at the bound: any allowance up to it
            w->AGrid->setNumber(0, 12, 100);
            w->AGrid->setNumber(0, 13, 0);
            w->lines()->recalcAll();
            w->linesChanged(0);
            QLineEdit *free = w->lineEdit("DBNumberEditEh5");
            QVERIFY(qobject_cast<ui::NumberEdit *>(free));
            const QString before = free->text();
            msgs->clear();
            clickAndType(free, a.typed);
            if (a.beyond) {
                QVERIFY2(msgs->messages.size() == 1 && namesBoxAndBound(msgs->last(), "优惠金额"),
                         (what + "\nsaid: " + msgs->last().toUtf8()).constData());
                QVERIFY2(free->text() == before, (what + "\nshows " + free->text().toUtf8()).constData());
                msgs->clear();
            } else {
                QVERIFY2(msgs->messages.isEmpty(), (what + "\nsaid: " + msgs->last().toUtf8()).constData());
            }
            const QString no = test::saveShown(*w);
            QVERIFY2(!no.isEmpty(), (what + "\nsaid: " + msgs->last().toUtf8()).constData());
            const QString kept = stored("StockinFreePrice", "StockinMasterTable", "StockinNo = :n", {{"n", no}});
            const QString expected = a.beyond ? "0.0000" : a.exact;
            QVERIFY2(kept == expected, (what + "\nstored " + kept).toUtf8().constData());
        }
    }
};

KELVO_TEST_MAIN(TstExactAmounts)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_exactamounts.moc"
