/*
 * Edits the master data of one employee on two tabs, on top of the record handling of
 * TFrmMasterEditor. Either constructor runs build once; after that, clearFields prepares a new
 * record and LoadRecord shows an existing one, both starting from PrepareEditor. For saving,
 * checkFields tests the input and fieldValues turns it into column values. The editor works beside
 * an employee list or without one, which is how quickAddEmployee and the registered screen open it
 * for new employees.
 */
#include "masterdata/frmedituser.h"
#include "platform/datebox.h"

#include "core/appcontext.h"
#include "platform/session.h"
#include "core/rights.h"
#include "db/database.h"
#include "db/sql.h"
#include "entry/editboxes.h"
#include "platform/numberbox.h"
#include "entry/selectpickers.h"
#include "masterdata/frmuser.h"
#include "masterdata/registermasterdata.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "platform/textentry.h"
#include "core/helpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

namespace kelvo::masterdata {

using entry::lineEdit;
using entry::TfrmSelectDept;

using kelvo::ui::msgWarning;

namespace {

// Used for reading and writing dates alike, so a saved date can be read back by LoadRecord.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");


QDateEdit *dateEdit(QWidget *parent, const QString &name)
{
    return ui::newDateBox(parent, name);
}

}  // namespace

// Opened from an employee list, which the base class gets to work with.
TFrmEditUser::TFrmEditUser(TFrmMasterList *list)
    : TFrmMasterEditor(list, QStringLiteral("FrmEditUser"), QStringLiteral("员工基本资料编辑"), QStringLiteral("上一条"),
                       QStringLiteral("下一条"))
{
    build();
}

// Works without a list: the configuration from employeeListConfig() takes its place, and the
// database can be given.
TFrmEditUser::TFrmEditUser(QWidget *parent, db::Database *db)
    : TFrmMasterEditor(employeeListConfig(), parent, QStringLiteral("FrmEditUser"), QStringLiteral("员工基本资料编辑"),
                       QStringLiteral("上一条"), QStringLiteral("下一条"), db)
{
    build();
}

// Must run after the base constructor, because it names the base's PriorButton and NextButton and
// places its own fields into Body.
void TFrmEditUser::build()
{
    PriorButton->setObjectName(QStringLiteral("SpeedButton1"));
    NextButton->setObjectName(QStringLiteral("SpeedButton2"));

    Edit2 = lineEdit(Body, QStringLiteral("Edit2"), 10);
    Edit3 = lineEdit(Body, QStringLiteral("Edit3"), 10);
    CheckBox1 = new QCheckBox(QStringLiteral("离职状态(选中为离职)"), Body);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    auto *top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("员工编号"), Body), 0, 0);
    top->addWidget(Edit2, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("员工姓名"), Body), 0, 2);
    top->addWidget(Edit3, 0, 3);
    top->setColumnStretch(1, 1);
    top->setColumnStretch(3, 1);

    cxPageControl1 = new QTabWidget(Body);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));

    // 基本资料
    auto *basic = new QWidget(cxPageControl1);
    basic->setObjectName(QStringLiteral("cxTabSheet1"));
    DBEditEh3 = new kelvo::ui::TLookupBox(basic);
    DBEditEh3->setObjectName(QStringLiteral("DBEditEh3"));
    // Finds a department by its exact number, not by part of it or by its name.
    DBEditEh3->setLookup(kelvo::ui::TLookupBox::sqlLookup(
        QStringLiteral("Select * From UserTypeTable where UserTypeNo=:A1"), QStringLiteral("UserTypeNo"),
        QStringLiteral("UserTypeName"), &database()));
    // Returns the chosen department number, or an empty string when the dialog was cancelled, in
    // which case the focus is left alone.
    DBEditEh3->setPicker([this]() -> QString {
        TfrmSelectDept dlg(this, &database());
        if (dlg.exec() != QDialog::Accepted)
            return {};
        // The focus moves only when control is back in the event loop, after the lookup box has
        // received the number returned below. Edit4 is created further down, which is fine because
        // the member is read when the picker runs.
        QTimer::singleShot(0, Edit4, [this] { Edit4->setFocus(); });
        return dlg.UserTypeNo;
    });
    ComboBox1 = new QComboBox(basic);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    DateTimePicker1 = dateEdit(basic, QStringLiteral("DateTimePicker1"));
    DateTimePicker2 = dateEdit(basic, QStringLiteral("DateTimePicker2"));
    ComboBox2 = new QComboBox(basic);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    // Editable, so a grade that is missing from the grade table can be shown and saved too.
    ComboBox2->setEditable(true);
    ComboBox2->lineEdit()->setMaxLength(20);
    Edit4 = lineEdit(basic, QStringLiteral("Edit4"), 20);
    Edit5 = lineEdit(basic, QStringLiteral("Edit5"), 50);
    // An emptied rate counts as 0.
    auto *rateBox = entry::numberEdit(basic, QStringLiteral("edt_UserRate"), 2, QStringLiteral("提成比率"));
    // Shows the rate with two decimals, so 5 becomes "5.00", the same form that PrepareEditor and
    // LoadRecord write.
    rateBox->setFormat([](double v) { return QString::number(v, 'f', 2); });
    edt_UserRate = rateBox;
    Edit6 = lineEdit(basic, QStringLiteral("Edit6"), 10);
    Edit10 = lineEdit(basic, QStringLiteral("Edit10"), 20);
    {
        auto *g = new QGridLayout(basic);
        auto label = [basic](const QString &t) { return new QLabel(t, basic); };
        g->addWidget(label(QStringLiteral("部门编号")), 0, 0);
        g->addWidget(DBEditEh3, 0, 1);
        g->addWidget(label(QStringLiteral("员工性别")), 0, 2);
        g->addWidget(ComboBox1, 0, 3);
        g->addWidget(label(QStringLiteral("员工生日")), 1, 0);
        g->addWidget(DateTimePicker1, 1, 1);
        g->addWidget(label(QStringLiteral("进厂日期")), 1, 2);
        g->addWidget(DateTimePicker2, 1, 3);
        g->addWidget(label(QStringLiteral("员工职务")), 2, 0);
        g->addWidget(ComboBox2, 2, 1);
        g->addWidget(label(QStringLiteral("员工籍贯")), 2, 2);
        g->addWidget(Edit4, 2, 3);
        g->addWidget(label(QStringLiteral("员工住址")), 3, 0);
        g->addWidget(Edit5, 3, 1, 1, 3);
        g->addWidget(label(QStringLiteral("提成比率")), 4, 0);
        auto *rate = new QHBoxLayout;
        rate->addWidget(edt_UserRate, 1);
        rate->addWidget(label(QStringLiteral("%")));
        g->addLayout(rate, 4, 1);
        g->addWidget(label(QStringLiteral("邮政编码")), 4, 2);
        g->addWidget(Edit6, 4, 3);
        g->addWidget(label(QStringLiteral("手机号码")), 5, 0);
        g->addWidget(Edit10, 5, 1);
        g->setColumnStretch(1, 1);
        g->setColumnStretch(3, 1);
        // The empty row below the last field takes the spare height, which keeps the fields
        // together at the top.
        g->setRowStretch(6, 1);
    }
    cxPageControl1->addTab(basic, QStringLiteral("基本资料"));

    // 辅助资料
    auto *more = new QWidget(cxPageControl1);
    more->setObjectName(QStringLiteral("cxTabSheet2"));
    Edit8 = lineEdit(more, QStringLiteral("Edit8"), 20);
    Edit9 = lineEdit(more, QStringLiteral("Edit9"), 20);
    Edit12 = lineEdit(more, QStringLiteral("Edit12"), 30);
    Edit11 = lineEdit(more, QStringLiteral("Edit11"), 30);
    Edit13 = lineEdit(more, QStringLiteral("Edit13"), 100);
    Edit14 = lineEdit(more, QStringLiteral("Edit14"), 50);
    Edit15 = lineEdit(more, QStringLiteral("Edit15"), 50);
    Edit16 = lineEdit(more, QStringLiteral("Edit16"), 50);
    {
        auto *g = new QGridLayout(more);
        // The order in this list is the order on the tab, and it does not follow the numbers in
        // the names: Edit12 stands before Edit11.
        const QList<QPair<QString, QLineEdit *>> rows{
            {QStringLiteral("家庭电话"), Edit8}, {QStringLiteral("办公电话"), Edit9},   {QStringLiteral("电子邮箱"), Edit12},
            {QStringLiteral("MSN/QQ号"), Edit11}, {QStringLiteral("备注信息"), Edit13}, {QStringLiteral("自定义1"), Edit14},
            {QStringLiteral("自定义2"), Edit15},  {QStringLiteral("自定义3"), Edit16}};
        int r = 0;
        for (const auto &row : rows) {
            g->addWidget(new QLabel(row.first, more), r, 0);
            g->addWidget(row.second, r, 1);
            ++r;
        }
        g->setColumnStretch(1, 1);
        // After the loop r is one past the last row, here 8 for the rows 0 to 7, so the spare
        // height goes below the fields.
        g->setRowStretch(r, 1);
    }
    cxPageControl1->addTab(more, QStringLiteral("辅助资料"));

    auto *lay = new QVBoxLayout(Body);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addLayout(top);
    lay->addWidget(cxPageControl1, 1);
    lay->addWidget(CheckBox1);
    setEnterNext(ComboBox1, DateTimePicker2);
    setMinimumSize(560, 360);
}

