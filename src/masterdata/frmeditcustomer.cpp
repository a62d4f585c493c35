/*
 * Edits one trading partner on two tab pages, opened either from the partner list or on its own
 * for a quick add. Both constructors end in build(), which creates the widgets and connects them.
 * clearFields or LoadRecord then fills them, showEvent applies the captions and the preset type,
 * and checkFields must accept the input before fieldValues turns it into columns. Type and
 * salesperson are lookup boxes whose Hint() holds the resolved number, and that number, not the
 * visible text, is what gets checked and stored. Tag 1 or a missing list means a new record.
 */
#include "masterdata/frmeditcustomer.h"

#include "core/appcontext.h"
#include "core/helpers.h"
#include "core/hzspell.h"
#include "platform/session.h"
#include "core/lookups.h"
#include "db/database.h"
#include "db/sql.h"
#include "entry/editboxes.h"
#include "entry/selectpickers.h"
#include "masterdata/frmcustomer.h"
#include "masterdata/registermasterdata.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "platform/textentry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include "platform/numberbox.h"

#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace kelvo::masterdata {

using entry::lineEdit;
using entry::numberEdit;
using entry::numberText;
using entry::TfrmSelectCustomerType;
using entry::TFrmSelectUser;

using kelvo::ui::msgError;
using kelvo::ui::msgWarning;

namespace {

// Shown by btn2Click for every failed proposal, whether the serials are used up, the type is
// unresolved or the database reports an error.
const QString kNumberFailure = QStringLiteral("获取客户编码时出现错误，请检查客户编码是否有误！");


QComboBox *comboBox(QWidget *parent, const QString &name, bool editable)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(editable);
    return c;
}



// These texts are stored in CustomerType and compared literally elsewhere in this editor, so
// rewording one affects existing rows and the rules on grade and rights. The order counts as well:
// clearFields selects index 0, which makes "客户" the default kind.
const QStringList &kinds()
{
    static const QStringList k{QStringLiteral("客户"), QStringLiteral("厂商"), QStringLiteral("客户/厂商")};
    return k;
}

// The blank first entry stands for no price source. clearFields and LoadRecord both rely on it
// being at index 0.
const QStringList &priceSources()
{
    static const QStringList s{QString(),
                               QStringLiteral("最近售价"),
                               QStringLiteral("价格政策"),
                               QStringLiteral("参考售价一"),
                               QStringLiteral("参考售价二"),
                               QStringLiteral("参考售价三"),
                               QStringLiteral("参考售价四"),
                               QStringLiteral("参考售价五"),
                               QStringLiteral("参考售价六")};
    return s;
}

}  // namespace

// Proposes the next number of a type as the type number plus a four-digit serial, one above the
// highest serial in use. For type "A01" with partners "A010001" and "A010007" the result is
// "A010008"; the gap between them is not filled. An empty result means failure, and the number is
// not reserved, so checkFields tests it again on saving.
QString ProposeCustomerNo(db::Database &db, const QString &typeNo, QString *error)
{
    if (error)
        error->clear();
    // Only the type's own partners numbered type + four digits count, so a
    // sub-type's numbers that extend this one take no part.
    const QStringList numbers =
        db::column(db, QStringLiteral("Select CustomerNo From CustomerTable Where CustomerTypeNo=:A1"),
                   {{QStringLiteral("A1"), typeNo}});
    int last = 0;
    for (const QString &no : numbers) {
        // For type "A01" only numbers of seven characters count. The prefix is compared without
        // regard to case, so "a010012" also uses up serial 12, while the proposal keeps the
        // spelling of typeNo.
        if (no.size() != typeNo.size() + 4 || !no.startsWith(typeNo, Qt::CaseInsensitive))
            continue;
        const QString serial = no.mid(typeNo.size());
        // A serial with any other character is ignored as a whole. The explicit range admits just
        // the ASCII digits 0 to 9, so toInt always succeeds on what is left, and "0012" reads as
        // 12.
        bool digits = true;
        for (QChar c : serial)
            digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (digits)
            last = std::max(last, serial.toInt());
    }
    // Four digits end at 9999. Once that serial exists no proposal is made, even if lower numbers
    // are free, because a fifth digit would fail the length test above and never be counted again.
    if (last >= 9999) {
        if (error)
            *error = kNumberFailure;
        return {};
    }
    // Pads to four places with zeros, so 8 becomes "0008". With no matching partners last is still
    // 0 and the first serial is "0001".
    return typeNo + QStringLiteral("%1").arg(last + 1, 4, 10, QLatin1Char('0'));
}

TFrmEditCustomer::TFrmEditCustomer(TFrmMasterList *list)
    : TFrmMasterEditor(list, QStringLiteral("FrmEditCustomer"), QStringLiteral("往来单位资料编辑"),
                       QStringLiteral("上一条"), QStringLiteral("下一条"))
{
    build();
}

