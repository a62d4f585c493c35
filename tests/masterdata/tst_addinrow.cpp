// KELVO_DB_TEST
// Two adds in a row in each master-data editor, typed with the keys: after
// the first save the editor keeps every field as typed but those it empties
// for the next record (the item's number, mnemonic code and picture, the
// partner's number and mnemonic code; nothing elsewhere), puts the focus
// where the next record starts, and the second save, with only a new
// number (the price policy: another unit), stores the same values again. An
// editor opened anew by 新增 starts from empty fields.

#include "core/hzspell.h"
#include "db/database.h"
#include "db/sql.h"
#include "fixtures.h"
#include "masterdata/frmaccount.h"
#include "masterdata/frmcustomer.h"
#include "masterdata/frmcustomertype.h"
#include "masterdata/frmeditaccount.h"
#include "masterdata/frmeditcustomer.h"
#include "masterdata/frmedititem.h"
#include "masterdata/frmeditprice.h"
#include "masterdata/frmedituser.h"
#include "masterdata/frmeditwarehouse.h"
#include "masterdata/frmitem.h"
#include "masterdata/frmitemtype.h"
#include "masterdata/frmmovetype.h"
#include "masterdata/frmuser.h"
#include "masterdata/frmusertype.h"
#include "masterdata/frmwarehouse.h"
#include "platform/categorytree.h"
#include "platform/lookupbox.h"
#include "platform/numberbox.h"
#include "platform/messagebox.h"
#include "platform/session.h"
#include "platform/textentry.h"
#include "testdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::masterdata;

namespace {

using Fields = QMap<QString, QString>;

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

// Shows the page of a form that holds the field, as the user turns to it.
void reveal(QWidget *w)
{
    for (QWidget *p = w; p && p->parentWidget(); p = p->parentWidget())
        for (QWidget *a = p->parentWidget(); a; a = a->parentWidget())
            if (auto *tabs = qobject_cast<QTabWidget *>(a); tabs && tabs->indexOf(p) >= 0)
                tabs->setCurrentIndex(tabs->indexOf(p));
}

// Goes into the box and types the text over what it holds.
void typeInto(QLineEdit *box, const QString &text)
{
    reveal(box);
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    typeKeys(box, text);
}

bool isFieldWidget(QWidget *w)
{
    const QString name = w->objectName();
    if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
        return false;
    // The line edit inside a list or a spin box is part of it.
    QWidget *p = w->parentWidget();
    return !qobject_cast<QComboBox *>(p) && !qobject_cast<QAbstractSpinBox *>(p);
}

// What every field of the form shows: the text of boxes and editable lists,
// the entry of fixed lists, ticks, dates and spin values, and the name and
// number a look-up box holds.
Fields fieldsOf(QWidget *form)
{
    Fields out;
    for (QWidget *w : form->findChildren<QWidget *>()) {
        if (!isFieldWidget(w))
            continue;
        const QString name = w->objectName();
        if (auto *l = qobject_cast<ui::TLookupBox *>(w))
            out[name] = l->text() + QLatin1Char('|') + l->Hint();
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            out[name] = e->text();
        else if (auto *c = qobject_cast<QComboBox *>(w))
            out[name] = c->currentText();
        else if (auto *d = qobject_cast<QDateEdit *>(w))
            out[name] = d->date().toString(Qt::ISODate);
        else if (auto *s = qobject_cast<QSpinBox *>(w))
            out[name] = QString::number(s->value());
        else if (auto *b = qobject_cast<QCheckBox *>(w))
            out[name] = b->isChecked() ? QStringLiteral("ticked") : QStringLiteral("clear");
    }
    return out;
}

// Fills every field the user can change, with the keys: a box with its
// text from `given` or a text of its own (a number box a number), an
// editable list likewise, a fixed list one entry down, a tick box ticked
// over, a date or spin box one step up. Fields in `skip` are left alone.
void typeEveryField(QWidget *form, const QHash<QString, QString> &given, const QStringList &skip)
{
    int n = 0;
    for (QWidget *w : form->findChildren<QWidget *>()) {
        if (!isFieldWidget(w) || skip.contains(w->objectName()) || !w->isEnabled())
            continue;
        const QString name = w->objectName();
        ++n;
        reveal(w);
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            if (e->isReadOnly() || qobject_cast<ui::TLookupBox *>(w))
                continue;
            QString text = given.value(name);
            if (text.isEmpty())
                text = qobject_cast<ui::NumberEdit *>(e)
                           ? QString::number(10 + n)
                           : (QStringLiteral("录") + QString::number(n)).left(e->maxLength());
            typeInto(e, text);
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            c->setFocus();
            if (c->isEditable()) {
                typeInto(c->lineEdit(), given.value(name, QStringLiteral("选") + QString::number(n)));
            } else {
                QTest::keyClick(c, Qt::Key_Down);
            }
        } else if (auto *s = qobject_cast<QAbstractSpinBox *>(w)) {
            s->setFocus();
            QTest::keyClick(s, Qt::Key_Up);
        } else if (auto *b = qobject_cast<QCheckBox *>(w)) {
            b->setFocus();
            QTest::keyClick(b, Qt::Key_Space);
        }
    }
}

