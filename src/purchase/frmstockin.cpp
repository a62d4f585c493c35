#include "purchase/frmstockin.h"

#include "core/helpers.h"
#include "core/loginstate.h"
#include "core/numbering.h"
#include "core/purchaseaudit.h"
#include "core/rowversion.h"
#include "db/dialect.h"
#include "db/procedures.h"
#include "documents/sourcepicker.h"
#include "masterdata/lineentry.h"
#include "masterdata/selectpickers.h"
#include "platform/linegrid.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "purchase/frmselectspeakfor.h"

#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>

namespace kelvo::purchase {

using documents::FieldKind;
using documents::FieldSpec;
using documents::NumberFormat;

namespace {

const DocumentDescription &stockinKind()
{
    const DocumentDescription *d = documentDescription(QStringLiteral("FrmStockin"));
    if (!d)
        qFatal("The purchase receipt has no document description");
    return *d;
}

const kelvo::ui::ScreenRegistrar registrar({QStringLiteral("FrmStockin"), QStringLiteral("TFrmStockin"),
                                            kelvo::ui::ScreenKind::MdiChild,
                                            [](QWidget *parent) -> QWidget * { return new TFrmStockin(parent); }});

// The partner-kind condition of suppliers.
const QString kSupplierKinds = QStringLiteral(" And (CustomerType = '厂商' Or CustomerType = '客户/厂商')");

}  // namespace

QString TFrmStockin::tipText()
{
    return QStringLiteral("新增或修改状态下【双击商品编号、商品名称及规格栏位或按F2键可调出商品明细选择窗口、Ctrl+D "
                          "删除明细、Ctrl+I 新增明细】");
}

documents::DocumentLinesConfig TFrmStockin::linesConfig()
{
    using ui::LineColumn;
    using ui::LineColumnType;
    const LoginState &l = login();
    documents::DocumentLinesConfig c;
    c.quantityTitle = QStringLiteral("入库数量");
    c.extraColumns = {
        LineColumn{QStringLiteral("SpeakforNo"), QStringLiteral("采购单号"), LineColumnType::Text, 0, false, 100},
        LineColumn{QStringLiteral("SpeakforItm"), QStringLiteral("采购项次"), LineColumnType::Text, 0, false, 60},
        LineColumn{QStringLiteral("EstItm"), QStringLiteral("项次"), LineColumnType::Text, 0, false, 60},
        LineColumn{QStringLiteral("APQuantity"), QStringLiteral("对帐数量"), LineColumnType::Number,
                   l.QuantityDecimals, false, 80},
        LineColumn{QStringLiteral("APNo"), QStringLiteral("对帐单号"), LineColumnType::Text, 0, false, 100},
        LineColumn{QStringLiteral("StockinDetailNote"), QStringLiteral("备注信息"), LineColumnType::Text, 0, true,
                   150},
    };
    c.entryColumns = {1, 9, 10, 11, 12, 13, 21};
    c.sourceLinkColumn = 16;
    c.sourceLockedColumns = {1, 9};
    c.statementLinkColumn = 20;
    c.statementLockedColumns = {1, 9, 10, 11, 12, 13};
    c.statementDeleteRefusal = QStringLiteral("当前明细已对过帐，无法进行删除");
    c.hideItems = {{3, false},  {4, false},  {5, false},  {6, false},  {7, false},  {8, false},
                   {11, true},  {12, true},  {13, true},  {14, false}, {15, false}, {16, false},
                   {17, false}, {18, false}, {19, false}, {20, false}, {21, true}};
    c.priceHistoryNeedsInPrice = true;
    c.repricePolicyOnQuantity = true;
    return c;
}

documents::DocumentFormConfig TFrmStockin::formConfig()
{
    documents::DocumentFormConfig c;
    auto f = [](const QString &name, const QString &caption, FieldKind kind, const QString &column = {},
                const QString &key = {}, const QString &next = {}) {
        FieldSpec s;
        s.name = name;
        s.caption = caption;
        s.kind = kind;
        s.column = column;
        s.keyColumn = key;
        s.next = next;
        return s;
    };
    auto combo = [&f](const QString &name, const QString &caption, const QString &column, const QString &table,
                      const QString &listColumn, const QString &next) {
        FieldSpec s = f(name, caption, FieldKind::Combo, column, {}, next);
        s.comboTable = table;
        s.comboColumn = listColumn;
        return s;
    };
    FieldSpec summary = f(QStringLiteral("Edit5"), QStringLiteral("摘    要"), FieldKind::Text,
                          QStringLiteral("StockinSummary"), {}, QStringLiteral("Edit4"));
    summary.span = 2;
    FieldSpec otherNo = f(QStringLiteral("Edit3"), QStringLiteral("相关号码"), FieldKind::Text,
                          QStringLiteral("StockinOtherNo"), {}, QStringLiteral("Edit5"));
    otherNo.selectNextText = true;
    FieldSpec note = f(QStringLiteral("Edit4"), QStringLiteral("备注信息"), FieldKind::Text,
                       QStringLiteral("StockinNote"), {}, QStringLiteral("AGrid"));
    note.span = 4;
    c.header = {
        f(QStringLiteral("DateTimePicker1"), QStringLiteral("入库日期"), FieldKind::Date, QStringLiteral("StockinDate")),
        f(QStringLiteral("Edit1"), QStringLiteral("入库单号"), FieldKind::FixedText, QStringLiteral("StockinNo")),
        f(QStringLiteral("DBEditEh1"), QStringLiteral("单    位"), FieldKind::Lookup, QStringLiteral("VardonName"),
          QStringLiteral("StockinCustomerNo"), QStringLiteral("DBEditEh2")),
        f(QStringLiteral("DBEditEh2"), QStringLiteral("经办人"), FieldKind::Lookup, QStringLiteral("UserName"),
          QStringLiteral("StockinUserNo"), QStringLiteral("DBEditEh4")),
        f(QStringLiteral("DBEditEh4"), QStringLiteral("部    门"), FieldKind::Lookup, QStringLiteral("StockinDeptName"),
          QStringLiteral("StockinDept"), QStringLiteral("edt_StockinAddress")),
        f(QStringLiteral("edt_StockinAddress"), QStringLiteral("交货地点"), FieldKind::Text,
          QStringLiteral("StockinAddress"), {}, QStringLiteral("edt_StockinContact")),
        f(QStringLiteral("edt_StockinContact"), QStringLiteral("联络人"), FieldKind::Text,
          QStringLiteral("StockinContact"), {}, QStringLiteral("edt_StockinPhone")),
        f(QStringLiteral("edt_StockinPhone"), QStringLiteral("联络电话"), FieldKind::Text,
          QStringLiteral("StockinPhone"), {}, QStringLiteral("edt_StockinFax")),
        f(QStringLiteral("edt_StockinFax"), QStringLiteral("联络传真"), FieldKind::Text, QStringLiteral("StockinFax"),
          {}, QStringLiteral("DBEditEh3")),
        f(QStringLiteral("DBEditEh3"), QStringLiteral("仓    库"), FieldKind::Lookup, QStringLiteral("WarehouseName"),
          QStringLiteral("StockinWarehouseNo"), QStringLiteral("Combobox1")),
        combo(QStringLiteral("Combobox1"), QStringLiteral("发票类型"), QStringLiteral("StockinInvoiceType"),
              QStringLiteral("InvoiceTypeTable"), QStringLiteral("InvoiceType"), QStringLiteral("Edit2")),
        f(QStringLiteral("Edit2"), QStringLiteral("发票号码"), FieldKind::Text, QStringLiteral("StockinInvoiceNo"), {},
          QStringLiteral("edt_EndDate")),
        f(QStringLiteral("edt_EndDate"), QStringLiteral("结帐日期"), FieldKind::Date, QStringLiteral("StockinEndDate"),
          {}, QStringLiteral("Edit3")),
        otherNo,
        summary,
        note,
    };
    auto number = [&f](const QString &name, const QString &caption, FieldKind kind, const QString &column,
                       const QString &next = {}, NumberFormat format = NumberFormat::Total) {
        FieldSpec s = f(name, caption, kind, column, {}, next);
        s.format = format;
        return s;
    };
    c.bottom = {
        number(QStringLiteral("edt_YSK"), QStringLiteral("预付款"), FieldKind::ReadOnlyNumber, {}),
        number(QStringLiteral("edt_ISK"), QStringLiteral("应付款"), FieldKind::ReadOnlyNumber, {}),
        number(QStringLiteral("DBNumberEditEh1"), QStringLiteral("本单总量"), FieldKind::ReadOnlyNumber,
               QStringLiteral("StockinTotalQuantity"), {}, NumberFormat::Quantity),
        number(QStringLiteral("DBNumberEditEh4"), QStringLiteral("本单税额"), FieldKind::ReadOnlyNumber,
               QStringLiteral("StockinTotalTaxPrice")),
        number(QStringLiteral("DBNumberEditEh2"), QStringLiteral("本单总额"), FieldKind::ReadOnlyNumber,
               QStringLiteral("StockinTotalPrice")),
        combo(QStringLiteral("Combobox2"), QStringLiteral("付款方式"), QStringLiteral("StockinPaymentType"),
              QStringLiteral("PaymentTypeTable"), QStringLiteral("PaymentType"), QStringLiteral("DBNumberEditEh5")),
        number(QStringLiteral("DBNumberEditEh5"), QStringLiteral("优惠金额"), FieldKind::CalcNumber,
               QStringLiteral("StockinFreePrice"), QStringLiteral("Combobox3")),
        f(QStringLiteral("SpeedButton2"), QStringLiteral("去零头"), FieldKind::Button),
        f(QStringLiteral("CheckBox1"), QStringLiteral("审核时付款"), FieldKind::Check),
        combo(QStringLiteral("Combobox3"), QStringLiteral("付款帐号"), QStringLiteral("StockinPaymentAccount"),
              QStringLiteral("AccountTable"), QStringLiteral("AccountName"), QStringLiteral("DBNumberEditEh3")),
        number(QStringLiteral("DBNumberEditEh3"), QStringLiteral("付款金额"), FieldKind::CalcNumber,
               QStringLiteral("StockinPaymentPrice")),
        f(QStringLiteral("SpeedButton1"), QStringLiteral("全付"), FieldKind::Button),
        f(QStringLiteral("edt_StockinWorkUser"), QStringLiteral("制单人"), FieldKind::FixedText,
          QStringLiteral("StockinWorkUserName"), QStringLiteral("StockinWorkUser")),
    };
    c.headerColumns = 4;
    c.bottomColumns = 4;

    documents::DocumentGridSpec grid;
    grid.name = QStringLiteral("AGrid");
    grid.lineKind = masterdata::KindStockin;
    grid.lines = linesConfig();
    grid.columns = {QString(),
                    QStringLiteral("ItemNo"),
                    QStringLiteral("ItemName"),
                    QStringLiteral("ItemSpec"),
                    QStringLiteral("ItemColor"),
                    QStringLiteral("ItemLogo"),
                    QStringLiteral("ItemMaterial"),
                    QStringLiteral("ItemDefine1"),
                    QStringLiteral("ItemDefine2"),
                    QStringLiteral("ItemUnit"),
                    QStringLiteral("ItemQuantity"),
                    QStringLiteral("ItemUnitPrice"),
                    QStringLiteral("Discount"),
                    QStringLiteral("Rate"),
                    QStringLiteral("TaxPrice"),
                    QStringLiteral("ItemPrice"),
                    QStringLiteral("SpeakforNo"),
                    QStringLiteral("SpeakforItm"),
                    QStringLiteral("EstItm"),
                    QStringLiteral("APQuantity"),
                    QStringLiteral("APNo"),
                    QStringLiteral("StockinDetailNote")};
    c.grids = {grid};

    c.numberField = QStringLiteral("Edit1");
    c.dateField = QStringLiteral("DateTimePicker1");
    c.partnerField = QStringLiteral("DBEditEh1");
    c.warehouseField = QStringLiteral("DBEditEh3");
    c.workUserField = QStringLiteral("edt_StockinWorkUser");
    c.firstFocus = QStringLiteral("DBEditEh1");
    c.cancelFocus = QStringLiteral("Edit4");
    c.quantityTotalField = QStringLiteral("DBNumberEditEh1");
    c.amountTotalField = QStringLiteral("DBNumberEditEh2");
    c.taxTotalField = QStringLiteral("DBNumberEditEh4");
    c.showInPriceHidden = {QStringLiteral("DBNumberEditEh2"), QStringLiteral("DBNumberEditEh4"),
                           QStringLiteral("edt_YSK"), QStringLiteral("edt_ISK")};
    c.tipText = tipText();
    return c;
}

TFrmStockin::TFrmStockin(QWidget *parent, db::Database *db) : DocumentForm(stockinKind(), formConfig(), parent, db)
{
    DBEditEh1 = lookup(QStringLiteral("DBEditEh1"));
    DBEditEh2 = lookup(QStringLiteral("DBEditEh2"));
    DBEditEh4 = lookup(QStringLiteral("DBEditEh4"));
    DBEditEh3 = lookup(QStringLiteral("DBEditEh3"));
    DateTimePicker1 = dateEdit(QStringLiteral("DateTimePicker1"));
    edt_EndDate = dateEdit(QStringLiteral("edt_EndDate"));
    Edit1 = lineEdit(QStringLiteral("Edit1"));
    Edit2 = lineEdit(QStringLiteral("Edit2"));
    Edit3 = lineEdit(QStringLiteral("Edit3"));
    Edit4 = lineEdit(QStringLiteral("Edit4"));
    Edit5 = lineEdit(QStringLiteral("Edit5"));
    edt_StockinAddress = lineEdit(QStringLiteral("edt_StockinAddress"));
    edt_StockinContact = lineEdit(QStringLiteral("edt_StockinContact"));
    edt_StockinPhone = lineEdit(QStringLiteral("edt_StockinPhone"));
    edt_StockinFax = lineEdit(QStringLiteral("edt_StockinFax"));
    edt_StockinWorkUser = lineEdit(QStringLiteral("edt_StockinWorkUser"));
    Combobox1 = combo(QStringLiteral("Combobox1"));
    Combobox2 = combo(QStringLiteral("Combobox2"));
    Combobox3 = combo(QStringLiteral("Combobox3"));
    edt_YSK = lineEdit(QStringLiteral("edt_YSK"));
    edt_ISK = lineEdit(QStringLiteral("edt_ISK"));
    DBNumberEditEh1 = lineEdit(QStringLiteral("DBNumberEditEh1"));
    DBNumberEditEh2 = lineEdit(QStringLiteral("DBNumberEditEh2"));
    DBNumberEditEh4 = lineEdit(QStringLiteral("DBNumberEditEh4"));
    DBNumberEditEh5 = lineEdit(QStringLiteral("DBNumberEditEh5"));
    DBNumberEditEh3 = lineEdit(QStringLiteral("DBNumberEditEh3"));
    SpeedButton1 = button(QStringLiteral("SpeedButton1"));
    SpeedButton2 = button(QStringLiteral("SpeedButton2"));
    CheckBox1 = checkBox(QStringLiteral("CheckBox1"));
    setUpLookups();

    connect(DBNumberEditEh3, &QLineEdit::textChanged, this, [this] { PaymentPriceChanged(); });
    connect(DBNumberEditEh3, &QLineEdit::editingFinished, this, [this] { PaymentPriceExit(); });
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
    // 选单: the purchase-order line picker.
    installSourcePicker(QStringLiteral("FrmStockin"), [](documents::DocumentForm &form) {
        auto *receipt = qobject_cast<TFrmStockin *>(&form);
        return receipt && receipt->pickOrderLines();
    });
}

// ---------------------------------------------------------------- lookup boxes

void TFrmStockin::setUpLookups()
{
    DBEditEh1->setLookup([this](const QString &typed) { return findSupplier(typed); });
    DBEditEh1->setPicker([this] {
        masterdata::TFrmSelectCustomer dlg(this, &database());
        dlg.ShowType = 1;
        const QString no = dlg.exec() == QDialog::Accepted ? dlg.CustomerNo : QString();
        m_picked = no.isEmpty() ? nullptr : DBEditEh1;
        return no;
    });
    connect(DBEditEh1, &ui::TLookupBox::resolved, this, [this](bool found) {
        if (found && m_picked == DBEditEh1) {
            pickedMovesOn(DBEditEh1, DBEditEh2);
            return;
        }
        m_picked = nullptr;
        if (found) {
            choosePartner(m_foundPartner);
        } else {
            setNumber(QStringLiteral("edt_YSK"), 0);
            setNumber(QStringLiteral("edt_ISK"), 0);
        }
    });

    DBEditEh2->setLookup([this](const QString &typed) -> std::optional<ui::TLookupBox::Record> {
        QSqlQuery q = database().exec(
            QStringLiteral("Select * From UserTable where (EnabledFlag = '在职') and (UserNo = :A1)"),
            {{QStringLiteral("A1"), typed.trimmed()}});
        if (!q.next())
            return std::nullopt;
        m_personDept = q.value(QStringLiteral("UserTypeNo")).toString().trimmed();
        return ui::TLookupBox::Record{q.value(QStringLiteral("UserNo")).toString(),
                                      q.value(QStringLiteral("UserName")).toString()};
    });
    DBEditEh2->setPicker([this] {
        masterdata::TFrmSelectUser dlg(this, &database());
        const QString no = dlg.exec() == QDialog::Accepted ? dlg.UserNo : QString();
        m_picked = no.isEmpty() ? nullptr : DBEditEh2;
        return no;
    });
    connect(DBEditEh2, &ui::TLookupBox::resolved, this, [this](bool found) {
        if (found && m_picked == DBEditEh2) {
            pickedMovesOn(DBEditEh2, DBEditEh4);
            return;
        }
        m_picked = nullptr;
        if (!found) {
            // An unknown person: the focus goes back into the emptied box, without a message.
            DBEditEh2->setFocus();
            return;
        }
        // The department follows the person when it is still empty.
        if (DBEditEh4->text().trimmed().isEmpty() && !m_personDept.isEmpty()) {
            DBEditEh4->setText(m_personDept);
            DBEditEh4->leave();
        }
    });

    DBEditEh4->setLookup(ui::TLookupBox::sqlLookup(
        QStringLiteral("Select * From UserTypeTable where (UserTypeNo = :A1)"), QStringLiteral("UserTypeNo"),
        QStringLiteral("UserTypeName"), &database()));
    DBEditEh4->setPicker([this] {
        masterdata::TfrmSelectDept dlg(this, &database());
        const QString no = dlg.exec() == QDialog::Accepted ? dlg.UserTypeNo : QString();
        m_picked = no.isEmpty() ? nullptr : DBEditEh4;
        return no;
    });
    connect(DBEditEh4, &ui::TLookupBox::resolved, this, [this](bool found) {
        if (found && m_picked == DBEditEh4)
            pickedMovesOn(DBEditEh4, DBEditEh3);
        m_picked = nullptr;
    });

    DBEditEh3->setLookup(ui::TLookupBox::sqlLookup(
        QStringLiteral("Select * From WarehouseTable Where WarehouseNo = :A1"), QStringLiteral("WarehouseNo"),
        QStringLiteral("WarehouseName"), &database()));
    DBEditEh3->setNotFoundWarning(QStringLiteral("仓库资料录入有误，请您重新录入。"));
    DBEditEh3->setPicker([this] {
        masterdata::TFrmSelectWarehouse dlg(this, &database());
        const QString no = dlg.exec() == QDialog::Accepted ? dlg.WarehouseNo : QString();
        m_picked = no.isEmpty() ? nullptr : DBEditEh3;
        return no;
    });
    connect(DBEditEh3, &ui::TLookupBox::resolved, this, [this](bool found) {
        if (found && m_picked == DBEditEh3)
            pickedMovesOn(DBEditEh3, edt_StockinAddress);
        m_picked = nullptr;
    });
}

void TFrmStockin::pickedMovesOn(ui::TLookupBox *box, QWidget *next)
{
    // The picked record is shown; the focus moves on to the next box. The
    // number goes back into the text first, so that leaving the box
    // resolves the number again and not the name.
    m_picked = nullptr;
    const bool hadFocus = box->hasFocus();
    box->enter();
    next->setFocus();
    if (!hadFocus || box->hasFocus())
        box->leave();
}

std::optional<ui::TLookupBox::Record> TFrmStockin::findSupplier(const QString &typed)
{
    db::Database &d = database();
    const QString t = typed.trimmed();
    m_foundPartner = QSqlRecord();
    const QString like = QStringLiteral("Select * From CustomerTableView where (EnabledFlag = '正常') And "
                                        "((CustomerNo Like :A1") +
                         db::dialect::likeEscape() + QStringLiteral(") Or (CustomerQuick Like :A2") +
                         db::dialect::likeEscape() + QStringLiteral("))") + kSupplierKinds +
                         QStringLiteral(" Order By CustomerNo");
    const QString pattern = db::dialect::likeContains(t);
    QSqlQuery q = d.exec(like, {{QStringLiteral("A1"), pattern}, {QStringLiteral("A2"), pattern}});
    QList<QSqlRecord> rows;
    while (q.next())
        rows << q.record();
    if (rows.isEmpty())
        return std::nullopt;
    QSqlRecord chosen;
    if (rows.size() == 1) {
        chosen = rows.first();
    } else {
        QSqlQuery exact = d.exec(QStringLiteral("Select * From CustomerTableView where (EnabledFlag = '正常') And "
                                                "(CustomerNo = :A1)") +
                                     kSupplierKinds,
                                 {{QStringLiteral("A1"), t}});
        if (exact.next()) {
            chosen = exact.record();
        } else {
            QSqlQuery again = d.exec(like, {{QStringLiteral("A1"), pattern}, {QStringLiteral("A2"), pattern}});
            masterdata::TfrmSelectCustomer1 list(this);
            list.setSourceQuery(again);
            if (list.exec() != QDialog::Accepted || list.CurrentRow < 0)
                return std::nullopt;
            const QString no = list.value(QStringLiteral("CustomerNo")).toString();
            for (const QSqlRecord &r : std::as_const(rows))
                if (r.value(QStringLiteral("CustomerNo")).toString() == no)
                    chosen = r;
            if (chosen.isEmpty())
                return std::nullopt;
        }
    }
    m_foundPartner = chosen;
    return ui::TLookupBox::Record{chosen.value(QStringLiteral("CustomerNo")).toString(),
                                  chosen.value(QStringLiteral("CustomerName")).toString()};
}

void TFrmStockin::choosePartner(const QSqlRecord &partner)
{
    if (partner.isEmpty())
        return;
    setPartnerTax(partner.value(QStringLiteral("CustomerTax")).toDouble());
    if (settings().flag(QStringLiteral("AutoCustomerAddress")) && edt_StockinAddress->text().trimmed().isEmpty()) {
        edt_StockinAddress->setText(partner.value(QStringLiteral("CustomerAddress")).toString());
        edt_StockinContact->setText(partner.value(QStringLiteral("CustomerContact")).toString());
        edt_StockinPhone->setText(partner.value(QStringLiteral("CustomerPhone1")).toString());
        edt_StockinFax->setText(partner.value(QStringLiteral("CustomerFax")).toString());
    }
    if (inEntry() && AddMode == 1 && login().CustomerPerson) {
        DBEditEh2->setRecord(partner.value(QStringLiteral("CustomerPerson")).toString(),
                             partner.value(QStringLiteral("CustomerPersonName")).toString());
        DBEditEh4->setRecord(partner.value(QStringLiteral("UserTypeNo")).toString(),
                             partner.value(QStringLiteral("UserTypeName")).toString());
    }
    showBalances(partner.value(QStringLiteral("CustomerNo")).toString());
}

void TFrmStockin::showBalances(const QString &supplierNo)
{
    const QList<db::proc::PaymentAcceptRow> rows = db::proc::GetPaymeytAcceptPrice(database(), supplierNo.trimmed());
    for (const auto &r : rows) {
        if (r.PaymentAcceptType == QStringLiteral("预付款"))
            setNumber(QStringLiteral("edt_YSK"), r.PaymentAcceptPrice);
        else if (r.PaymentAcceptType == QStringLiteral("应付款"))
            setNumber(QStringLiteral("edt_ISK"), r.PaymentAcceptPrice);
    }
}

// ---------------------------------------------------------------- documents

void TFrmStockin::LoadDocument()
{
    DocumentForm::LoadDocument();
    const QString supplier = DBEditEh1->Hint().trimmed();
    if (!supplier.isEmpty())
        showBalances(supplier);
}

void TFrmStockin::presetNewDocument()
{
    const DocumentSettings &s = settings();
    if (!login().CustomerPerson) {
        if (!s.text(QStringLiteral("AutoPerson")).isEmpty())
            DBEditEh2->setRecord(s.text(QStringLiteral("AutoPerson")), s.text(QStringLiteral("AutoPersonName")));
        if (!s.text(QStringLiteral("UserTypeNo")).isEmpty())
            DBEditEh4->setRecord(s.text(QStringLiteral("UserTypeNo")), s.text(QStringLiteral("UserTypeName")));
    }
    if (!s.text(QStringLiteral("DefaultWarehouse")).isEmpty())
        DBEditEh3->setRecord(s.text(QStringLiteral("DefaultWarehouse")), s.text(QStringLiteral("WarehouseName")));
    if (!s.text(QStringLiteral("PaymentType")).isEmpty())
        Combobox2->setCurrentIndex(Combobox2->findText(s.text(QStringLiteral("PaymentType"))));
    if (s.flag(QStringLiteral("AutoPayment"))) {
        CheckBox1->setChecked(true);
        Combobox3->setCurrentIndex(Combobox3->findText(s.text(QStringLiteral("DefaultAccountName"))));
    }
}

void TFrmStockin::totalsRefreshed()
{
    if (inEntry() && settings().flag(QStringLiteral("AutoPayment")))
        setNumber(QStringLiteral("DBNumberEditEh3"), number(QStringLiteral("DBNumberEditEh2")));
}

void TFrmStockin::linesEmptied()
{
    for (const char *name : {"DBNumberEditEh1", "DBNumberEditEh2", "DBNumberEditEh4", "DBNumberEditEh3"})
        setNumber(QString::fromLatin1(name), 0);
}

// ---------------------------------------------------------------- payment fields

void TFrmStockin::PaymentPriceChanged()
{
    const std::optional<double> p = parseTypedNumber(DBNumberEditEh3->text());
    if (!p)
        return;
    CheckBox1->setChecked(std::fabs(*p) > 1e-9);
}

void TFrmStockin::PaymentPriceExit()
{
    if (DBNumberEditEh3->text().trimmed().isEmpty())
        setNumber(QStringLiteral("DBNumberEditEh3"), 0);
}

void TFrmStockin::CheckBox1Click()
{
    if (CheckBox1->isChecked())
        return;
    Combobox3->setCurrentIndex(-1);
    setNumber(QStringLiteral("DBNumberEditEh3"), 0);
}

void TFrmStockin::SpeedButton1Click()
{
    const double total = number(QStringLiteral("DBNumberEditEh2"));
    if (std::fabs(total) < 1e-9)
        return;
    setNumber(QStringLiteral("DBNumberEditEh3"), total - number(QStringLiteral("DBNumberEditEh5")));
    CheckBox1->setChecked(true);
}

void TFrmStockin::SpeedButton2Click()
{
    const double total = number(QStringLiteral("DBNumberEditEh2"));
    setNumber(QStringLiteral("DBNumberEditEh5"), RoundTo(total - std::trunc(total), login().PriceDecimals));
}

// ---------------------------------------------------------------- saving

void TFrmStockin::ClearDocument()
{
    DocumentForm::ClearDocument();
    OrderEditFlags.clear();
}

PurchaseHeader TFrmStockin::header() const
{
    PurchaseHeader h;
    h.number = AddMode == 1 ? QString() : Edit1->text().trimmed();
    h.date = DateTimePicker1->date();
    h.customerNo = DBEditEh1->Hint().trimmed();
    h.address = edt_StockinAddress->text();
    h.contact = edt_StockinContact->text();
    h.phone = edt_StockinPhone->text();
    h.fax = edt_StockinFax->text();
    h.userNo = DBEditEh2->Hint().trimmed();
    h.dept = DBEditEh4->Hint().trimmed();
    h.warehouseNo = DBEditEh3->Hint().trimmed();
    h.invoiceType = Combobox1->currentText();
    h.invoiceNo = Edit2->text();
    h.otherNo = Edit3->text();
    h.paymentType = Combobox2->currentText();
    h.paymentAccount = Combobox3->currentText();
    h.summary = Edit5->text();
    h.note = Edit4->text();
    h.freePrice = number(QStringLiteral("DBNumberEditEh5"));
    h.paymentPrice = number(QStringLiteral("DBNumberEditEh3"));
    h.endDate = edt_EndDate->date();
    return h;
}

bool TFrmStockin::refuse(const QString &message, QWidget *focus)
{
    ui::msgWarning(message, this);
    if (focus)
        focus->setFocus();
    return false;
}

void TFrmStockin::refuseAt(const QString &message, int row, int col)
{
    ui::msgWarning(message, this);
    if (row >= 0 && row < AGrid->rowCount()) {
        AGrid->setFocus();
        AGrid->moveToCell(row, col);
    }
}

bool TFrmStockin::receiptOnStatement() const
{
    const int n = AGrid->usedRows(1);
    for (int r = 0; r < n; ++r)
        if (!AGrid->text(r, 20).trimmed().isEmpty())
            return true;
    return false;
}

bool TFrmStockin::checkHeader(bool isNew)
{
    db::Database &d = database();
    const QString supplier = DBEditEh1->Hint().trimmed();
    if (supplier.isEmpty() ||
        !d.scalar(QStringLiteral("Select 1 From CustomerTable where (EnabledFlag = '正常') And (CustomerNo = :A1)") +
                      kSupplierKinds,
                  {{QStringLiteral("A1"), supplier}})
             .isValid())
        return refuse(QStringLiteral("厂商资料不存在，您无法进行作业。"), DBEditEh1);
    if (!d.scalar(QStringLiteral("Select 1 From UserTable where (UserNo = :A1) And (EnabledFlag = '在职')"),
                  {{QStringLiteral("A1"), DBEditEh2->Hint().trimmed()}})
             .isValid())
        return refuse(QStringLiteral("经办人资料录入有误，请您重新录入或选择。"), DBEditEh2);
    if (!d.scalar(QStringLiteral("Select 1 From WarehouseTable where WarehouseNo = :A1"),
                  {{QStringLiteral("A1"), DBEditEh3->Hint().trimmed()}})
             .isValid())
        return refuse(QStringLiteral("仓库资料录入有误，请您重新录入或选择。"), DBEditEh3);
    const double total = number(QStringLiteral("DBNumberEditEh2"));
    const double free = number(QStringLiteral("DBNumberEditEh5"));
    // A change is held to the same rule: a discount above the total would leave a negative payable.
    if (std::fabs(free) > 1e-9 && free > total + 1e-9)
        return refuse(QStringLiteral("优惠金额不可大于本单总额！"), DBNumberEditEh5);
    if (CheckBox1->isChecked()) {
        const double paid = number(QStringLiteral("DBNumberEditEh3"));
        if (Combobox3->currentText().trimmed().isEmpty())
            return refuse(QStringLiteral("付款帐号不可为空。"), Combobox3);
        if (std::fabs(paid) < 1e-9)
            return refuse(QStringLiteral("付款金额录入有误，请您重新录入。"), DBNumberEditEh3);
        if (paid > total - free + 1e-9)
            return refuse(isNew ? QStringLiteral("付款金额不可大于应付金额[应付金额=本单总额-优惠金额]，请您重新录入。")
                                : QStringLiteral("付款金额不可大于[本单总额-优惠金额]，请您重新录入。"),
                          DBNumberEditEh3);
        // A change too: a receipt on a statement would be paid twice.
        if (receiptOnStatement())
            return refuse(QStringLiteral("当前单据已产生过对帐单，无法在审核时收取帐款。"), nullptr);
    }
    return true;
}

std::optional<QList<PurchaseLine>> TFrmStockin::readLines(bool isNew)
{
    ui::LineGrid *g = AGrid;
    g->removeTrailingRows(1);
    const int n = qMax(1, g->usedRows(1));

    // Every line must name an active item: one query for all of them.
    QSet<QString> active;
    {
        QStringList items;
        for (int r = 0; r < n; ++r)
            if (const QString it = g->text(r, 1).trimmed(); !it.isEmpty() && !items.contains(it))
                items << it;
        for (qsizetype from = 0; from < items.size(); from += 200) {
            const QStringList part = items.mid(from, 200);
            QStringList marks;
            db::Params p;
            for (int i = 0; i < part.size(); ++i) {
                marks << QStringLiteral(":A%1").arg(i);
                p.append({QStringLiteral("A%1").arg(i), part[i]});
            }
            QSqlQuery q = database().exec(QStringLiteral("Select ItemNo From ItemTable Where EnabledFlag = '正常' And "
                                                         "ItemNo In (%1)")
                                              .arg(marks.join(QLatin1Char(','))),
                                          p);
            while (q.next())
                active.insert(q.value(0).toString().trimmed());
        }
    }

    QList<PurchaseLine> lines;
    lines.reserve(n);
    for (int r = 0; r < n; ++r) {
        const QString item = g->text(r, 1).trimmed();
        if (item.isEmpty() || !active.contains(item)) {
            refuseAt(isNew ? QStringLiteral("编号为【%1】的商品资料录入有误，可能是已被停用。").arg(item)
                           : QStringLiteral("商品资料录入有误，请您重新录入。"),
                     r, 1);
            return std::nullopt;
        }
        PurchaseLine l;
        l.itm = r + 1;
        l.itemNo = item;
        l.unit = g->text(r, 9).trimmed();
        // Numbers as the grid reads them; a cell that is no number refuses the save.
        double *targets[] = {&l.quantity, &l.unitPrice, &l.discount, &l.rate, &l.apQuantity};
        const int cols[] = {10, 11, 12, 13, 19};
        for (int i = 0; i < 5; ++i) {
            const std::optional<double> v = g->number(r, cols[i]);
            if (!v) {
                refuseAt(QStringLiteral("第【%1】项商品的%2录入有误，请您重新录入。").arg(r + 1).arg(g->column(cols[i]).title),
                         r, cols[i]);
                return std::nullopt;
            }
            *targets[i] = *v;
        }
        l.speakforNo = g->text(r, 16).trimmed();
        for (const auto &[col, target] : {std::pair{17, &l.speakforItm}, std::pair{18, &l.estItm}}) {
            const QString text = g->text(r, col).trimmed();
            if (text.isEmpty())
                continue;
            bool ok = false;
            const int v = text.toInt(&ok);
            if (!ok) {
                refuseAt(QStringLiteral("第【%1】项商品的%2录入有误，请您重新录入。").arg(r + 1).arg(g->column(col).title),
                         r, col);
                return std::nullopt;
            }
            *target = v;
        }
        l.apNo = g->text(r, 20).trimmed();
        l.note = g->text(r, 21);
        if (login().MustSpeakfor && l.speakforNo.isEmpty()) {
            refuseAt(QStringLiteral("第【%1】项商品未指定采购单号！").arg(r + 1), r, 16);
            return std::nullopt;
        }
        lines << l;
    }
    return lines;
}

void TFrmStockin::reopenOn(const QString &number)
{
    const QString sql = QStringLiteral("Select * From StockinMasterView Where (StockinDate = :A1) Or (StockinNo = :A2) "
                                       "Order By StockinNo");
    const db::Params params{{QStringLiteral("A1"), SqlDate(login().BusinessDate)},
                            {QStringLiteral("A2"), number.trimmed()}};
    int row = 0, i = 0;
    QSqlQuery q = database().exec(
        QStringLiteral("Select StockinNo From StockinMasterView Where (StockinDate = :A1) Or (StockinNo = :A2) "
                       "Order By StockinNo"),
        params);
    while (q.next()) {
        if (q.value(0).toString().trimmed().compare(number.trimmed(), Qt::CaseInsensitive) == 0)
            row = i;
        ++i;
    }
    // The list is read once and shown once, on the receipt.
    BrowseActive = row == 0;
    openList(sql, params);
    if (!BrowseActive) {
        BrowseActive = true;
        moveTo(row);
    }
}

bool TFrmStockin::save()
{
    if (!inEntry())
        return false;
    // A pending cell edit is taken, the row left is recalculated and a
    // pending lookup box resolved.
    AGrid->finishEditing();
    AGrid->moveToCell(0, 2);
    AGrid->moveToCell(0, 1);
    AGrid->setFocus();
    Edit4->setFocus();

    const bool isNew = AddMode == 1;
    if (!checkHeader(isNew))
        return false;
    const std::optional<QList<PurchaseLine>> lines = readLines(isNew);
    if (!lines)
        return false;

    db::Database &d = database();
    const PurchaseHeader h = header();
    const PurchaseSaveOptions options = PurchaseSaveOptions::fromLogin();
    QString number = h.number;
    try {
        if (isNew)
            number = saveNewStockin(d, h, *lines, OrderEditFlags, options);
        else
            saveChangedStockin(d, h, *lines, LoadedEditFlag, options);
    } catch (const RowVersionConflict &e) {
        ui::msgError(e.message(), this);
        BrowseActive = true;
        reopenOn(h.number);
        return false;
    } catch (const LineRefused &e) {
        refuseAt(e.message(), e.itm() - 1, e.column());
        return false;
    } catch (const posting::PostingRefused &e) {
        ui::msgWarning(e.message(), this);
        return false;
    } catch (const std::exception &e) {
        ui::msgWarning((isNew ? QStringLiteral("作业新增过程中发生错误，错误原因为【%1】。")
                              : QStringLiteral("作业修改过程中发生错误，错误原因为【%1】。"))
                           .arg(ui::reasonOf(e)),
                       this);
        return false;
    }
    Edit1->setText(number);
    OrderEditFlags.clear();
    AddMode = 1;
    BrowseActive = true;
    reopenOn(number);
    if (isNew && settings().flag(QStringLiteral("AutoPrint")) && rights().print &&
        ui::msgQuestion(QStringLiteral("单据成功新增，是否立即将单据打印出来？"), this))
        PrintButtonClick();
    if (settings().flag(QStringLiteral("AutoCheck")) && rights().check)
        CheckButtonClick();
    return true;
}

void TFrmStockin::SaveButtonClick() { save(); }

void TFrmStockin::SaveAndNewButtonClick()
{
    if (save())
        AddButtonClick();
}

void TFrmStockin::DeleteButtonClick()
{
    if (listCount() == 0 || currentNumber().isEmpty()) {
        ui::msgWarning(QStringLiteral("没有可供删除的单据，您无法进行删除作业。"), this);
        return;
    }
    if (currentStatus() == QStringLiteral("已审核")) {
        ui::msgWarning(QStringLiteral("当前单据已审核，您无法进行删除作业。"), this);
        return;
    }
    const QString no = currentNumber();
    if (currentRowVersion(database(), QStringLiteral("StockinMasterTable"), QStringLiteral("StockinNo"), no) !=
        LoadedEditFlag) {
        ui::msgError(stockinChangedElsewhereText(), this);
        reopenOn(no);
        return;
    }
    if (receiptOnStatement()) {
        ui::msgWarning(QStringLiteral("当前单据已产生过对帐单，无法进行删除作业！"), this);
        return;
    }
    if (!ui::msgQuestion(QStringLiteral("确定要删除当前单据吗？"), this))
        return;
    try {
        deleteStockin(database(), no, LoadedEditFlag);
    } catch (const RowVersionConflict &e) {
        ui::msgError(e.message(), this);
        reopenOn(no);
        return;
    } catch (const posting::PostingRefused &e) {
        ui::msgWarning(e.message(), this);
        return;
    } catch (const std::exception &e) {
        ui::msgWarning(QStringLiteral("作业删除过程中发生错误，错误原因为【%1】。").arg(ui::reasonOf(e)), this);
        return;
    }
    BrowseActive = true;
    const int row = listPosition();
    openBusinessDate();
    moveTo(qMin(row, listCount() - 1));
}

// ---------------------------------------------------------------- audit

void TFrmStockin::CheckButtonClick()
{
    db::Database &d = database();
    if (!IsMonthOpen(d, DateTimePicker1->date())) {
        ui::msgWarning(QStringLiteral("当前月份帐务已被锁定，您无法进行审核作业。"), this);
        return;
    }
    if (inEntry()) {
        ui::msgWarning(QStringLiteral("当前单据处在新增或修改的状态，您无法进行审核作业。"), this);
        return;
    }
    const QString no = currentNumber();
    if (no.isEmpty())
        return;
    if (currentStatus() == QStringLiteral("已审核")) {
        ui::msgWarning(QStringLiteral("当前单据已被审核，您无法进行审核作业。"), this);
        return;
    }
    // The prepayment question comes before the transaction; the audit
    // refuses when less is left of the prepayment by then.
    std::optional<PrepaymentOffer> writeOff;
    if (std::fabs(value(currentRecord(), QStringLiteral("StockinPaymentPrice")).toDouble()) > 1e-9) {
        writeOff = stockinPrepaymentOffer(d, no);
        if (writeOff && (writeOff->left <= 1e-9 || !ui::msgQuestion(prepaymentQuestion(*writeOff), this)))
            writeOff.reset();
    }
    try {
        auditStockin(d, no, LoadedEditFlag, writeOff, PurchaseAuditOptions::fromLogin());
    } catch (const RowVersionConflict &e) {
        ui::msgError(e.message(), this);
        reopenOn(no);
        return;
    } catch (const posting::StockShortage &e) {
        refuseAt(e.message(), e.itm() - 1, 1);
        return;
    } catch (const posting::PostingRefused &e) {
        ui::msgWarning(e.message(), this);
        return;
    } catch (const std::exception &e) {
        ui::msgWarning(QStringLiteral("单据审核过程中发生错误，错误原因为【%1】。").arg(ui::reasonOf(e)), this);
        return;
    }
    BrowseActive = true;
    reopenOn(no);
}

void TFrmStockin::CancelCheckButtonClick()
{
    db::Database &d = database();
    if (!IsMonthOpen(d, DateTimePicker1->date())) {
        ui::msgWarning(QStringLiteral("当前月份帐务已被锁定，您无法进行反审作业。"), this);
        return;
    }
    if (inEntry()) {
        ui::msgWarning(QStringLiteral("当前单据处在新增或修改的状态，您无法进行反审作业。"), this);
        return;
    }
    const QString no = currentNumber();
    if (no.isEmpty())
        return;
    if (currentStatus() == QStringLiteral("未审核")) {
        ui::msgWarning(QStringLiteral("当前单据未被审核，您无法进行反审作业。"), this);
        return;
    }
    const QVariant settled = d.scalar(
        QStringLiteral("Select CustomerPaymentOkPrice From CustomerPaymentTable where CustomerPaymentNo = :A1"),
        {{QStringLiteral("A1"), no}});
    if (settled.isValid() && std::fabs(settled.toDouble()) > 1e-9) {
        ui::msgWarning(QStringLiteral("当前单据已有付款记录，请您删除付款记录后再进行反审！"), this);
        return;
    }
    if (!ui::msgQuestion(QStringLiteral("反审后相关帐务将会被取消，您确定要反审核当前单据吗？"), this))
        return;
    try {
        cancelAuditStockin(d, no, PurchaseAuditOptions::fromLogin());
    } catch (const RowVersionConflict &e) {
        ui::msgError(e.message(), this);
        reopenOn(no);
        return;
    } catch (const posting::StockShortage &e) {
        refuseAt(e.message(), e.itm() - 1, 1);
        return;
    } catch (const posting::PostingRefused &e) {
        ui::msgWarning(e.message(), this);
        return;
    } catch (const std::exception &e) {
        ui::msgWarning(QStringLiteral("单据反审发生错误，错误原因为【%1】。").arg(ui::reasonOf(e)), this);
        return;
    }
    BrowseActive = true;
    reopenOn(no);
}

// ---------------------------------------------------------------- 选单

bool TFrmStockin::pickOrderLines()
{
    if (!inEntry())
        return false;
    const QString supplier =
        DBEditEh1->Hint().trimmed().isEmpty() ? DBEditEh1->text().trimmed() : DBEditEh1->Hint().trimmed();
    TFrmSelectSpeakfor dlg(supplier, this, &database());
    dlg.setApply([this](const documents::SourcePick &pick) { return applyOrderPick(pick); });
    return dlg.exec() == QDialog::Accepted;
}

bool TFrmStockin::applyOrderPick(const documents::SourcePick &pick)
{
    const QString order = pick.source.value(QStringLiteral("SpeakforNo")).toString().trimmed();
    DBEditEh1->setText(pick.source.value(QStringLiteral("SpeakforCustomerNo")).toString().trimmed());
    edt_StockinAddress->setText(pick.source.value(QStringLiteral("SpeakforAddress")).toString());
    edt_StockinContact->setText(pick.source.value(QStringLiteral("SpeakforContact")).toString());
    edt_StockinPhone->setText(pick.source.value(QStringLiteral("SpeakforPhone")).toString());
    edt_StockinFax->setText(pick.source.value(QStringLiteral("SpeakforFax")).toString());
    Edit3->setText(pick.source.value(QStringLiteral("SpeakforOtherNo")).toString());
    if (!order.isEmpty())
        OrderEditFlags.insert(order, pick.version);

    ui::LineGrid *g = AGrid;
    lines()->setHeaders();
    g->clearRows();
    int row = 0;
    for (int i = 0; i < pick.lines.size(); ++i) {
        const double q = pick.line(i, QStringLiteral("NOStockinQuantity")).toDouble();
        if (q <= 0)
            continue;  // an open quantity typed over with 0 takes nothing
        g->ensureRows(row + 1);
        const char *texts[] = {"ItemNo",      "ItemName",    "ItemSpec",    "ItemColor", "ItemLogo",
                               "ItemMaterial", "ItemDefine1", "ItemDefine2", "ItemUnit"};
        for (int c = 1; c <= 9; ++c)
            g->setText(row, c, pick.line(i, QString::fromLatin1(texts[c - 1])).toString());
        g->setNumber(row, 10, q);
        g->setNumber(row, 11, pick.line(i, QStringLiteral("ItemUnitPrice")).toDouble());
        g->setNumber(row, 12, pick.line(i, QStringLiteral("Discount")).toDouble());
        g->setNumber(row, 13, pick.line(i, QStringLiteral("Rate")).toDouble());
        g->setText(row, 16, order);
        g->setText(row, 17, pick.line(i, QStringLiteral("EstItm")).toString());
        g->setText(row, 21, pick.line(i, QStringLiteral("SpeakforDetailNote")).toString());
        lines()->recalcRow(row);
        ++row;
    }
    g->ensureRows(qMax(row, settings().defaultRowCount()));
    refreshTotals();
    // The supplier box resolves the number it received; the focus goes on to the person.
    DBEditEh1->leave();
    DBEditEh2->setFocus();
    return true;
}

}  // namespace kelvo::purchase