// Used where no partner list is open. The base class receives the list's configuration directly,
// and list() being null then marks the editor as add-only throughout this class.
TFrmEditCustomer::TFrmEditCustomer(QWidget *parent, db::Database *db)
    : TFrmMasterEditor(customerListConfig(), parent, QStringLiteral("FrmEditCustomer"),
                       QStringLiteral("往来单位资料编辑"), QStringLiteral("上一条"), QStringLiteral("下一条"), db)
{
    build();
}

// Creates all widgets under Body and connects them last. The two page builders have to run before
// the connections, since btn1, ComboBox1 and edt_CustomerSource are created there.
void TFrmEditCustomer::build()
{
    PriorButton->setObjectName(QStringLiteral("SpeedButton1"));
    NextButton->setObjectName(QStringLiteral("SpeedButton2"));
    hzspl = new THzSpell(this);
    hzspl->setObjectName(QStringLiteral("hzspl"));

    Edit3 = lineEdit(Body, QStringLiteral("Edit3"), 20);
    btn2 = new QPushButton(QStringLiteral("自动编码"), Body);
    btn2->setObjectName(QStringLiteral("btn2"));
    // In a dialog an auto-default button can be triggered by Enter while it has the focus or
    // stands next in line; switching this off keeps Enter in a text field from requesting a
    // number.
    btn2->setAutoDefault(false);
    Edit4 = lineEdit(Body, QStringLiteral("Edit4"), 40);
    auto *top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("编    号"), Body), 0, 0);
    top->addWidget(Edit3, 0, 1);
    top->addWidget(btn2, 0, 2);
    top->addWidget(new QLabel(QStringLiteral("名    称"), Body), 1, 0);
    top->addWidget(Edit4, 1, 1, 1, 2);
    top->setColumnStretch(1, 1);

    cxPageControl1 = new QTabWidget(Body);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));

    buildBasicPage();
    buildExtraPage();

    CheckBox1 = new QCheckBox(QStringLiteral("是否停用(选中表示停用)"), Body);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setStyleSheet(QStringLiteral("color: red;"));

    auto *lay = new QVBoxLayout(Body);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addLayout(top);
    lay->addWidget(cxPageControl1, 1);
    lay->addWidget(CheckBox1);
    resize(620, 460);

    connect(btn2, &QPushButton::clicked, this, &TFrmEditCustomer::btn2Click);
    connect(btn1, &QPushButton::clicked, this, &TFrmEditCustomer::btn1Click);
    // Leaving the name proposes its code, also when the name stayed as it was.
    setOnExit(Edit4, [this] { Edit4Exit(); });
    // The user's change of the kind or of the price source proposes the grade.
    connect(ComboBox1, &QComboBox::activated, this, &TFrmEditCustomer::ComboBox1Change);
    // The activated signal comes from a choice by the user and not from setCurrentIndex, so
    // LoadRecord can set both boxes without replacing the stored grade.
    connect(edt_CustomerSource, &QComboBox::activated, this, &TFrmEditCustomer::ComboBox1Change);

    setEnterNext(Edit3, Edit4);
    setEnterNext(Edit4, Edit1);
}