// Goes into a look-up box, types the number and leaves it for `next`.
void typeLookup(ui::TLookupBox *box, const QString &number, QWidget *next)
{
    reveal(box);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Delete);
    typeKeys(box, number);
    reveal(next);
    next->setFocus();
}

// The fields after the first save: those the editor empties as a new
// editor shows them, every other as typed.
Fields keptAfterSave(const Fields &fresh, const Fields &typed, const QStringList &emptied)
{
    Fields out = typed;
    for (const QString &f : emptied)
        out[f] = fresh.value(f);
    return out;
}

// The fields the typing changed: all but those named.
QStringList unchangedFields(const Fields &fresh, const Fields &typed)
{
    QStringList out;
    for (auto it = typed.cbegin(); it != typed.cend(); ++it)
        if (fresh.value(it.key()) == it.value())
            out << it.key();
    return out;
}

// The stored row of the key, its columns by lower-case name, without the
// row version and the columns named.
QMap<QString, QString> storedRow(db::Database &d, const QString &table, const QString &keyColumn, const QVariant &key,
                                 const QStringList &without)
{
    const std::optional<QSqlRecord> r =
        db::firstRow(d, QStringLiteral("Select * From %1 Where %2 = :k").arg(table, keyColumn), {{"k", key}});
    QMap<QString, QString> out;
    if (!r)
        return out;
    for (int i = 0; i < r->count(); ++i) {
        const QString f = r->fieldName(i).toLower();
        if (f != QLatin1String("usereditflag") && !without.contains(f))
            out[f] = r->value(i).toString();
    }
    return out;
}

void showActive(QWidget *w)
{
    w->show();
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
}

// Opens the editor of a list command (modal) and hands it to check.
template <class Editor>
bool withModal(const std::function<void()> &command, const std::function<void(Editor *)> &check)
{
    bool ran = false;
    QTimer::singleShot(0, [&] {
        auto *ed = dynamic_cast<Editor *>(QApplication::activeModalWidget());
        if (!ed)
            return;
        ran = true;
        check(ed);
        ed->reject();
    });
    command();
    return ran;
}

}  // namespace