// Clears both lists before filling them, since it runs again for each record; without that, the
// entries would pile up. The grades are read anew each time, so a grade added meanwhile appears.
void TFrmEditUser::fillLists()
{
    ComboBox1->clear();
    ComboBox1->addItems({QStringLiteral("男"), QStringLiteral("女")});
    ComboBox1->setCurrentIndex(0);
    ComboBox2->clear();
    for (const QSqlRecord &q :
         db::rows(database(), QStringLiteral("Select UserGrade From UserGradeTable Order by SEQ,UserGrade")))
        ComboBox2->addItem(q.value(0).toString());
    // Selects the first grade, or nothing when the grade table is empty.
    ComboBox2->setCurrentIndex(ComboBox2->count() > 0 ? 0 : -1);
}

// Sets the text fields, department, rate, lists and dates to their defaults. LoadRecord depends on
// it as well: a date that it can't read keeps the value set here.
void TFrmEditUser::PrepareEditor()
{
    for (QLineEdit *e : {Edit2, Edit3, Edit4, Edit5, Edit6, Edit8, Edit9, Edit10, Edit11, Edit12, Edit13, Edit14, Edit15, Edit16})
        e->clear();
    DBEditEh3->clearRecord();
    edt_UserRate->setText(QStringLiteral("0.00"));
    fillLists();
    DateTimePicker1->setDate(QDate(1980, 1, 1));
    // Takes the login's business date as the joining date, or today when that date is not valid.
    DateTimePicker2->setDate(login().BusinessDate.isValid() ? login().BusinessDate : QDate::currentDate());
}