// ---- 基本资料
void TFrmEditCustomer::buildBasicPage()
{
    auto *basic = new QWidget(cxPageControl1);
    basic->setObjectName(QStringLiteral("cxTabSheet1"));
    Edit1 = new kelvo::ui::TLookupBox(basic);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // Resolves a typed number to its type row. A number without a row leaves the type unresolved,
    // which checkFields refuses.
    Edit1->setLookup(kelvo::ui::TLookupBox::sqlLookup(
        QStringLiteral("Select * From CustomerTypeTable Where CustomerTypeNo=:A1"), QStringLiteral("CustomerTypeNo"),
        QStringLiteral("CustomerTypeName"), &database()));
    Edit1->setPicker([this]() -> QString {
        TfrmSelectCustomerType dlg(this, &database());
        return dlg.exec() == QDialog::Accepted ? dlg.CustomerTypeNo : QString();
    });
    ComboBox1 = comboBox(basic, QStringLiteral("ComboBox1"), false);
    // The area is the one editable list: a name absent from CustomerAreaTable can be typed and is
    // stored as text. Kind, grade and price source are limited to their entries.
    cbb_CustomerArea = comboBox(basic, QStringLiteral("cbb_CustomerArea"), true);
    cbb_CustomerGrade = comboBox(basic, QStringLiteral("cbb_CustomerGrade"), false);
    edt_Quick = lineEdit(basic, QStringLiteral("edt_Quick"), 50);
    btn1 = new QPushButton(QStringLiteral("更新"), basic);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn1->setAutoDefault(false);
    Edit5 = lineEdit(basic, QStringLiteral("Edit5"), 100);
    Edit6 = lineEdit(basic, QStringLiteral("Edit6"), 10);
    Edit7 = lineEdit(basic, QStringLiteral("Edit7"), 20);
    Edit8 = lineEdit(basic, QStringLiteral("Edit8"), 20);
    Edit9 = lineEdit(basic, QStringLiteral("Edit9"), 20);
    Edit10 = lineEdit(basic, QStringLiteral("Edit10"), 50);
    Edit11 = lineEdit(basic, QStringLiteral("Edit11"), 30);
    Edit12 = lineEdit(basic, QStringLiteral("Edit12"), 20);
    edt_CustomerDiscount = numberEdit(basic, QStringLiteral("edt_CustomerDiscount"), 2, QStringLiteral("客户折扣"));
    edt_CustomerTax = numberEdit(basic, QStringLiteral("edt_CustomerTax"), 2, QStringLiteral("客户税率"));
    edt_CustomerSource = comboBox(basic, QStringLiteral("edt_CustomerSource"), false);
    edt_CustomerSource->addItems(priceSources());

    auto *quick = new QHBoxLayout;
    quick->setContentsMargins(0, 0, 0, 0);
    quick->addWidget(edt_Quick, 1);
    quick->addWidget(btn1);
    auto *g1 = new QGridLayout(basic);
    auto label = [](QWidget *p, const QString &t) { return new QLabel(t, p); };
    // r is the current grid row. The last widget placed in a row uses r++ to move on, so a new row
    // needs its increment there, or the next widgets would land on top of it.
    int r = 0;
    g1->addWidget(label(basic, QStringLiteral("类别编号")), r, 0);
    g1->addWidget(Edit1, r, 1);
    g1->addWidget(label(basic, QStringLiteral("类    型")), r, 2);
    g1->addWidget(ComboBox1, r++, 3);
    g1->addWidget(label(basic, QStringLiteral("区    域")), r, 0);
    g1->addWidget(cbb_CustomerArea, r, 1);
    g1->addWidget(label(basic, QStringLiteral("等    级")), r, 2);
    g1->addWidget(cbb_CustomerGrade, r++, 3);
    g1->addWidget(label(basic, QStringLiteral("速记编码")), r, 0);
    g1->addLayout(quick, r++, 1, 1, 3);
    g1->addWidget(label(basic, QStringLiteral("公司地址")), r, 0);
    g1->addWidget(Edit5, r, 1, 1, 3);
    ++r;
    g1->addWidget(label(basic, QStringLiteral("邮政编码")), r, 0);
    g1->addWidget(Edit6, r, 1);
    g1->addWidget(label(basic, QStringLiteral("联络人员")), r, 2);
    g1->addWidget(Edit12, r++, 3);
    g1->addWidget(label(basic, QStringLiteral("联络电话1")), r, 0);
    g1->addWidget(Edit7, r, 1);
    g1->addWidget(label(basic, QStringLiteral("联络电话2")), r, 2);
    g1->addWidget(Edit8, r++, 3);
    g1->addWidget(label(basic, QStringLiteral("传真号码")), r, 0);
    g1->addWidget(Edit9, r, 1);
    g1->addWidget(label(basic, QStringLiteral("电子信箱")), r, 2);
    g1->addWidget(Edit10, r++, 3);
    g1->addWidget(label(basic, QStringLiteral("公司主页")), r, 0);
    g1->addWidget(Edit11, r, 1);
    g1->addWidget(label(basic, QStringLiteral("价格来源")), r, 2);
    g1->addWidget(edt_CustomerSource, r++, 3);
    g1->addWidget(label(basic, QStringLiteral("客户折扣(%)")), r, 0);
    g1->addWidget(edt_CustomerDiscount, r, 1);
    g1->addWidget(label(basic, QStringLiteral("客户税率(%)")), r, 2);
    g1->addWidget(edt_CustomerTax, r++, 3);
    // r now points past the last used row; stretching that empty row keeps the fields together at
    // the top.
    g1->setRowStretch(r, 1);
    g1->setColumnStretch(1, 1);
    g1->setColumnStretch(3, 1);
    cxPageControl1->addTab(basic, QStringLiteral("基本资料"));
}