class TstAddInRow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        ui::installTextEntryGuard();
    }
    void init()
    {
        t = std::make_unique<test::TestDatabase>();
        t->installAsAppDb();
        db::Database &d = t->db();
        test::seedExec(d, "Delete From ItemTypeTable");
        test::seedExec(d, "Insert Into ItemTypeTable (ItemTypeNo, ItemTypeName, ItemTypeParent) Values "
               "('000000', '所有商品', ''), ('01', '五金', '000000'), ('02', '电器', '000000')");
        test::seedExec(d, "Insert Into ItemTable (ItemTypeNo, ItemNo, ItemName, ItemQuick, ItemUnit, ItemUnit1, ItemUnitRelation, "
               "ItemStockinUnit, ItemSalesUnit, EnabledFlag) Values "
               "('01', '010001', '扳手', 'BS', '个', '盒', 10, '主单位', '副单位', '正常')");
        test::seedExec(d, "Delete From CustomerTypeTable");
        test::seedExec(d, "Insert Into CustomerTypeTable (CustomerTypeNo, CustomerTypeName, CustomerTypeParent) Values "
               "('000000', '所有厂商客户', ''), ('01', '批发客户', '000000')");
        test::seedExec(d, "Delete From CustomerGradeTable");
        test::seedExec(d, "Insert Into CustomerGradeTable (CustomerGrade) Values ('一般客户'), ('一般厂商'), ('批发')");
        test::seedExec(d, "Insert Into CustomerTable (CustomerTypeNo, CustomerNo, CustomerName, CustomerQuick, CustomerType, "
               "EnabledFlag) Values ('01', 'C01', '甲商行', 'JSH', '客户/厂商', '正常'), "
               "('01', 'S01', '丙工厂', 'BGC', '厂商', '正常')");
        test::seedExec(d, "Delete From UserTypeTable");
        test::seedExec(d, "Insert Into UserTypeTable (UserTypeNo, UserTypeName, UserTypeParent) Values "
               "('000000', '所有员工', ''), ('01', '销售部', '000000')");
        test::seedExec(d, "Insert Into UserTable (UserTypeNo, UserNo, UserName, EnabledFlag) Values ('01', 'E01', '张三', '在职')");
        test::seedExec(d, "Delete From MoveTypeTable");
        user = std::make_unique<test::TestUser>(d, "T01");
        for (const char *form : {"FrmItem", "FrmPrice", "FrmCustomer", "FrmWarehouse", "FrmUser", "FrmAccount",
                                 "FrmMoveType"})
            user->grant(form);
        user->allow({"AddItemType", "AddCustomerType", "AddUserType"}).logIn(QDate(2030, 1, 15));
        login().ExePath = dir.path() + "/";
        login().PriceDecimals = 2;
        login().UnitPriceDecimals = 2;
        login().QuantityDecimals = 2;
    }
    void cleanup()
    {
        user.reset();
        t.reset();
    }

    // Items: the number, the mnemonic code and the picture emptied, the
    // first page shown and the number focused; the type, name, units,
    // prices and every other field kept for the next item.
    void item()
    {
        ui::MessageRecorder rec;
        db::Database &d = t->db();
        TFrmItem l(nullptr, &d);
        l.setAttribute(Qt::WA_DeleteOnClose, false);
        l.show();
        QVERIFY(l.TreeView1->selectKey("02"));
        TFrmEditItem ed(&l);
        ed.Tag = 1;
        ed.ItemTypeNo = "02";
        showActive(&ed);
        auto withPicture = [&ed](Fields f) {
            f["picture"] = ed.picture().isEmpty() ? "none" : "shown";
            return f;
        };
        const Fields fresh = withPicture(fieldsOf(&ed));
        QCOMPARE(fresh.value("Edit1"), QString("电器|02"));

        typeEveryField(&ed, {{"Edit3", "020002"}, {"Edit4", "电风扇"}, {"edt_Quick", "DFS"}}, {"Edit1", "Edit5"});
        typeLookup(ed.Edit5, "S01", ed.Edit6);
        QImage img(8, 6, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        const QString png = dir.filePath("p.png");
        QVERIFY(img.save(png, "PNG"));
        QVERIFY(ed.insertPicture(png));
        QFile::remove(png);
        ed.cxPageControl1->setCurrentIndex(2);
        const Fields typed = withPicture(fieldsOf(&ed));
        QCOMPARE(typed.value("Edit5"), QString("丙工厂|S01"));
        QCOMPARE(unchangedFields(fresh, typed), QStringList{"Edit1"});

        QTest::mouseClick(ed.BitBtn1, Qt::LeftButton);
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
        QCOMPARE(withPicture(fieldsOf(&ed)), keptAfterSave(fresh, typed, {"Edit3", "edt_Quick", "picture"}));
        QCOMPARE(ed.cxPageControl1->currentIndex(), 0);
        QCOMPARE(ed.focusWidget(), ed.Edit3);

        // The next item: its number, and the name left as it stands for its code.
        typeKeys(ed.Edit3, "020003");
        QTest::keyClick(ed.Edit3, Qt::Key_Return);
        QTest::keyClick(ed.Edit4, Qt::Key_Return);
        QCOMPARE(ed.edt_Quick->text(), THzSpell::PyHeadOf(ed.Edit4->text()).toUpper());
        typeInto(ed.edt_Quick, "DFS2");
        QTest::mouseClick(ed.BitBtn1, Qt::LeftButton);
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
        const QStringList own{"itemno", "itemquick", "itempicture"};
        const auto first = storedRow(d, "ItemTable", "ItemNo", "020002", own);
        QCOMPARE(first.value("itemname"), QString("电风扇"));
        QCOMPARE(first.value("itemtypeno"), QString("02"));
        QCOMPARE(first.value("itemprimarycustomer"), QString("S01"));
        QCOMPARE(storedRow(d, "ItemTable", "ItemNo", "020003", own), first);
        QCOMPARE(d.scalar("Select ItemQuick From ItemTable Where ItemNo = '020003'").toString(), QString("DFS2"));
        QVERIFY(!d.scalar("Select ItemPicture From ItemTable Where ItemNo = '020002'").isNull());
        QVERIFY(d.scalar("Select ItemPicture From ItemTable Where ItemNo = '020003'").isNull());
        ed.reject();

        // 新增 opens an editor of empty fields.
        QVERIFY(withModal<TFrmEditItem>([&] { l.AddButton->trigger(); },
                                        [&](TFrmEditItem *again) { QCOMPARE(withPicture(fieldsOf(again)), fresh); }));
    }

    // Price policies: "保存新增" leaves every field as it is, so a second
    // press with another unit adds a second policy of the same typing.
    void pricePolicy()
    {
        ui::MessageRecorder rec;
        db::Database &d = t->db();
        TFrmItem l(nullptr, &d);
        l.setAttribute(Qt::WA_DeleteOnClose, false);
        l.show();  // on 010001: 个 / 盒, sold in 盒
        TfrmEditPrice ed(&l, &d);
        ed.Tag = 1;
        ed.ItemRow = l.currentRecord();
        showActive(&ed);
        const Fields fresh = fieldsOf(&ed);

        typeLookup(ed.edt_ObjectNo, "C01", ed.edt_Qty);
        QCOMPARE(ed.cbb_PriceType->currentText(), QString("售价"));
        QCOMPARE(ed.cbb_ItemUnit->currentText(), QString("盒"));
        ed.cbb_CustomerGrade->setFocus();
        QTest::keyClick(ed.cbb_CustomerGrade, Qt::Key_Down);
        typeEveryField(&ed, {},
                       {"edt_ObjectNo", "cbb_PriceType", "cbb_CustomerGrade", "cbb_ItemUnit", "edt_EndDate"});
        const Fields typed = fieldsOf(&ed);
        QCOMPARE(unchangedFields(fresh, typed), (QStringList{"edt_EndDate", "edt_ItemName", "edt_ItemNo", "edt_ItemSpec"}));

        QTest::mouseClick(ed.BitBtn1, Qt::LeftButton);
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
        QVERIFY(ed.isVisible());
        QCOMPARE(fieldsOf(&ed), typed);

        ed.cbb_ItemUnit->setFocus();
        QTest::keyClick(ed.cbb_ItemUnit, Qt::Key_Up);
        QCOMPARE(ed.cbb_ItemUnit->currentText(), QString("个"));
        QTest::mouseClick(ed.BitBtn1, Qt::LeftButton);
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
        QTest::mouseClick(ed.btn2, Qt::LeftButton);  // 取消: the two stay
        const QList<qint64> ids = [&] {
            QList<qint64> out;
            for (const QSqlRecord &r : db::rows(d, "Select ID From PriceTable Order by ID"))
                out << r.value(0).toLongLong();
            return out;
        }();
        QCOMPARE(ids.size(), 2);
        const QStringList own{"id", "itemunit"};
        const auto first = storedRow(d, "PriceTable", "ID", ids[0], own);
        QCOMPARE(first.value("objectno"), QString("C01"));
        QCOMPARE(first.value("pricetype"), QString("售价"));
        QCOMPARE(storedRow(d, "PriceTable", "ID", ids[1], own), first);
        QCOMPARE(d.scalar("Select ItemUnit From PriceTable Where ID = :i", {{"i", ids[0]}}).toString(), QString("盒"));
        QCOMPARE(d.scalar("Select ItemUnit From PriceTable Where ID = :i", {{"i", ids[1]}}).toString(), QString("个"));

        // A new policy starts from empty fields.
        QVERIFY(withModal<TfrmEditPrice>([&] { l.N4->trigger(); },
                                         [&](TfrmEditPrice *again) { QCOMPARE(fieldsOf(again), fresh); }));
    }

    // Partners: the number and the mnemonic code emptied, the first page
    // shown and the number focused; the name kept, so the next save asks
    // whether a second partner of that name is wanted.
    void partner()
    {
        ui::MessageRecorder rec;
        db::Database &d = t->db();
        TFrmCustomer l(nullptr, &d);
        l.setAttribute(Qt::WA_DeleteOnClose, false);
        l.show();
        QVERIFY(l.TreeView1->selectKey("01"));
        TFrmEditCustomer ed(&l);
        ed.Tag = 1;
        ed.CustomerTypeNo = "01";
        showActive(&ed);
        const Fields fresh = fieldsOf(&ed);

        typeEveryField(&ed, {{"Edit3", "N1"}, {"Edit4", "新商行"}, {"edt_Quick", "XSH"}}, {"Edit1", "edt_Person"});
        typeLookup(ed.edt_Person, "E01", ed.Edit16);
        ed.cxPageControl1->setCurrentIndex(1);
        const Fields typed = fieldsOf(&ed);
        QCOMPARE(typed.value("edt_Person"), QString("张三|E01"));
        QCOMPARE(unchangedFields(fresh, typed), QStringList{"Edit1"});

        QTest::mouseClick(ed.BitBtn1, Qt::LeftButton);
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
        QCOMPARE(fieldsOf(&ed), keptAfterSave(fresh, typed, {"Edit3", "edt_Quick"}));
        QCOMPARE(ed.cxPageControl1->currentIndex(), 0);
        QCOMPARE(ed.focusWidget(), ed.Edit3);

        typeKeys(ed.Edit3, "N2");
        typeInto(ed.edt_Quick, "XSH2");
        rec.answer(true);
        QTest::mouseClick(ed.BitBtn1, Qt::LeftButton);
        QCOMPARE(rec.messages.size(), 1);
        QCOMPARE(rec.last(), QString("名称为【新商行】的单位已存在,您是否要重复新增?"));
        const QStringList own{"customerno", "customerquick"};
        const auto first = storedRow(d, "CustomerTable", "CustomerNo", "N1", own);
        QCOMPARE(first.value("customername"), QString("新商行"));
        QCOMPARE(first.value("customerperson"), QString("E01"));
        QCOMPARE(storedRow(d, "CustomerTable", "CustomerNo", "N2", own), first);
        ed.reject();

        QVERIFY(withModal<TFrmEditCustomer>([&] { l.AddButton->trigger(); },
                                            [&](TFrmEditCustomer *again) { QCOMPARE(fieldsOf(again), fresh); }));
    }

    // Warehouses: every field kept, the number selected for the next one.
    void warehouse()
    {
        ui::MessageRecorder rec;
        db::Database &d = t->db();
        TFrmWarehouse l(nullptr, &d);
        l.setAttribute(Qt::WA_DeleteOnClose, false);
        l.show();
        TFrmEditWarehouse ed(&l);
        ed.Tag = 1;
        showActive(&ed);
        const Fields fresh = fieldsOf(&ed);

        typeEveryField(&ed, {{"Edit1", "W09"}, {"Edit2", "新仓"}}, {"Edit3"});
        typeLookup(ed.Edit3, "E01", ed.Edit4);
        const Fields typed = fieldsOf(&ed);
        QCOMPARE(typed.value("Edit3"), QString("张三|E01"));
        QCOMPARE(unchangedFields(fresh, typed), QStringList());

        QTest::mouseClick(ed.BitBtn1, Qt::LeftButton);
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
        QCOMPARE(fieldsOf(&ed), typed);
        QCOMPARE(ed.focusWidget(), ed.Edit1);
        QCOMPARE(ed.Edit1->selectedText(), QString("W09"));

        typeKeys(ed.Edit1, "W10");  // over the selected number
        QTest::mouseClick(ed.BitBtn1, Qt::LeftButton);
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
        const auto first = storedRow(d, "WarehouseTable", "WarehouseNo", "W09", {"warehouseno"});
        QCOMPARE(first.value("warehousestorer"), QString("E01"));
        QCOMPARE(storedRow(d, "WarehouseTable", "WarehouseNo", "W10", {"warehouseno"}), first);
        ed.reject();

        QVERIFY(withModal<TFrmEditWarehouse>([&] { l.AddButton->trigger(); },
                                             [&](TFrmEditWarehouse *again) { QCOMPARE(fieldsOf(again), fresh); }));
    }

    // Employees: the first page shown and the number selected, the other
    // fields keeping their values for the next employee.
    void employee()
    {
        ui::MessageRecorder rec;
        db::Database &d = t->db();
        TFrmUser l(nullptr, &d);
        l.setAttribute(Qt::WA_DeleteOnClose, false);
        l.show();
        QVERIFY(l.TreeView1->selectKey("01"));
        TFrmEditUser ed(&l);
        ed.Tag = 1;
        ed.UserTypeNo = "01";
        showActive(&ed);
        const Fields fresh = fieldsOf(&ed);
        QCOMPARE(fresh.value("DBEditEh3"), QString("销售部|01"));

        typeEveryField(&ed, {{"Edit2", "E09"}, {"Edit3", "赵六"}}, {"DBEditEh3"});
        ed.cxPageControl1->setCurrentIndex(1);
        const Fields typed = fieldsOf(&ed);
        QCOMPARE(unchangedFields(fresh, typed), QStringList{"DBEditEh3"});

        QTest::mouseClick(ed.BitBtn1, Qt::LeftButton);
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
        QCOMPARE(fieldsOf(&ed), typed);
        QCOMPARE(ed.cxPageControl1->currentIndex(), 0);
        QCOMPARE(ed.focusWidget(), ed.Edit2);
        QCOMPARE(ed.Edit2->selectedText(), QString("E09"));

        typeKeys(ed.Edit2, "E10");
        QTest::mouseClick(ed.BitBtn1, Qt::LeftButton);
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
        const auto first = storedRow(d, "UserTable", "UserNo", "E09", {"userno"});
        QCOMPARE(first.value("username"), QString("赵六"));
        QCOMPARE(first.value("enabledflag"), QString("离职"));
        QCOMPARE(storedRow(d, "UserTable", "UserNo", "E10", {"userno"}), first);
        ed.reject();

        QVERIFY(withModal<TFrmEditUser>([&] { l.AddButton->trigger(); },
                                        [&](TFrmEditUser *again) { QCOMPARE(fieldsOf(again), fresh); }));
    }

    // Accounts: the dialog keeps its values, the name selected; each
    // account gets the opening balance typed once, with its journal row.
    void account()
    {
        ui::MessageRecorder rec;
        db::Database &d = t->db();
        TFrmAccount l(nullptr, &d);
        l.setAttribute(Qt::WA_DeleteOnClose, false);
        l.show();
        TFrmEditAccount ed(&l);
        ed.Tag = 1;
        showActive(&ed);
        const Fields fresh = fieldsOf(&ed);

        typeEveryField(&ed, {{"Edit1", "现金"}, {"DBEdit1", "1,000.5"}}, {});
        const Fields typed = fieldsOf(&ed);
        QCOMPARE(unchangedFields(fresh, typed), QStringList());

        QTest::mouseClick(ed.BitBtn1, Qt::LeftButton);
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
        QCOMPARE(fieldsOf(&ed), typed);
        QCOMPARE(ed.focusWidget(), ed.Edit1);
        QCOMPARE(ed.Edit1->selectedText(), QString("现金"));

        typeKeys(ed.Edit1, "银行");
        QTest::mouseClick(ed.BitBtn1, Qt::LeftButton);
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
        const QStringList own{"accountname"};
        const auto first = storedRow(d, "AccountTable", "AccountName", "现金", own);
        QCOMPARE(first.value("accountbalance").toDouble(), 1000.5);
        QCOMPARE(storedRow(d, "AccountTable", "AccountName", "银行", own), first);
        QCOMPARE(d.scalar("Select Count(*) From MoneyMoveTable Where MoneyMoveAppNo = '00000000000' And "
                          "MoneyMovePrice = 1000.5")
                     .toInt(),
                 2);
        ed.reject();

        QVERIFY(withModal<TFrmEditAccount>([&] { l.AddButton->trigger(); },
                                           [&](TFrmEditAccount *again) { QCOMPARE(fieldsOf(again), fresh); }));
    }

    // Movement types: the fields keep their values, the focus on the
    // direction.
    void movementType()
    {
        ui::MessageRecorder rec;
        db::Database &d = t->db();
        TFrmMoveType l(nullptr, &d);
        l.setAttribute(Qt::WA_DeleteOnClose, false);
        l.show();
        TFrmEditMoveType ed(&l);
        ed.Tag = 1;
        showActive(&ed);
        const Fields fresh = fieldsOf(&ed);

        typeEveryField(&ed, {{"Edit1", "借用"}, {"Edit2", "JY"}}, {});
        const Fields typed = fieldsOf(&ed);
        QCOMPARE(unchangedFields(fresh, typed), QStringList());

        QTest::mouseClick(ed.BitBtn1, Qt::LeftButton);
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
        QCOMPARE(fieldsOf(&ed), typed);
        QCOMPARE(ed.focusWidget(), ed.ComboBox1);

        typeInto(ed.Edit1, "归还");
        QTest::mouseClick(ed.BitBtn1, Qt::LeftButton);
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
        QCOMPARE(test::tableRows(d, "MoveTypeTable"), (QStringList{"出库|借用|JY", "出库|归还|JY"}));
    }

    // The category dialogs (item types, partner types, departments): the
    // number and the name stay, the number selected for the next one.
    void category_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("item types") << "ItemType";
        QTest::newRow("partner types") << "CustomerType";
        QTest::newRow("departments") << "UserType";
    }
    void category()
    {
        QFETCH(QString, kind);
        ui::MessageRecorder rec;
        db::Database &d = t->db();
        std::unique_ptr<TFrmCategoryType> dlg;
        if (kind == "ItemType")
            dlg = std::make_unique<TFrmItemType>(nullptr, &d);
        else if (kind == "CustomerType")
            dlg = std::make_unique<TFrmCustomerType>(nullptr, &d);
        else
            dlg = std::make_unique<TFrmUserType>(nullptr, &d);
        dlg->Tag = 1;
        dlg->ParentPreset = "01";
        showActive(dlg.get());
        typeKeys(dlg->Edit1, "0101");
        typeInto(dlg->Edit2, "新类");
        const Fields typed = fieldsOf(dlg.get());
        QTest::mouseClick(dlg->BitBtn1, Qt::LeftButton);
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
        QCOMPARE(fieldsOf(dlg.get()), typed);
        QCOMPARE(dlg->focusWidget(), dlg->Edit1);
        QCOMPARE(dlg->Edit1->selectedText(), QString("0101"));

        typeKeys(dlg->Edit1, "0102");
        QTest::mouseClick(dlg->BitBtn1, Qt::LeftButton);
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
        const QString table = kind + "Table";
        const QStringList rows = test::queryRows(
            d, QString("Select %1No, %1Name, %1Parent From %2 Where %1Parent = '01' Order by %1No").arg(kind, table));
        QCOMPARE(rows, (QStringList{"0101|新类|01", "0102|新类|01"}));
    }

private:
    std::unique_ptr<test::TestDatabase> t;
    std::unique_ptr<test::TestUser> user;
    QTemporaryDir dir;
};

KELVO_TEST_MAIN(TstAddInRow)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_addinrow.moc"