// Prepares a new record. UserTypeNo, when the caller has set it, presets the department.
void TFrmEditUser::clearFields()
{
    PrepareEditor();
    if (!UserTypeNo.isEmpty()) {
        // Setting the text alone would not settle the department. leave() runs the lookup as if
        // the user had typed the number and moved on, which gives checkFields the Hint() it asks
        // for.
        DBEditEh3->setText(UserTypeNo);
        DBEditEh3->leave();
    }
    cxPageControl1->setCurrentIndex(0);
    Edit2->setFocus();
}

// Shows a stored employee. It starts from the defaults, so nothing typed for the previous record
// remains in the text fields.
void TFrmEditUser::LoadRecord(const QVariantMap &row)
{
    PrepareEditor();
    // Compares the column names without regard to case, so "USERNO" is found as "UserNo"; a direct
    // map lookup would miss it. A column that is absent reads as empty text.
    auto text = [&row](const char *column) {
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            if (it.key().compare(QLatin1String(column), Qt::CaseInsensitive) == 0)
                return it.value().toString();
        return QString();
    };
    // A department that no longer exists leaves the text empty but keeps the number.
    const QString dept = text("UserTypeNo").trimmed();
    const QVariant name = database().scalar(QStringLiteral("Select UserTypeName From UserTypeTable where UserTypeNo=:A1"),
                                            {{QStringLiteral("A1"), dept}});
    DBEditEh3->setRecord(text("UserTypeNo"), name.isValid() ? name.toString() : QString());
    Edit2->setText(text("UserNo"));
    Edit3->setText(text("UserName"));
    // A text other than 男 or 女 leaves the box without a selection, and fieldValues then gives an
    // empty string.
    ComboBox1->setCurrentIndex(ComboBox1->findText(text("UserSex")));
    // The first ten characters hold the day, so "1990-05-01 00:00:00" is read as 1990-05-01. An
    // empty or unreadable birthday stays at 1980-01-01, and the joining date below likewise keeps
    // its default.
    const QDate birth = QDate::fromString(text("UserBirthDay").left(10), kDateFormat);
    if (birth.isValid())
        DateTimePicker1->setDate(birth);
    // Sets the text instead of an index, so a grade that has since been removed from the table is
    // still shown and survives a save.
    ComboBox2->setEditText(text("UserGrade"));
    const QDate come = QDate::fromString(text("UserComeDate").left(10), kDateFormat);
    if (come.isValid())
        DateTimePicker2->setDate(come);
    Edit4->setText(text("UserPlace"));
    Edit5->setText(text("UserAddress"));
    // Text that is no number counts as 0 here, so an empty column shows as "0.00".
    edt_UserRate->setText(QString::number(text("UserRate").toDouble(), 'f', 2));
    Edit6->setText(text("UserPostCode"));
    Edit8->setText(text("UserPhone1"));
    Edit9->setText(text("UserPhone2"));
    Edit10->setText(text("UserMobile"));
    Edit11->setText(text("UserMSN"));
    Edit12->setText(text("UserMail"));
    Edit13->setText(text("UserNote"));
    Edit14->setText(text("UserDefine1"));
    Edit15->setText(text("UserDefine2"));
    Edit16->setText(text("UserDefine3"));
    // Only 离职 ticks the box. Saving writes back either 离职 or 在职, whatever other text was stored.
    CheckBox1->setChecked(text("EnabledFlag") == QStringLiteral("离职"));
}