// ---- 辅助资料
void TFrmEditCustomer::buildExtraPage()
{
    auto label = [](QWidget *p, const QString &t) { return new QLabel(t, p); };
    auto *extra = new QWidget(cxPageControl1);
    extra->setObjectName(QStringLiteral("cxTabSheet2"));
    edt_CustomerSalesArea = lineEdit(extra, QStringLiteral("edt_CustomerSalesArea"), 50);
    edt_CustomerEmployees = lineEdit(extra, QStringLiteral("edt_CustomerEmployees"), 50);
    Edit13 = lineEdit(extra, QStringLiteral("Edit13"), 30);
    Edit14 = lineEdit(extra, QStringLiteral("Edit14"), 50);
    Edit15 = lineEdit(extra, QStringLiteral("Edit15"), 50);
    edt_PaymentDay = new ui::CountBox(QStringLiteral("结帐日从"), extra);
    edt_PaymentDay->setObjectName(QStringLiteral("edt_PaymentDay"));
    edt_PaymentDay1 = new ui::CountBox(QStringLiteral("结帐日到"), extra);
    edt_PaymentDay1->setObjectName(QStringLiteral("edt_PaymentDay1"));
    // Limits both boxes to a day of the month, with 0 as the value of a cleared field. A stored
    // value outside the range is brought to the nearest limit when it is loaded.
    for (QSpinBox *s : {edt_PaymentDay, edt_PaymentDay1})
        s->setRange(0, 31);
    edt_CustomerAccountType = lineEdit(extra, QStringLiteral("edt_CustomerAccountType"), 50);
    edt_CustomerGivePrice = numberEdit(extra, QStringLiteral("edt_CustomerGivePrice"), login().PriceDecimals, QStringLiteral("铺底费用"));
    Edit16 = lineEdit(extra, QStringLiteral("Edit16"), 100);
    edt_Person = new kelvo::ui::TLookupBox(extra);
    edt_Person->setObjectName(QStringLiteral("edt_Person"));
    // Only employees still employed can be chosen.
    edt_Person->setLookup([this](const QString &no) -> std::optional<kelvo::ui::TLookupBox::Record> {
        // The enabled flag is part of the query, so the number of someone who has left finds no
        // record when typed. LoadRecord queries without the flag.
        const std::optional<QSqlRecord> q = db::firstRow(
            database(),
            QStringLiteral("Select UserNo, UserName From UserTable where (EnabledFlag=:A2) and (UserNo=:A1)"),
            {{QStringLiteral("A1"), no}, {QStringLiteral("A2"), QStringLiteral("在职")}});
        if (!q)
            return std::nullopt;
        return kelvo::ui::TLookupBox::Record{q->value(0).toString(), q->value(1).toString()};
    });
    edt_Person->setPicker([this]() -> QString {
        TFrmSelectUser dlg(this, &database());
        return dlg.exec() == QDialog::Accepted ? dlg.UserNo : QString();
    });
    Edit17 = lineEdit(extra, QStringLiteral("Edit17"), 50);
    Edit18 = lineEdit(extra, QStringLiteral("Edit18"), 50);
    Edit19 = lineEdit(extra, QStringLiteral("Edit19"), 50);
    edt_CustomerDefine4 = lineEdit(extra, QStringLiteral("edt_CustomerDefine4"), 50);
    edt_CustomerDefine5 = lineEdit(extra, QStringLiteral("edt_CustomerDefine5"), 50);
    edt_CustomerDefine6 = lineEdit(extra, QStringLiteral("edt_CustomerDefine6"), 50);
    const QStringList names{QStringLiteral("自定义一"), QStringLiteral("自定义二"), QStringLiteral("自定义三"),
                            QStringLiteral("自定义四"), QStringLiteral("自定义五"), QStringLiteral("自定义六")};
    // Holds the addresses of the label members, so the loop below can create the six labels and
    // store each in its own member. The texts are defaults that readCaptions may replace.
    QLabel **labels[] = {&lbl_Define1, &lbl_Define2, &lbl_Define3, &lbl_Define4, &lbl_Define5, &lbl_Define6};
    for (int i = 0; i < 6; ++i) {
        *labels[i] = new QLabel(names[i], extra);
        (*labels[i])->setObjectName(QStringLiteral("lbl_Define%1").arg(i + 1));
    }
    auto *days = new QHBoxLayout;
    days->setContentsMargins(0, 0, 0, 0);
    days->addWidget(edt_PaymentDay, 1);
    days->addWidget(label(extra, QStringLiteral("到")));
    days->addWidget(edt_PaymentDay1, 1);
    auto *g2 = new QGridLayout(extra);
    int r = 0;
    g2->addWidget(label(extra, QStringLiteral("营业面积")), r, 0);
    g2->addWidget(edt_CustomerSalesArea, r, 1);
    g2->addWidget(label(extra, QStringLiteral("员工人数")), r, 2);
    g2->addWidget(edt_CustomerEmployees, r++, 3);
    g2->addWidget(label(extra, QStringLiteral("银行帐号")), r, 0);
    g2->addWidget(Edit13, r, 1);
    g2->addWidget(label(extra, QStringLiteral("开户银行")), r, 2);
    g2->addWidget(Edit14, r++, 3);
    g2->addWidget(label(extra, QStringLiteral("税务号码")), r, 0);
    g2->addWidget(Edit15, r, 1);
    g2->addWidget(label(extra, QStringLiteral("结帐日从")), r, 2);
    g2->addLayout(days, r++, 3);
    g2->addWidget(label(extra, QStringLiteral("结帐方式")), r, 0);
    g2->addWidget(edt_CustomerAccountType, r, 1);
    g2->addWidget(label(extra, QStringLiteral("铺底费用")), r, 2);
    g2->addWidget(edt_CustomerGivePrice, r++, 3);
    g2->addWidget(label(extra, QStringLiteral("业务员")), r, 0);
    g2->addWidget(edt_Person, r, 1);
    g2->addWidget(label(extra, QStringLiteral("备注信息")), r, 2);
    g2->addWidget(Edit16, r++, 3);
    g2->addWidget(lbl_Define1, r, 0);
    g2->addWidget(Edit17, r, 1);
    g2->addWidget(lbl_Define2, r, 2);
    g2->addWidget(Edit18, r++, 3);
    g2->addWidget(lbl_Define3, r, 0);
    g2->addWidget(Edit19, r, 1);
    g2->addWidget(lbl_Define4, r, 2);
    g2->addWidget(edt_CustomerDefine4, r++, 3);
    g2->addWidget(lbl_Define5, r, 0);
    g2->addWidget(edt_CustomerDefine5, r, 1);
    g2->addWidget(lbl_Define6, r, 2);
    g2->addWidget(edt_CustomerDefine6, r++, 3);
    g2->setRowStretch(r, 1);
    g2->setColumnStretch(1, 1);
    g2->setColumnStretch(3, 1);
    cxPageControl1->addTab(extra, QStringLiteral("辅助资料"));
}

