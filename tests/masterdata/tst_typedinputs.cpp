// KELVO_DB_TEST
// What the boxes of the master-data editors take as the user types or
// pastes, and what is stored: a number by the grids' rule (a comma only
// between thousands), no line break, control character or half of a
// surrogate pair in a single-line box, no date that does not exist; what
// the box shows is what is stored, and a refusal is said. A text that came
// into a box other than by the keys (set by a program) is refused by the
// save itself when it is no single line.

#include "fixtures.h"
#include "masterdata/frmaccount.h"
#include "masterdata/frmeditaccount.h"
#include "masterdata/frmedituser.h"
#include "masterdata/frmuser.h"
#include "platform/dateentry.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "platform/session.h"
#include "platform/textentry.h"
#include "testdb.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDateEdit>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::masterdata;

namespace {

// The employee editor in new-record mode on the 销售部 preset.
struct EmployeeEntry {
    TFrmUser list;
    std::unique_ptr<TFrmEditUser> ed;
    explicit EmployeeEntry(db::Database &d) : list(nullptr, &d)
    {
        list.setAttribute(Qt::WA_DeleteOnClose, false);
        list.show();
        ed = std::make_unique<TFrmEditUser>(&list);
        ed->Tag = 1;
        ed->UserTypeNo = QStringLiteral("01");
        ed->show();
    }
};

// Types the text key by key, as the user does (a Chinese character as an
// input method hands it over).
void typeKeys(QWidget *box, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(box, c.toLatin1());
        } else {
            QTest::sendKeyEvent(QTest::Press, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

// Types the text into the box over what it holds.
void typeOver(QLineEdit *box, const QString &text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    typeKeys(box, text);
}

QVariantMap storedEmployee(db::Database &d, const QString &no)
{
    QSqlQuery q = d.exec("Select UserName, UserRate, UserComeDate From UserTable Where UserNo = :n", {{"n", no}});
    if (!q.next())
        return {};
    return {{"name", q.value(0)}, {"rate", q.value(1)}, {"come", q.value(2).toString().left(10)}};
}

}  // namespace

class TstTypedInputs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        ui::installTextEntryGuard();
        ui::installDateEntryGuard();
    }
    void init()
    {
        t = std::make_unique<test::TestDatabase>();
        t->installAsAppDb();
        test::seedExec(t->db(), "Delete From UserTypeTable");
        test::seedExec(t->db(), "Insert Into UserTypeTable (UserTypeNo, UserTypeName, UserTypeParent) Values "
                     "('000000', '所有员工', ''), ('01', '销售部', '000000')");
        user = std::make_unique<test::TestUser>(t->db(), "T01");
        user->grant("FrmUser").grant("FrmAccount").grant("FrmMoveType").logIn(QDate(2030, 1, 15));
        login().PriceDecimals = 2;
    }
    void cleanup()
    {
        user.reset();
        t.reset();
    }