// Shows the message, then brings the user to the field. The tab is switched first, because a field
// on a hidden tab can't take the focus; a negative page leaves the tab as it is.
void TFrmEditUser::warnAt(const QString &text, QWidget *field, int page)
{
    msgWarning(text, this);
    if (page >= 0)
        cxPageControl1->setCurrentIndex(page);
    if (auto *e = qobject_cast<QLineEdit *>(field))
        e->selectAll();
    field->setFocus();
}

// Tests the fields in turn and stops at the first that fails, so one message appears at a time.
// The employee number is tested only for a new record.
bool TFrmEditUser::checkFields(bool add)
{
    // A department being typed is looked up first, as leaving the box would.
    if (DBEditEh3->hasFocus())
        DBEditEh3->leave();
    if (add && Edit2->text().trimmed().isEmpty()) {
        warnAt(QStringLiteral("员工编号不可为空，请您重新录入。"), Edit2);
        return false;
    }
    if (Edit3->text().trimmed().isEmpty()) {
        warnAt(QStringLiteral("员工姓名不可为空，请您重新录入。"), Edit3);
        return false;
    }
    // Tests the settled number, not the visible text. A department that has been deleted still has
    // its number after LoadRecord and therefore passes.
    if (DBEditEh3->Hint().trimmed().isEmpty()) {
        warnAt(QStringLiteral("员工部门不可为空，请重新录入。"), DBEditEh3, 0);
        return false;
    }
    if (!parseTypedNumber(edt_UserRate->text())) {
        warnAt(QStringLiteral("提成比率必需是一个数值，请您重新录入。"), edt_UserRate);
        return false;
    }
    // Comes last because it is the one check here that queries the employee table. A valid result
    // means that a row with this number exists. The number is trimmed as in fieldValues, so " E01
    // " is tested and saved as "E01".
    if (add && database()
                   .scalar(QStringLiteral("Select UserNo From UserTable where UserNo=:A1"),
                           {{QStringLiteral("A1"), Edit2->text().trimmed()}})
                   .isValid()) {
        warnAt(QStringLiteral("此员工编号已存在，请您重新录入。"), Edit2);
        return false;
    }
    return true;
}