// Finishes the setup that depends on the mode. The base handler runs before the fields are touched
// here, so the preset type and the focus are applied on top of whatever it does.
void TFrmEditCustomer::showEvent(QShowEvent *e)
{
    // Captions are read once per editor, at the first showing. The flag is set before the read, so
    // later showings do not query again.
    if (!m_captionsRead) {
        m_captionsRead = true;
        readCaptions();
    }
    TFrmMasterEditor::showEvent(e);
    if (Tag == 1 || !list()) {
        Edit1->clearRecord();
        // leave() resolves the preset number just as if the user had left the box. Setting the
        // text alone would leave no resolved type for the number proposal and the check on saving.
        if (!CustomerTypeNo.isEmpty()) {
            Edit1->setText(CustomerTypeNo);
            Edit1->leave();
        }
        Edit3->setFocus();
    } else {
        // The partner number is the key and stays out of a modify, so proposing a new one is
        // disabled.
        btn2->setEnabled(false);
    }
}

// Replaces the default labels with configured captions. The keys are looked up in lower case, from
// "customerdefine1" to "customerdefine6", and a label without an entry keeps its default text.
void TFrmEditCustomer::readCaptions()
{
    QLabel *labels[] = {lbl_Define1, lbl_Define2, lbl_Define3, lbl_Define4, lbl_Define5, lbl_Define6};
    const QHash<QString, QString> captions = lookups::defineCaptions(database(), QStringLiteral("CustomerDefine"));
    for (int i = 0; i < 6; ++i) {
        const QString key = QStringLiteral("customerdefine%1").arg(i + 1);
        if (captions.contains(key))
            labels[i]->setText(captions.value(key));
    }
}

// Reloads the choices each time a record is cleared or loaded, so new areas and grades appear
// without reopening the editor. It also drops the current selections, so callers run it before
// setting any of these boxes.
void TFrmEditCustomer::fillLists()
{
    db::Database &d = database();
    ComboBox1->clear();
    ComboBox1->addItems(kinds());
    cbb_CustomerArea->clear();
    for (const QSqlRecord &a :
         db::rows(d, QStringLiteral("Select CustomerArea From CustomerAreaTable Order by SEQ,CustomerArea")))
        cbb_CustomerArea->addItem(a.value(0).toString());
    // Qt selects the first item added to an empty combo box. Resetting the index prevents that
    // area from being saved unnoticed, and the edit text is emptied separately because the box is
    // editable.
    cbb_CustomerArea->setCurrentIndex(-1);
    cbb_CustomerArea->setEditText(QString());
    cbb_CustomerGrade->clear();
    for (const QSqlRecord &g :
         db::rows(d, QStringLiteral("Select CustomerGrade From CustomerGradeTable Order by SEQ,CustomerGrade")))
        cbb_CustomerGrade->addItem(g.value(0).toString());
    cbb_CustomerGrade->setCurrentIndex(-1);
}

void TFrmEditCustomer::clearFields()
{
    // The lists come first, because the defaults below select entries in them. The type box is not
    // touched here; showEvent sets it.
    fillLists();
    for (QLineEdit *e : {Edit3, Edit4, edt_Quick, Edit5, Edit6, Edit7, Edit8, Edit9, Edit10, Edit11, Edit12,
                         edt_CustomerSalesArea, edt_CustomerEmployees, Edit13, Edit14, Edit15, edt_CustomerAccountType,
                         Edit16, Edit17, Edit18, Edit19, edt_CustomerDefine4, edt_CustomerDefine5, edt_CustomerDefine6})
        e->clear();
    // Starting values of a new partner: no advance amount, a discount of 100, the session's
    // stock-in tax rate, the first kind and no price source.
    edt_CustomerGivePrice->setText(numberText(0, login().PriceDecimals));
    edt_CustomerDiscount->setText(numberText(100, 2));
    edt_CustomerTax->setText(numberText(login().StockinTaxRate, 2));
    edt_CustomerSource->setCurrentIndex(0);
    ComboBox1->setCurrentIndex(0);
    // If the grade table has no such entry, findText returns -1 and the grade stays unselected.
    cbb_CustomerGrade->setCurrentIndex(cbb_CustomerGrade->findText(QStringLiteral("一般客户")));
    edt_PaymentDay->setValue(0);
    edt_PaymentDay1->setValue(0);
    edt_Person->clearRecord();
}

