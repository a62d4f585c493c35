#pragma once
// Fixtures of the document kinds' settings (单据设置) and search (查询)
// dialogs. Header only: the tests that use it link the documents area,
// the GUI test support does not.
//
// - DialogFixture: a test database as the program's connection, user U1
//   logged in on 2026-06-10, staff (E01 张三, E02 李四, E09 王五 who has
//   left) and warehouses (W1 总仓, W2 门市仓); addPartnerLists() adds the
//   accounts, payment types and customers whose names hold a quote, '_'
//   and '%'.
// - answerDialogOf: a form's 单据设置 or 查询 triggered and its dialog
//   answered (typeDiscount, searchNumber, pressButton).
// - foundValues: what a search statement finds.
// - saveDialogPictures: dialogs rendered into the temp folder.
// - bareForm: a form of a kind with its number field alone, enough for
//   单据设置 and 查询.
// - enterSearchTerm: one condition of a search dialog ticked and entered;
//   periodRefusal: the refusal 确定 gives for a period among the terms
//   whose end is before its start.

#include "pictures.h"
#include "core/docsettings.h"
#include "db/database.h"
#include "dialogdriver.h"
#include "documents/documentform.h"
#include "documents/searchdialog.h"
#include "documents/settingsdialog.h"
#include "platform/daterange.h"
#include "platform/lookupbox.h"
#include "fixtures.h"
#include "testdb.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>

namespace kelvo::test {

class DialogFixture {
public:
    TestDatabase t;
    db::Database &db = t.db();
    TestUser user{db, QStringLiteral("U1")};

    DialogFixture()
    {
        t.installAsAppDb();
        writeAllRights(db, QStringLiteral("U1"));  // e.g. the settings command the dialogs store under
        user.logIn(QDate(2026, 6, 10));
        test::seedExec(db, "Insert Into UserTable (UserTypeNo, UserNo, UserName, EnabledFlag) Values "
                "('D1', 'E01', '张三', '在职'), ('D1', 'E02', '李四', '在职'), ('D1', 'E09', '王五', '离职')");
        test::seedExec(db, "Insert Into WarehouseTable (WarehouseNo, WarehouseName) Values ('W1', '总仓'), ('W2', '门市仓')");
    }

    // Accounts 现金 and 银行; payment types 现结 (first) and 月结;
    // customers C1 华东'五金, C2 华西_五金 (also a supplier), C3 100%百货.
    void addPartnerLists()
    {
        test::seedExec(db, "Insert Into AccountTable (AccountName) Values ('现金'), ('银行')");
        test::seedExec(db, "Insert Into PaymentTypeTable (PaymentType, SEQ) Values ('月结', 2), ('现结', 1)");
        test::seedExec(db, "Insert Into CustomerTable (CustomerNo, CustomerName, CustomerType, EnabledFlag) Values "
                "('C1', '华东''五金', '客户', '正常'), ('C2', '华西_五金', '客户/厂商', '正常'), "
                "('C3', '100%百货', '客户', '正常')");
    }