    // Numbers typed into the boxes of the editors: every key kept as typed,
    // read by the one rule of the grids when 确定 is clicked; a text that
    // is no number, or has more places than the box keeps, is refused with
    // a word, the box shows what it showed before, nothing stored.
    void numbers_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");    // the box after 确定
        QTest::addColumn<QVariant>("stored");  // invalid: refused, nothing stored
        QTest::addColumn<QString>("message");
        const QString opening = ui::badNumberText(QStringLiteral("帐号余额"));
        const QString rate = ui::badNumberText(QStringLiteral("提成比率"));
        QTest::newRow("opening with thousands") << "opening" << "1,234.5" << "1234.50" << QVariant(1234.5) << "";
        QTest::newRow("opening plain") << "opening" << "1234.56" << "1234.56" << QVariant(1234.56) << "";
        QTest::newRow("opening negative") << "opening" << "-1,000" << "-1000.00" << QVariant(-1000.0) << "";
        QTest::newRow("opening decimal comma") << "opening" << "1234,5" << "0.00" << QVariant() << opening;
        QTest::newRow("opening short group") << "opening" << "1,23" << "0.00" << QVariant() << opening;
        QTest::newRow("opening letters") << "opening" << "12a3" << "0.00" << QVariant() << opening;
        QTest::newRow("opening 1e300") << "opening" << "1e300" << "0.00" << QVariant() << opening;
        QTest::newRow("opening third place")
            << "opening" << "0.005" << "0.00" << QVariant()
            << QStringLiteral("帐号余额录入有误：最多只可录入2位小数，请您重新录入！");
        QTest::newRow("rate with thousands") << "rate" << "1,234.5" << "1234.50" << QVariant(1234.5) << "";
        QTest::newRow("rate decimal comma") << "rate" << "2,5" << "0.00" << QVariant() << rate;
        QTest::newRow("rate third place")
            << "rate" << "2.505" << "0.00" << QVariant()
            << QStringLiteral("提成比率录入有误：最多只可录入2位小数，请您重新录入！");
        QTest::newRow("rate below zero")
            << "rate" << "-2" << "0.00" << QVariant() << QStringLiteral("提成比率不可小于零，请您重新录入。");
    }
    void numbers()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, after);
        QFETCH(QVariant, stored);
        QFETCH(QString, message);
        ui::MessageRecorder rec;
        db::Database &d = t->db();
        if (box == "opening") {
            TFrmAccount l(nullptr, &d);
            l.setAttribute(Qt::WA_DeleteOnClose, false);
            l.show();
            TFrmEditAccount ed(&l);
            ed.Tag = 1;
            ed.show();
            typeOver(ed.Edit1, "现金");
            typeOver(ed.DBEdit1, typed);
            QCOMPARE(ed.DBEdit1->text(), typed);
            ed.BitBtn1->click();
            QCOMPARE(rec.last(), message);
            QCOMPARE(ed.DBEdit1->text(), after);
            if (qEnvironmentVariableIsSet("KELVO_SHOTS"))
                ed.grab().save(QDir(qEnvironmentVariable("KELVO_SHOTS")).filePath(QString(QTest::currentDataTag()) + ".png"));
            const QVariant balance = d.scalar("Select AccountBalance From AccountTable Where AccountName = '现金'");
            QCOMPARE(balance.isValid(), stored.isValid());
            if (stored.isValid())
                QCOMPARE(balance.toDouble(), stored.toDouble());
        } else {
            EmployeeEntry e(d);
            typeOver(e.ed->Edit2, "E09");
            typeOver(e.ed->Edit3, "赵六");
            typeOver(e.ed->edt_UserRate, typed);
            QCOMPARE(e.ed->edt_UserRate->text(), typed);
            e.ed->BitBtn1->click();
            QCOMPARE(rec.last(), message);
            const QVariantMap row = storedEmployee(d, "E09");
            QCOMPARE(!row.isEmpty(), stored.isValid());
            if (stored.isValid())
                QCOMPARE(row.value("rate").toDouble(), stored.toDouble());
            else
                QCOMPARE(e.ed->edt_UserRate->text(), after);
        }
    }

    // Texts brought into a single-line box: typed, pasted with the keys or
    // from the menu, dropped in. A line break, a control character or half
    // of a surrogate pair is not taken (with a word when pasted by the
    // keys); the name stored is the name shown.
    void singleLineBoxes_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("message");
        const QString refused = ui::controlCharactersText();
        QTest::newRow("typed") << "typed" << "伟" << "张伟" << "";
        QTest::newRow("pasted") << "keys" << "伟" << "张伟" << "";
        QTest::newRow("pasted with a line break") << "keys" << "伟\n王芳" << "张" << refused;
        QTest::newRow("pasted with a line break at the end") << "keys" << "伟\r\n" << "张" << refused;
        QTest::newRow("pasted with a tab from the menu") << "menu" << "伟\t芳" << "张" << "";
        QTest::newRow("line separator dropped in") << "insert" << QString("伟") + QChar(0x2028) << "张" << "";
        QTest::newRow("lone high surrogate") << "insert" << QString("a") + QChar(0xD800) + "b" << "张" << "";
        QTest::newRow("lone low surrogate pasted") << "keys" << QString("a") + QChar(0xDC00) << "张" << refused;
        QTest::newRow("whole surrogate pair") << "insert" << QString::fromUtf8("\xF0\x9F\x98\x80") << "张😀" << "";
    }
    void singleLineBoxes()
    {
        QFETCH(QString, how);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        ui::MessageRecorder rec;
        EmployeeEntry e(t->db());
        typeOver(e.ed->Edit2, "E09");
        typeOver(e.ed->Edit3, "张");
        QLineEdit *name = e.ed->Edit3;
        if (how == "typed") {
            typeKeys(name, text);
        } else if (how == "insert") {
            name->insert(text);
        } else {
            QGuiApplication::clipboard()->setText(text);
            if (how == "keys")
                QTest::keySequence(name, QKeySequence::Paste);
            else
                name->paste();
            QGuiApplication::clipboard()->clear();
        }
        QCOMPARE(name->text(), shown);
        QCOMPARE(rec.last(), message);
        if (qEnvironmentVariableIsSet("KELVO_SHOTS"))
            e.ed->grab().save(QDir(qEnvironmentVariable("KELVO_SHOTS")).filePath(QString(QTest::currentDataTag()) + ".png"));
        rec.clear();
        e.ed->BitBtn1->click();
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
        QCOMPARE(storedEmployee(t->db(), "E09").value("name").toString(), shown);
    }

    // A date typed into the editor's date box: one that does not exist is
    // refused and the box keeps the date it showed before the typing
    // (not the one the month's digits made on the way); that date is
    // stored.
    void dates_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("message");
        QTest::newRow("30 February") << "20260230" << "2029-12-01" << ui::impossibleDateText("2026-02-30");
        QTest::newRow("31 April with separators") << "2026-04-31" << "2029-12-01"
                                                  << ui::impossibleDateText("2026-04-31");
        QTest::newRow("28 February") << "20260228" << "2026-02-28" << "";
    }
    void dates()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, message);
        ui::MessageRecorder rec;
        EmployeeEntry e(t->db());
        typeOver(e.ed->Edit2, "E09");
        typeOver(e.ed->Edit3, "赵六");
        QDateEdit *come = e.ed->DateTimePicker2;
        come->setDate(QDate(2029, 12, 1));
        come->setFocus();
        come->findChild<QLineEdit *>()->setSelection(0, 4);
        QTest::keyClicks(come, typed);
        QCOMPARE(rec.last(), message);
        QCOMPARE(come->date().toString("yyyy-MM-dd"), stored);
        rec.clear();
        e.ed->BitBtn1->click();
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
        QCOMPARE(storedEmployee(t->db(), "E09").value("come").toString(), stored);
    }

    // A name with a line break set into the box by a program, not typed:
    // the save is refused with the field named, and nothing is stored.
    void textSetByProgram_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("line break") << "张\n三";
        QTest::newRow("carriage return") << "张\r三";
        QTest::newRow("tab") << "张\t三";
    }
    void textSetByProgram()
    {
        QFETCH(QString, name);
        ui::MessageRecorder rec;
        EmployeeEntry e(t->db());
        typeOver(e.ed->Edit2, "E09");
        e.ed->Edit3->setText(name);
        QCOMPARE(e.ed->Edit3->text(), name);
        const QStringList before = test::tableRows(t->db(), "UserTable");
        e.ed->BitBtn1->click();
        QCOMPARE(rec.last(), QString("员工姓名中含有换行等控制字符，无法保存，请您重新录入！"));
        QCOMPARE(test::tableRows(t->db(), "UserTable"), before);
        // Typed again, it is stored.
        typeOver(e.ed->Edit3, "张三");
        rec.clear();
        e.ed->BitBtn1->click();
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
        QCOMPARE(storedEmployee(t->db(), "E09").value("name").toString(), QString("张三"));
    }

private:
    std::unique_ptr<test::TestDatabase> t;
    std::unique_ptr<test::TestUser> user;
};

KELVO_TEST_MAIN(TstTypedInputs)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_typedinputs.moc"