// Copies a list row into the widgets. A column missing from the row reads as an empty text or as
// 0. The lists have to be filled before the values are set, since kind, grade and source are found
// by their text.
void TFrmEditCustomer::LoadRecord(const QVariantMap &row)
{
    auto text = [&row](const char *f) { return row.value(QString::fromLatin1(f)).toString(); };
    auto num = [&row](const char *f) { return row.value(QString::fromLatin1(f)).toDouble(); };
    db::Database &d = database();
    fillLists();
    const QString type = text("CustomerTypeNo");
    const QVariant typeName = d.scalar(QStringLiteral("Select CustomerTypeName From CustomerTypeTable where CustomerTypeNo=:A1"),
                                       {{QStringLiteral("A1"), type}});
    // A partner whose type row no longer exists is shown without a type, and checkFields then asks
    // for one before the record can be saved.
    if (typeName.isValid())
        Edit1->setRecord(type, typeName.toString());
    else
        Edit1->clearRecord();
    Edit3->setText(text("CustomerNo"));
    Edit4->setText(text("CustomerName"));
    ComboBox1->setCurrentIndex(ComboBox1->findText(text("CustomerType")));
    // Set as edit text and not by index, so an area since removed from the table is still shown
    // and kept.
    cbb_CustomerArea->setEditText(text("CustomerArea"));
    cbb_CustomerGrade->setCurrentIndex(cbb_CustomerGrade->findText(text("CustomerGrade")));
    Edit5->setText(text("CustomerAddress"));
    Edit6->setText(text("CustomerPostCode"));
    Edit7->setText(text("CustomerPhone1"));
    Edit8->setText(text("CustomerPhone2"));
    Edit9->setText(text("CustomerFax"));
    Edit10->setText(text("CustomerMail"));
    Edit11->setText(text("CustomerWeb"));
    Edit12->setText(text("CustomerContact"));
    edt_CustomerDiscount->setText(numberText(num("CustomerDiscount"), 2));
    edt_CustomerTax->setText(numberText(num("CustomerTax"), 2));
    edt_CustomerGivePrice->setText(numberText(num("CustomerGivePrice"), login().PriceDecimals));
    const QString source = text("CustomerSource");
    // An empty source selects the blank entry. A text not in the list gives -1, which shows the
    // box without a selection.
    edt_CustomerSource->setCurrentIndex(source.isEmpty() ? 0 : edt_CustomerSource->findText(source));
    edt_CustomerSalesArea->setText(text("CustomerSalesArea"));
    edt_CustomerEmployees->setText(text("CustomerEmployees"));
    Edit13->setText(text("CustomerAccount"));
    Edit14->setText(text("CustomerBank"));
    Edit15->setText(text("CustomerTaxNo"));
    edt_PaymentDay->setValue(row.value(QStringLiteral("CustomerPaymentDay")).toInt());
    edt_PaymentDay1->setValue(row.value(QStringLiteral("CustomerPaymentDay1")).toInt());
    edt_CustomerAccountType->setText(text("CustomerAccountType"));
    Edit16->setText(text("CustomerNote"));
    // A salesperson who has left since is still shown.
    const std::optional<QSqlRecord> p =
        db::firstRow(d, QStringLiteral("Select UserNo, UserName From UserTable Where UserNo=:A1"),
                     {{QStringLiteral("A1"), text("CustomerPerson")}});
    if (p)
        edt_Person->setRecord(p->value(0).toString(), p->value(1).toString());
    else
        edt_Person->clearRecord();
    Edit17->setText(text("CustomerDefine1"));
    Edit18->setText(text("CustomerDefine2"));
    Edit19->setText(text("CustomerDefine3"));
    edt_CustomerDefine4->setText(text("CustomerDefine4"));
    edt_CustomerDefine5->setText(text("CustomerDefine5"));
    edt_CustomerDefine6->setText(text("CustomerDefine6"));
    edt_Quick->setText(text("CustomerQuick"));
    // Any value other than "正常", including an empty one, is shown as stopped, and fieldValues
    // would write it back as "停用".
    CheckBox1->setChecked(text("EnabledFlag") != QStringLiteral("正常"));
}

// Proposes the grade that belongs to the kind: "客户" and "客户/厂商" get "一般客户", everything else
// "一般厂商". It overwrites a grade picked by hand before, and leaves the current one alone when the
// proposed grade is not in the list.
void TFrmEditCustomer::ComboBox1Change()
{
    const QString kind = ComboBox1->currentText();
    const QString grade = (kind == QStringLiteral("客户") || kind == QStringLiteral("客户/厂商")) ? QStringLiteral("一般客户")
                                                                                                : QStringLiteral("一般厂商");
    const int i = cbb_CustomerGrade->findText(grade);
    if (i >= 0)
        cbb_CustomerGrade->setCurrentIndex(i);
}

void TFrmEditCustomer::btn2Click()
{
    if (Edit1->text().trimmed().isEmpty()) {
        msgError(QStringLiteral("客户类别为空，无法自动获取编码！"), this);
        return;
    }
    // Resolves a type being typed, as moving the focus would.
    if (Edit1->hasFocus())
        Edit1->leave();
    // The target field gets the focus before the query, so the user continues there whether or not
    // a number is found.
    Edit3->setFocus();
    QString error;
    QString proposal;
    // An unresolved type and a database error both leave the proposal empty and end in the one
    // message below. The text returned in error is not shown separately.
    try {
        if (!Edit1->Hint().isEmpty())
            proposal = ProposeCustomerNo(database(), Edit1->Hint(), &error);
    } catch (const db::DbError &) {
        proposal.clear();
    }
    if (proposal.isEmpty()) {
        msgError(kNumberFailure, this);
        return;
    }
    Edit3->setText(proposal);
}