    // The user's settings as the kind's view shows them.
    DocumentSettings stored(const documents::SettingsDialogKind &k, const QString &userNo = QStringLiteral("U1"))
    {
        return DocumentSettings::read(db, k.view, userNo);
    }
    int rows(const QString &table) { return db.scalar("Select Count(*) From " + table).toInt(); }
};

using DialogAnswer = std::function<void(QDialog *)>;

// Triggers the action (a form's 单据设置 or 查询) and gives the one modal
// dialog it opens the answer. Returns the dialog's title, or what went
// wrong with the dialogs (none came, another came too, an answer failed).
inline QString answerDialogOf(QAction *action, const DialogAnswer &answer)
{
    DialogDriver driver;
    QString title;
    driver.onDialog([&](QDialog *d) {
        title = d->windowTitle();
        answer(d);
    });
    action->trigger();
    if (driver.done())
        return title;
    return QStringLiteral("<dialogs: %1 answer(s) unused, %2 unexpected, errors: %3>")
        .arg(driver.pending())
        .arg(driver.unexpected())
        .arg(driver.errors().join(QStringLiteral("; ")));
}

// 单据设置 answered: the discount typed, OK (BitBtn1) pressed.
inline DialogAnswer typeDiscount(const QString &discount)
{
    return [discount](QDialog *d) {
        d->findChild<QLineEdit *>(QStringLiteral("edt_DefaultDiscount"))->setText(discount);
        d->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
    };
}

// 查询 answered: the box ticked, the number typed into Edit1, OK pressed.
inline DialogAnswer searchNumber(const QString &check, const QString &number,
                                 const QString &ok = QStringLiteral("BitBtn1"))
{
    return [check, number, ok](QDialog *d) {
        d->findChild<QCheckBox *>(check)->setChecked(true);
        d->findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(number);
        d->findChild<QPushButton *>(ok)->click();
    };
}

// A dialog answered by pressing its button of this name.
inline DialogAnswer pressButton(const QString &name)
{
    return [name](QDialog *d) { d->findChild<QPushButton *>(name)->click(); };
}

// The values of `column` in the rows the statement finds, sorted.
inline QStringList foundValues(db::Database &db, const QString &sql, const db::Params &params, const QString &column)
{
    QSqlQuery q = db.exec(sql, params);
    QStringList found;
    while (q.next())
        found << q.value(column).toString();
    found.sort();
    return found;
}

// Shows each dialog, saves its picture as kelvo_<name>.png among the test's
// pictures (pictures.h) and deletes it. Returns the names whose picture was not saved.
inline QStringList saveDialogPictures(const QList<std::pair<QString, QWidget *>> &dialogs)
{
    QStringList failed;
    for (const auto &[name, d] : dialogs) {
        d->show();
        if (!d->grab().save(test::picturePath("kelvo_" + name + ".png")))
            failed << name;
        delete d;
    }
    return failed;
}

// A form of the kind with its number field alone: enough for 单据设置 and
// 查询, whose dialogs the kind's form name installs.
inline std::unique_ptr<documents::DocumentForm> bareForm(const DocumentDescription &kind, db::Database &db)
{
    documents::DocumentFormConfig c;
    documents::FieldSpec number;
    number.name = QStringLiteral("Edit1");
    number.caption = QStringLiteral("单号");
    number.kind = documents::FieldKind::FixedText;
    number.column = kind.keyColumn;
    c.header = {number};
    c.numberField = QStringLiteral("Edit1");
    return std::make_unique<documents::DocumentForm>(kind, c, nullptr, &db);
}

// One condition of a search dialog, "box|editor|value" (a date range
// "box|DateTimePicker1|from|to"): the editor is off until the box is ticked,
// then the value is chosen in the list (which holds it), typed into the
// lookup box and looked up (an existing number), or typed.
inline void enterSearchTerm(documents::TFrmSearchDialog &dlg, const QString &term)
{
    const QStringList parts = term.split(QLatin1Char('|'));
    const QString edit = parts.value(1);
    const QString value = parts.mid(2).join(QLatin1Char('|'));
    QWidget *editor = dlg.editor(edit);
    QVERIFY2(editor, qPrintable(edit));
    QVERIFY(!editor->isEnabled());
    dlg.checkBox(parts[0])->setChecked(true);
    QVERIFY(editor->isEnabled());
    if (edit == QLatin1String("DateTimePicker1")) {
        const QStringList range = value.split(QLatin1Char('|'));
        dlg.dateEdit(QStringLiteral("DateTimePicker1"))->setDate(QDate::fromString(range[0], Qt::ISODate));
        dlg.dateEdit(QStringLiteral("DateTimePicker2"))->setDate(QDate::fromString(range[1], Qt::ISODate));
    } else if (QComboBox *list = dlg.comboBox(edit)) {
        if (!value.isEmpty()) {
            QVERIFY2(list->findText(value) >= 0, qPrintable(value));
            list->setCurrentText(value);
        }
    } else if (ui::TLookupBox *box = dlg.lookupBox(edit)) {
        box->setText(value);
        box->leave();
        if (!value.isEmpty())
            QCOMPARE(box->Hint(), value);
    } else {
        dlg.lineEdit(edit)->setText(value);
    }
}

// The refusal of a date range among the terms ("box|DateTimePicker1|from|to")
// that ends before it starts; empty when there is none.
inline QString periodRefusal(const QStringList &terms)
{
    for (const QString &term : terms) {
        const QStringList parts = term.split(QLatin1Char('|'));
        if (parts.value(1) == QLatin1String("DateTimePicker1") && parts.value(3) < parts.value(2))
            return ui::periodEndsBeforeItStartsText(parts.value(2), parts.value(3));
    }
    return {};
}

}  // namespace kelvo::test