// Collects the values under their column names, with the typed texts trimmed. An unreadable rate
// would turn into 0 without a message, so checkFields has to come first. The current user and
// business date are added as the last editor and edit day.
QVariantMap TFrmEditUser::fieldValues() const
{
    return {{QStringLiteral("UserTypeNo"), DBEditEh3->Hint().trimmed()},
            {QStringLiteral("UserNo"), Edit2->text().trimmed()},
            {QStringLiteral("UserName"), Edit3->text().trimmed()},
            {QStringLiteral("UserSex"), ComboBox1->currentText()},
            {QStringLiteral("UserBirthDay"), DateTimePicker1->date().toString(kDateFormat)},
            {QStringLiteral("UserGrade"), ComboBox2->currentText().trimmed()},
            {QStringLiteral("UserComeDate"), DateTimePicker2->date().toString(kDateFormat)},
            {QStringLiteral("UserPlace"), Edit4->text().trimmed()},
            {QStringLiteral("UserAddress"), Edit5->text().trimmed()},
            {QStringLiteral("UserRate"), parseTypedNumber(edt_UserRate->text()).value_or(0)},
            {QStringLiteral("UserPostCode"), Edit6->text().trimmed()},
            {QStringLiteral("UserPhone1"), Edit8->text().trimmed()},
            {QStringLiteral("UserPhone2"), Edit9->text().trimmed()},
            {QStringLiteral("UserMobile"), Edit10->text().trimmed()},
            {QStringLiteral("UserMSN"), Edit11->text().trimmed()},
            {QStringLiteral("UserMail"), Edit12->text().trimmed()},
            {QStringLiteral("UserNote"), Edit13->text().trimmed()},
            {QStringLiteral("UserDefine1"), Edit14->text().trimmed()},
            {QStringLiteral("UserDefine2"), Edit15->text().trimmed()},
            {QStringLiteral("UserDefine3"), Edit16->text().trimmed()},
            {QStringLiteral("UserWorkUser"), login().CurrentUserNo},
            {QStringLiteral("UserWorkDate"), login().BusinessDate.toString(kDateFormat)},
            {QStringLiteral("EnabledFlag"), CheckBox1->isChecked() ? QStringLiteral("离职") : QStringLiteral("在职")}};
}

// Goes back to the first tab and selects the employee number, so the next number can be typed
// straight over it; checkFields would refuse the same number a second time.
void TFrmEditUser::afterAdd()
{
    cxPageControl1->setCurrentIndex(0);
    Edit2->selectAll();
    Edit2->setFocus();
}

// Opens the editor for new employees and returns the keys of those added, in the order they were
// added. The list is empty when the user lacks the add right or adds nobody.
QStringList quickAddEmployee(QWidget *parent, db::Database *db)
{
    db::Database &d = db ? *db : appDb();
    if (!ReadFormRights(d, login().CurrentUserNo, QStringLiteral("FrmUser")).add) {
        msgWarning(QStringLiteral("您不具备新增员工的权限！"), parent);
        return {};
    }
    TFrmEditUser dlg(parent, db);
    dlg.Tag = 1;
    dlg.UserTypeNo.clear();
    QStringList added;
    // Collects each key as it is reported, since several employees can be added before the dialog
    // closes. That is also why the result of exec() is not looked at: rows added before a cancel
    // still count.
    QObject::connect(&dlg, &TFrmMasterEditor::rowAdded, &dlg,
                     [&added](const QVariant &key) { added << key.toString(); });
    dlg.exec();
    return added;
}

void registerFrmEditUser(ui::ScreenRegistry &screens)
{
    // "新增员工" of the document screens: the employee editor in new-record
    // mode, without an employee list and with an empty department preset.
    screens.add({QStringLiteral("FrmEditUser"), QStringLiteral("TFrmEditUser"), ui::ScreenKind::Modal,
                 [](QWidget *parent) -> QWidget * {
                     // The QWidget argument selects the constructor that works without a list. Tag
                     // is set before the dialog is returned, so it opens in new-record mode; a
                     // parent, if given, owns the dialog.
                     auto *dlg = new TFrmEditUser(parent);
                     dlg->Tag = 1;
                     dlg->UserTypeNo.clear();
                     return dlg;
                 }});
}

}  // namespace kelvo::masterdata

#include "moc_frmedituser.cpp"