// The button always rebuilds the quick code from the name, replacing one typed by hand. Leaving
// the name field does so just when the code is blank.
void TFrmEditCustomer::btn1Click() { edt_Quick->setText(THzSpell::PyHeadOf(Edit4->text()).toUpper()); }

void TFrmEditCustomer::Edit4Exit()
{
    // The test protects a code the user has entered, which would otherwise be lost each time the
    // name field is passed through.
    if (edt_Quick->text().trimmed().isEmpty())
        edt_Quick->setText(THzSpell::PyHeadOf(Edit4->text()).toUpper());
}

// Shows a warning and leads the user to the field. The page has to change first, since a field on
// a hidden tab cannot take the focus. Pass 0 or 1 for the two tabs and -1 for fields above them;
// text is selected only where the field is a line edit.
void TFrmEditCustomer::warnAt(const QString &text, QWidget *field, int page)
{
    msgWarning(text, this);
    if (page >= 0)
        cxPageControl1->setCurrentIndex(page);
    field->setFocus();
    if (auto *e = qobject_cast<QLineEdit *>(field))
        e->selectAll();
}

// Returns NaN for text that is not a number, so one value carries both result and failure.
// checkFields tests for it, which is why fieldValues may store the result without testing again.
double TFrmEditCustomer::number(const QLineEdit *e) const
{
    return parseTypedNumber(e->text()).value_or(std::numeric_limits<double>::quiet_NaN());
}

// Runs the checks from cheap to costly and stops at the first failure. Input is examined first,
// then the right to maintain the kind, then the numbers, and the database is asked last and just
// for new records.
bool TFrmEditCustomer::checkFields(bool add)
{
    // Saving by keyboard may leave the focus in a lookup box with its typed text unresolved.
    // Leaving both boxes explicitly brings Hint() up to date before it is read here and in
    // fieldValues.
    if (Edit1->hasFocus())
        Edit1->leave();
    if (edt_Person->hasFocus())
        edt_Person->leave();
    if (Edit1->Hint().trimmed().isEmpty()) {
        warnAt(QStringLiteral("类别不可为空，请您重新录入！"), Edit1, 0);
        return false;
    }
    if (add && Edit3->text().trimmed().isEmpty()) {
        warnAt(QStringLiteral("单位编号不可为空，请您重新录入。"), Edit3, -1);
        return false;
    }
    if (Edit4->text().trimmed().isEmpty()) {
        warnAt(QStringLiteral("单位名称不可为空，请您重新录入。"), Edit4, -1);
        return false;
    }
    // Stricter than the list filter: for these users "客户/厂商" is refused as well, although such
    // partners appear in their list.
    if (login().ShowInPrice && ComboBox1->currentText() != QStringLiteral("客户")) {
        warnAt(QStringLiteral("您没有维护往来单位的权限！"), ComboBox1, 0);
        return false;
    }
    for (QLineEdit *e : {edt_CustomerDiscount, edt_CustomerTax, edt_CustomerGivePrice}) {
        // The third box is on the second tab, hence page 1; the other two are on page 0.
        if (std::isnan(number(e))) {
            warnAt(QStringLiteral("数值录入有误，请您重新录入。"), e, e == edt_CustomerGivePrice ? 1 : 0);
            return false;
        }
    }
    if (!add)
        return true;
    db::Database &d = database();
    const QString no = Edit3->text().trimmed();
    // A taken number is refused outright, whereas a taken name below leads to a question that the
    // user may accept.
    if (d.scalar(QStringLiteral("Select CustomerNo From CustomerTable where CustomerNo=:A1"), {{QStringLiteral("A1"), no}})
            .isValid()) {
        warnAt(QStringLiteral("当前单位编号已存在，请您重新录入。"), Edit3, -1);
        return false;
    }
    // The question comes before anything is written.
    const QString name = Edit4->text().trimmed();
    // The question appears only if the name was found, because && skips it otherwise. Answering no
    // returns to the name with its text selected.
    if (d.scalar(QStringLiteral("Select CustomerNo From CustomerTable Where CustomerName=:A1"),
                 {{QStringLiteral("A1"), name}})
            .isValid() &&
        !kelvo::ui::msgQuestion(QStringLiteral("名称为【") + name + QStringLiteral("】的单位已存在,您是否要重复新增?"), this)) {
        Edit4->selectAll();
        Edit4->setFocus();
        return false;
    }
    return true;
}

// Builds the column values for a save and expects checkFields to have accepted the input. Free
// text is trimmed, and the combo boxes supply their visible text.
QVariantMap TFrmEditCustomer::fieldValues() const
{
    const bool add = Tag == 1 || !list();
    auto t = [](const QString &s) { return s.trimmed(); };
    QVariantMap v;
    v.insert(QStringLiteral("CustomerTypeNo"), t(Edit1->Hint()));
    v.insert(QStringLiteral("CustomerArea"), cbb_CustomerArea->currentText());
    // The key is written only for a new record, so editing a partner cannot renumber it.
    if (add)
        v.insert(QStringLiteral("CustomerNo"), t(Edit3->text()));
    v.insert(QStringLiteral("CustomerName"), t(Edit4->text()));
    v.insert(QStringLiteral("CustomerQuick"), t(edt_Quick->text()));
    v.insert(QStringLiteral("CustomerType"), ComboBox1->currentText());
    v.insert(QStringLiteral("CustomerGrade"), cbb_CustomerGrade->currentText());
    v.insert(QStringLiteral("CustomerAddress"), t(Edit5->text()));
    v.insert(QStringLiteral("CustomerPostCode"), t(Edit6->text()));
    v.insert(QStringLiteral("CustomerPhone1"), t(Edit7->text()));
    v.insert(QStringLiteral("CustomerPhone2"), t(Edit8->text()));
    v.insert(QStringLiteral("CustomerFax"), t(Edit9->text()));
    v.insert(QStringLiteral("CustomerMail"), t(Edit10->text()));
    v.insert(QStringLiteral("CustomerWeb"), t(Edit11->text()));
    v.insert(QStringLiteral("CustomerContact"), t(Edit12->text()));
    v.insert(QStringLiteral("CustomerDiscount"), number(edt_CustomerDiscount));
    v.insert(QStringLiteral("CustomerTax"), number(edt_CustomerTax));
    v.insert(QStringLiteral("CustomerSource"), edt_CustomerSource->currentText());
    v.insert(QStringLiteral("CustomerSalesArea"), t(edt_CustomerSalesArea->text()));
    v.insert(QStringLiteral("CustomerEmployees"), t(edt_CustomerEmployees->text()));
    v.insert(QStringLiteral("CustomerAccount"), t(Edit13->text()));
    v.insert(QStringLiteral("CustomerBank"), t(Edit14->text()));
    v.insert(QStringLiteral("CustomerTaxNo"), t(Edit15->text()));
    v.insert(QStringLiteral("CustomerPaymentDay"), edt_PaymentDay->value());
    v.insert(QStringLiteral("CustomerPaymentDay1"), edt_PaymentDay1->value());
    v.insert(QStringLiteral("CustomerAccountType"), t(edt_CustomerAccountType->text()));
    v.insert(QStringLiteral("CustomerGivePrice"), number(edt_CustomerGivePrice));
    v.insert(QStringLiteral("CustomerNote"), t(Edit16->text()));
    // Stores the resolved employee number. A typed name or number that was never resolved does not
    // reach the column.
    v.insert(QStringLiteral("CustomerPerson"), edt_Person->Hint());
    v.insert(QStringLiteral("CustomerDefine1"), t(Edit17->text()));
    v.insert(QStringLiteral("CustomerDefine2"), t(Edit18->text()));
    v.insert(QStringLiteral("CustomerDefine3"), t(Edit19->text()));
    v.insert(QStringLiteral("CustomerDefine4"), t(edt_CustomerDefine4->text()));
    v.insert(QStringLiteral("CustomerDefine5"), t(edt_CustomerDefine5->text()));
    v.insert(QStringLiteral("CustomerDefine6"), t(edt_CustomerDefine6->text()));
    // User and business date are stamped on every save, so after a modify they name the last
    // change and not the creation.
    v.insert(QStringLiteral("CustomerWorkUser"), login().CurrentUserNo);
    v.insert(QStringLiteral("CustomerWorkDate"), login().BusinessDate.toString(QStringLiteral("yyyy-MM-dd")));
    v.insert(QStringLiteral("EnabledFlag"), CheckBox1->isChecked() ? QStringLiteral("停用") : QStringLiteral("正常"));
    return v;
}

// Prepares for the next partner by clearing just the number and the quick code; this method leaves
// the other fields as they are, which helps when entering similar partners. The quick code must be
// emptied, because Edit4Exit proposes a new one only into a blank field.
void TFrmEditCustomer::afterAdd()
{
    cxPageControl1->setCurrentIndex(0);
    edt_Quick->clear();
    Edit3->clear();
    Edit3->setFocus();
}

void registerFrmEditCustomer(ui::ScreenRegistry &screens)
{
    // "新增单位" of the document screens: the partner editor in new-record
    // mode, without a partner list and with an empty type preset.
    screens.add({QStringLiteral("FrmEditCustomer"), QStringLiteral("TFrmEditCustomer"), ui::ScreenKind::Modal,
                 [](QWidget *parent) -> QWidget * {
                     // A plain QWidget parent selects the constructor without a list. Tag is set
                     // before the dialog is shown, since showEvent decides by it.
                     auto *dlg = new TFrmEditCustomer(parent);
                     dlg->Tag = 1;
                     dlg->CustomerTypeNo.clear();
                     return dlg;
                 }});
}

}  // namespace kelvo::masterdata

#include "moc_frmeditcustomer.cpp"
