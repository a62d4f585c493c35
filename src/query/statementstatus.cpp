/*
 * Builds and shows two line-by-line lists of audited goods documents with the quantities already
 * put on statements, one list for purchases and one for sales. The SQL half describes each
 * document kind as a row of table and column names, turns it into one SELECT and joins a
 * documents' part and a returns' part with UNION ALL. A screen opens on the business date; its
 * condition button runs a dialog that leaves two fragments of WHERE terms, one for each part, from
 * which the statement is rebuilt and opened. Both halves depend on the aliases M, C, U, W, D, F
 * and G and on the two parts having their columns in the same order.
 */
#include "query/statementstatus.h"
#include "platform/datebox.h"

#include "core/appcontext.h"
#include "platform/session.h"
#include "db/dialect.h"
#include "documents/partnerboxes.h"
#include "entry/selectpickers.h"
#include "platform/frmwait.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "query/registerquery.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace kelvo::query {

namespace {

// Dates reach the database as bound text in this form, for example 2024-03-05, both in the opening
// statement and in the dialog's period.
const QString kStatusDay = QStringLiteral("yyyy-MM-dd");
// Bound in each part's WHERE against that part's own status column, so documents with another
// status stay out whatever the dialog adds.
const QString kAudited = QStringLiteral("已审核");

// (expression, column name) of each column of a part, in the list's order.
using Columns = QList<QPair<QString, QString>>;

// An entry with a name becomes "M.SalesNo AS SalesNo"; one with an empty name stays bare, as in "0
// - F.TaxPrice". The bare form is for the second part of the union, whose names the result
// ignores.
QString selectList(const Columns &cols)
{
    QStringList out;
    for (const auto &[expr, name] : cols)
        out << (name.isEmpty() ? expr : expr + QStringLiteral(" AS ") + name);
    return out.join(QStringLiteral(", "));
}

// UNION ALL pairs columns by position, so these 50 entries and the 50 of purchaseReturnColumns
// must match one for one. A column added, moved or removed here needs the same change there. The M
// columns repeat on every line of a document, so adding up StockinTotalPrice over the rows counts
// a document once per line.
const Columns &receiptColumns()
{
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // reference.
    static const Columns c = {
        {"M.StockinNo", "StockinNo"}, {"M.StockinDate", "StockinDate"}, {"M.StockinCheckStatus", "StockinCheckStatus"},
        {"M.StockinCustomerNo", "StockinCustomerNo"}, {"C.CustomerName", "VardonName"},
        {"M.StockinAddress", "StockinAddress"}, {"M.StockinContact", "StockinContact"}, {"M.StockinPhone", "StockinPhone"},
        {"M.StockinFax", "StockinFax"}, {"M.StockinUserNo", "StockinUserNo"}, {"U.UserName", "UserName"},
        {"M.StockinDept", "StockinDept"}, {"D.UserTypeName", "StockinDeptName"},
        {"M.StockinWarehouseNo", "StockinWarehouseNo"}, {"W.WarehouseName", "WarehouseName"},
        {"M.StockinInvoiceType", "StockinInvoiceType"}, {"M.StockinInvoiceNo", "StockinInvoiceNo"},
        {"M.StockinOtherNo", "StockinOtherNo"}, {"M.StockinSummary", "StockinSummary"},
        {"M.StockinPaymentType", "StockinPaymentType"}, {"M.StockinPaymentAccount", "StockinPaymentAccount"},
        {"M.StockinTotalQuantity", "StockinTotalQuantity"}, {"M.StockinTotalPrice", "StockinTotalPrice"},
        {"M.StockinPaymentPrice", "StockinPaymentPrice"}, {"M.StockinTotalTaxPrice", "StockinTotalTaxPrice"},
        {"M.StockinFreePrice", "StockinFreePrice"}, {"M.StockinEndDate", "StockinEndDate"},
        {"M.StockinNote", "StockinNote"}, {"M.StockinWorkUser", "StockinWorkUser"},
        {"M.StockinWorkDate", "StockinWorkDate"}, {"M.StockinCheckUser", "StockinCheckUser"},
        {"M.StockinCheckDate", "StockinCheckDate"}, {"F.Itm", "Itm"}, {"F.ItemNo", "ItemNo"},
        {"G.ItemName", "ItemName"}, {"G.ItemSpec", "ItemSpec"}, {"F.ItemUnit", "ItemUnit"},
        {"F.ItemQuantity", "ItemQuantity"}, {"F.ItemUnitPrice", "ItemUnitPrice"}, {"F.Discount", "Discount"},
        {"F.Rate", "Rate"}, {"F.TaxPrice", "TaxPrice"}, {"F.ItemPrice", "ItemPrice"}, {"F.SpeakforNo", "SpeakforNo"},
        {"F.SpeakforItm", "SpeakforItm"}, {"F.EstItm", "EstItm"}, {"F.APQuantity", "APQuantity"},
        {"F.ItemQuantity - COALESCE(F.APQuantity, 0)", "NOApQuantity"}, {"F.APNo", "APNo"},
        {"F.StockinDetailNote", "StockinDetailNote"}};
    return c;
}

// Quantities and amounts are negated, while unit price, discount and rate keep their sign. A
// returned line of 10 with 4 on statements gives -10, -4 and a remainder of -6. If APQuantity is
// NULL its own column stays NULL, but the remainder takes it as 0 and gives -10. By position,
// F.StockinNo lands under SpeakforNo, and the constant zeros fill StockinFreePrice and
// SpeakforItm.
const Columns &purchaseReturnColumns()
{
    // The result takes the first part's names.
    static const Columns c = {
        {"M.BackoutNo", ""}, {"M.BackoutDate", ""}, {"M.BackoutCheckStatus", ""}, {"M.BackoutCustomerNo", ""},
        {"C.CustomerName", ""}, {"M.BackoutAddress", ""}, {"M.BackoutContact", ""}, {"M.BackoutPhone", ""},
        {"M.BackoutFax", ""}, {"M.BackoutUserNo", ""}, {"U.UserName", ""}, {"M.BackoutDept", ""},
        {"D.UserTypeName", ""}, {"M.BackoutWarehouseNo", ""}, {"W.WarehouseName", ""}, {"M.BackoutInvoiceType", ""},
        {"M.BackoutInvoiceNo", ""}, {"M.BackoutOtherNo", ""}, {"M.BackoutSummary", ""}, {"M.BackoutPaymentType", ""},
        {"M.BackoutPaymentAccount", ""}, {"0 - M.BackoutTotalQuantity", ""}, {"0 - M.BackoutTotalPrice", ""},
        {"0 - M.BackoutPaymentPrice", ""}, {"0 - M.BackoutTotalTaxPrice", ""}, {"0", ""}, {"M.BackoutEndDate", ""},
        {"M.BackoutNote", ""}, {"M.BackoutWorkUserNo", ""}, {"M.BackoutWorkDate", ""}, {"M.BackoutCheckUserNo", ""},
        {"M.BackoutCheckDate", ""}, {"F.Itm", ""}, {"F.ItemNo", ""}, {"G.ItemName", ""}, {"G.ItemSpec", ""},
        {"F.ItemUnit", ""}, {"0 - F.ItemQuantity", ""}, {"F.ItemUnitPrice", ""}, {"F.Discount", ""}, {"F.Rate", ""},
        {"0 - F.TaxPrice", ""}, {"0 - F.ItemPrice", ""}, {"F.StockinNo", ""}, {"0", ""}, {"F.EstItm", ""},
        {"0 - F.APQuantity", ""}, {"0 - (F.ItemQuantity - COALESCE(F.APQuantity, 0))", ""}, {"F.APNo", ""},
        {"F.BackoutDetailNote", ""}};
    return c;
}

// The names given here become the column names of the whole sales result. The 58 entries must stay
// in step with salesReturnColumns, position by position. NoARQuantity is what is left to put on a
// statement: 10 delivered with 4 in ARQuantity leaves 6, and a NULL ARQuantity leaves the full 10.
const Columns &deliveryColumns()
{
    static const Columns c = {
        {"M.SalesNo", "SalesNo"}, {"M.SalesDate", "SalesDate"}, {"M.SalesStatus", "SalesStatus"},
        {"M.SalesCustomerNo", "SalesCustomerNo"}, {"C.CustomerName", "CustomerName"}, {"M.SalesAddress", "SalesAddress"},
        {"M.SalesContact", "SalesContact"}, {"M.SalesPhone", "SalesPhone"}, {"M.SalesFax", "SalesFax"},
        {"M.SalesPerson", "SalesPerson"}, {"U.UserName", "UserName"}, {"M.SalesDept", "SalesDept"},
        {"D.UserTypeName", "SalesDeptName"}, {"M.SalesWarehouseNo", "SalesWarehouseNo"},
        {"W.WarehouseName", "WarehouseName"}, {"M.SalesInvoiceType", "SalesInvoiceType"},
        {"M.SalesInvoiceNo", "SalesInvoiceNo"}, {"M.SalesOtherNo", "SalesOtherNo"}, {"M.SalesSummary", "SalesSummary"},
        {"M.SalesPaymentType", "SalesPaymentType"}, {"M.SalesPaymentName", "SalesPaymentName"},
        {"M.SalesTotalQuantity", "SalesTotalQuantity"}, {"M.SalesTotalPrice", "SalesTotalPrice"},
        {"M.SalesPaymentPrice", "SalesPaymentPrice"}, {"M.SalesTotalTaxPrice", "SalesTotalTaxPrice"},
        {"M.SalesFreePrice", "SalesFreePrice"}, {"M.SalesEndDate", "SalesEndDate"}, {"M.SalesNote", "SalesNote"},
        {"M.SalesWorkUser", "SalesWorkUser"}, {"M.SalesWorkDate", "SalesWorkDate"},
        {"M.SalesCheckUser", "SalesCheckUser"}, {"M.SalesCheckDate", "SalesCheckDate"},
        {"M.UserEditFlag", "UserEditFlag"}, {"M.CreateTime", "CreateTime"}, {"F.Itm", "Itm"}, {"F.ItemNo", "ItemNo"},
        {"G.ItemName", "ItemName"}, {"G.ItemSpec", "ItemSpec"}, {"G.ItemColor", "ItemColor"}, {"G.ItemLogo", "ItemLogo"},
        {"G.ItemMaterial", "ItemMaterial"}, {"G.ItemDefine1", "ItemDefine1"}, {"G.ItemDefine2", "ItemDefine2"},
        {"F.ItemUnit", "ItemUnit"}, {"F.SalesQuantity", "SalesQuantity"}, {"F.ItemUnitPrice", "ItemUnitPrice"},
        {"F.Discount", "Discount"}, {"F.Rate", "Rate"}, {"F.TaxPrice", "TaxPrice"}, {"F.SalesPrice", "SalesPrice"},
        {"F.SalesSpeakforNo", "SalesSpeakforNo"}, {"F.SalesSpeakforItm", "SalesSpeakforItm"},
        {"F.CustomerOrderNo", "CustomerOrderNo"}, {"F.EstItm", "EstItm"}, {"F.ARQuantity", "ARQuantity"},
        {"F.SalesQuantity - COALESCE(F.ARQuantity, 0)", "NoARQuantity"}, {"F.ARNo", "ARNo"},
        {"F.SalesDetailNote", "SalesDetailNote"}};
    return c;
}

// The sales counterpart of the negated purchase list. F.SalesNo, the delivery number held on the
// return line, falls under SalesSpeakforNo, and constants fill SalesFreePrice, SalesSpeakforItm
// and CustomerOrderNo, so that the later columns keep their places.
const Columns &salesReturnColumns()
{
    static const Columns c = {
        {"M.SalesBackoutNo", ""}, {"M.SalesBackoutDate", ""}, {"M.SalesBackoutStatus", ""},
        {"M.SalesBackoutCustomerNo", ""}, {"C.CustomerName", ""}, {"M.SalesBackoutAddress", ""},
        {"M.SalesBackoutContact", ""}, {"M.SalesBackoutPhone", ""}, {"M.SalesBackoutFax", ""},
        {"M.SalesBackoutPerson", ""}, {"U.UserName", ""}, {"M.SalesBackoutDept", ""}, {"D.UserTypeName", ""},
        {"M.SalesBackoutWarehouse", ""}, {"W.WarehouseName", ""}, {"M.SalesBackoutInvoiceType", ""},
        {"M.SalesBackoutInvoiceNo", ""}, {"M.SalesBackoutOtherNo", ""}, {"M.SalesBackoutSummary", ""},
        {"M.SalesBackoutPaymentType", ""}, {"M.SalesBackoutPaymentName", ""}, {"0 - M.SalesBackoutTotalQuantity", ""},
        {"0 - M.SalesBackoutTotalPrice", ""}, {"0 - M.SalesBackoutPaymentPrice", ""},
        {"0 - M.SalesBackoutTotalTaxPrice", ""}, {"0", ""}, {"M.SalesBackoutEndDate", ""}, {"M.SalesBackoutNote", ""},
        {"M.SalesBackoutWorkUser", ""}, {"M.SalesBackoutWorkDate", ""}, {"M.SalesBackoutCheckUser", ""},
        {"M.SalesBackoutCheckDate", ""}, {"M.UserEditFlag", ""}, {"M.CreateTime", ""}, {"F.Itm", ""},
        {"F.ItemNo", ""}, {"G.ItemName", ""}, {"G.ItemSpec", ""}, {"G.ItemColor", ""}, {"G.ItemLogo", ""},
        {"G.ItemMaterial", ""}, {"G.ItemDefine1", ""}, {"G.ItemDefine2", ""}, {"F.ItemUnit", ""},
        {"0 - F.SalesBackoutQuantity", ""}, {"F.ItemUnitPrice", ""}, {"F.Discount", ""}, {"F.Rate", ""},
        {"0 - F.TaxPrice", ""}, {"0 - F.SalesBackoutPrice", ""}, {"F.SalesNo", ""}, {"0", ""}, {"''", ""},
        {"F.EstItm", ""}, {"0 - F.ARQuantity", ""}, {"0 - (F.SalesBackoutQuantity - COALESCE(F.ARQuantity, 0))", ""},
        {"F.ARNo", ""}, {"F.SalesBackoutDetailNote", ""}};
    return c;
}

// One part: its columns, the master and its joins, the audited status.
struct Part {
    // A function pointer rather than the list itself: kParts can then be initialised without
    // building any list, and each list is made when partStatement first calls for it.
    const Columns &(*columns)();
    // Bare names without an alias; partStatement puts M. or F. before them. The number column is
    // used on both sides of the line join, so the master and the detail table must share its name.
    const char *master, *number, *status, *partner, *person, *warehouse, *dept, *detail;
};

// The first index is the side (0 purchase, 1 sales), the second the part (0 documents, 1 their
// returns). dateColumn uses the same order, so the two tables must change together.
const Part kParts[2][2] = {
    {{receiptColumns, "StockinMasterTable", "StockinNo", "StockinCheckStatus", "StockinCustomerNo", "StockinUserNo",
      "StockinWarehouseNo", "StockinDept", "StockinDetailTable"},
     {purchaseReturnColumns, "BackoutMasterTable", "BackoutNo", "BackoutCheckStatus", "BackoutCustomerNo",
      "BackoutUserNo", "BackoutWarehouseNo", "BackoutDept", "BackoutDetailTable"}},
    {{deliveryColumns, "SalesMasterTable", "SalesNo", "SalesStatus", "SalesCustomerNo", "SalesPerson",
      "SalesWarehouseNo", "SalesDept", "SalesDetailTable"},
     {salesReturnColumns, "SalesBackoutMasterTable", "SalesBackoutNo", "SalesBackoutStatus", "SalesBackoutCustomerNo",
      "SalesBackoutPerson", "SalesBackoutWarehouse", "SalesBackoutDept", "SalesBackoutDetailTable"}}};

// The inner joins drop a line whose partner, person, warehouse or item has no record. Only the
// department is a left join, so a document without a known department stays in the list with an
// empty department name.
db::Sql partStatement(const Part &p, const db::Sql &terms)
{
    db::Sql s;
    // One arg() call with nine values replaces all the markers in a single pass, so a % inside a
    // value is not taken for a marker. %7 occurs twice because the line table joins on the same
    // column name as the master.
    s.text = QStringLiteral("SELECT ") + selectList(p.columns()) +
             QStringLiteral(" FROM %1 M INNER JOIN CustomerTable C ON C.CustomerNo = M.%2 INNER JOIN UserTable U ON "
                            "U.UserNo = M.%3 INNER JOIN WarehouseTable W ON W.WarehouseNo = M.%4 LEFT JOIN UserTypeTable "
                            "D ON D.UserTypeNo = M.%5 INNER JOIN %6 F ON F.%7 = M.%7 INNER JOIN ItemTable G ON "
                            "G.ItemNo = F.ItemNo WHERE (M.%8 = %9)")
                 .arg(QLatin1String(p.master), QLatin1String(p.partner), QLatin1String(p.person),
                      QLatin1String(p.warehouse), QLatin1String(p.dept), QLatin1String(p.detail),
                      QLatin1String(p.number), QLatin1String(p.status), s.bind(kAudited));
    // The terms follow the closing bracket of the WHERE directly, which is why a fragment has to
    // bring its own leading " and".
    s += terms;
    return s;
}

// Gives the aliased date column of a part: Sales with part 1 gives M.SalesBackoutDate. The part is
// used as an index without a check and must be 0 or 1.
const char *dateColumn(StatusSide side, int part)
{
    static const char *names[2][2] = {{"M.StockinDate", "M.BackoutDate"}, {"M.SalesDate", "M.SalesBackoutDate"}};
    return names[side == StatusSide::Purchase ? 0 : 1][part];
}

}  // namespace

// The documents' part has to come first, because a union takes its column names from the first
// SELECT and the return lists carry none. The fragments can't be swapped or shared: M and F stand
// for different tables in the two parts.
db::Sql statusStatement(StatusSide side, const db::Sql &firstTerms, const db::Sql &secondTerms)
{
    const int i = side == StatusSide::Purchase ? 0 : 1;
    db::Sql s = partStatement(kParts[i][0], firstTerms);
    // ALL keeps rows that happen to be identical; a plain UNION would merge them and lose lines.
    // The spaces matter, as the text is joined on as it stands.
    s += QStringLiteral(" UNION ALL ");
    s += partStatement(kParts[i][1], secondTerms);
    return s;
}

// Reads the business date at the time of the call and binds it separately into each fragment,
// since each part carries its own values. For Purchase the terms test M.StockinDate in the first
// part and M.BackoutDate in the second.
db::Sql statusOpeningStatement(StatusSide side)
{
    const QString day = login().BusinessDate.toString(kStatusDay);
    db::Sql a, b;
    a.text = QStringLiteral(" And (%1 = %2)").arg(QLatin1String(dateColumn(side, 0)), a.bind(day));
    b.text = QStringLiteral(" And (%1 = %2)").arg(QLatin1String(dateColumn(side, 1)), b.bind(day));
    return statusStatement(side, a, b);
}

// ---------------------------------------------------------------- screens

QueryMember TFrmFindStatementStatus::member(StatusSide side)
{
    // Needs no window: the constructor calls it to feed the base class, and
    // registerStatementStatus calls it for the names before any window exists.
    QueryMember m;
    const bool purchase = side == StatusSide::Purchase;
    m.formName = purchase ? QStringLiteral("FrmFindAPStatus") : QStringLiteral("FrmFindARStatus");
    // The class name is the form name with a T in front, for example TFrmFindARStatus.
    m.className = QLatin1Char('T') + m.formName;
    m.caption = purchase ? QStringLiteral("采购对帐状态资料查询") : QStringLiteral("销售对帐状态查询");
    m.sqlFlag = QStringLiteral("2");
    // A function instead of a finished statement, so the business date is looked up when the
    // statement is asked for and not when the screen is registered.
    m.sql = [side] { return statusOpeningStatement(side); };
    m.quickSearchBar = false;
    m.detailButton = false;
    m.detailOnDoubleClick = false;
    return m;
}

TFrmFindStatementStatus::TFrmFindStatementStatus(StatusSide side, QWidget *parent, db::Database *db)
    : QueryWindow(member(side), parent, db), m_side(side)
{
    // The compound query's button asks this screen's own conditions.
    disconnect(dxBarButton6, nullptr, this, nullptr);
    dxBarButton6->setText(side == StatusSide::Purchase ? QStringLiteral("查询条件") : QStringLiteral("条件设置"));
    // Must come after the disconnect above, which removes every connection from this button to
    // this window and would take this one with it.
    connect(dxBarButton6, &QAction::triggered, this, &TFrmFindStatementStatus::dxBarButton6Click);
}

void TFrmFindStatementStatus::showEvent(QShowEvent *e)
{
    // The base class goes first so that the visibility set below has the last word. This runs on
    // each show, not just the first.
    QueryWindow::showEvent(e);
    dxBarButton6->setVisible(true);
    DeleteButton->setVisible(false);
    dxBarButton7->setVisible(false);
    Panel3->setVisible(false);
}

// Asks for conditions, rebuilds the statement from both fragments and reopens the list. Cancelling
// leaves the current statement and rows alone.
void TFrmFindStatementStatus::dxBarButton6Click()
{
    // Held by the base type because the two dialogs differ only in what they show; both leave
    // their result in firstCondition and secondCondition.
    std::unique_ptr<TfrmStatusCaseBase> dlg;
    if (m_side == StatusSide::Purchase)
        dlg = std::make_unique<TfrmFindApStatusCase>(this, &database());
    else
        dlg = std::make_unique<TfrmFindARStatusCase>(this, &database());
    if (dlg->exec() != QDialog::Accepted)
        return;
    const db::Sql s = statusStatement(m_side, dlg->firstCondition, dlg->secondCondition);
    try {
        // Lives only inside the try block. When openResult throws, the wait window is destroyed
        // before the handler runs, so it is gone by the time the warning appears.
        ui::WaitWindow wait(this);
        SQL = s;
        openResult(s);
    } catch (const db::DbError &e) {
        ui::msgWarning(QStringLiteral("查询过程中发生错误。"), e, this);
    }
}

// ---------------------------------------------------------------- dialogs

TfrmStatusCaseBase::TfrmStatusCaseBase(StatusSide side, QWidget *parent, db::Database *db)
    : ui::TFrmBaseDialog(parent), m_side(side), m_db(db)
{
    // Sales has ten condition rows and purchase eight: the document number, the department and the
    // date presets exist for sales only. That is also why the dialog is taller for sales.
    const bool sales = side == StatusSide::Sales;
    setWindowTitle(QStringLiteral("条件设置"));
    setFixedSize(595, sales ? 400 : 350);
    Bevel1->hide();
    auto *box = new QWidget(this);
    box->setGeometry(16, 14, 464, sales ? 370 : 320);
    auto *g = new QGridLayout(box);
    g->setContentsMargins(0, 0, 0, 0);
    g->setVerticalSpacing(8);
    // These helpers take the member pointer by reference and fill it in. For purchase the
    // sales-only members are never passed and stay null, so later code has to test the side or the
    // pointer before using them.
    auto check = [box](QCheckBox *&c, const char *name, const QString &caption) {
        c = new QCheckBox(caption, box);
        c->setObjectName(QLatin1String(name));
    };
    auto line = [box](QLineEdit *&e, const char *name) {
        e = new QLineEdit(box);
        e->setObjectName(QLatin1String(name));
    };
    auto lookup = [box](ui::TLookupBox *&e, const char *name) {
        e = new ui::TLookupBox(box);
        e->setObjectName(QLatin1String(name));
    };
    auto date = [box](QDateEdit *&d, const char *name) {
        d = ui::newDateBox(box, QLatin1String(name));
    };
    // Adds a pick button inside a plain line edit. The pick function is copied into the slot
    // because it is called long after this constructor has returned.
    auto picker = [this](QLineEdit *e, std::function<QString()> pick) {
        QAction *a = e->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
        connect(a, &QAction::triggered, e, [e, pick] {
            const QString no = pick();
            // An empty number means nothing was chosen; what the user had typed then stays.
            if (!no.isEmpty())
                e->setText(no);
        });
    };

    check(chk_DD, "chk_DD", QStringLiteral("单据日期"));
    date(DateTimePicker1, "DateTimePicker1");
    date(DateTimePicker2, "DateTimePicker2");
    auto *dates = new QWidget(box);
    auto *dl = new QHBoxLayout(dates);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->addWidget(DateTimePicker1);
    dl->addWidget(new QLabel(QStringLiteral("至"), dates));
    dl->addWidget(DateTimePicker2);
    // The date row is the one row with several editors, so its tick has to switch all of them.
    QList<QWidget *> dateEditors{DateTimePicker1, DateTimePicker2};
    if (sales) {
        Combobox1 = new QComboBox(dates);
        Combobox1->setObjectName(QStringLiteral("Combobox1"));
        Combobox1->addItems(periodWords());
        dl->addWidget(Combobox1);
        dateEditors << Combobox1;
        // Connected after the words are added: filling an empty combo box selects its first entry
        // and signals the change, which would otherwise set the dates during construction.
        connect(Combobox1, &QComboBox::currentTextChanged, this,
                [this](const QString &w) { applyPeriod(w, DateTimePicker1, DateTimePicker2); });
    }
    // m_rows ties each tick box to its editors. Its order is the order on screen, and both the
    // layout loop below and FormShow work through it, so a new condition has to be appended here
    // to be placed, switched and reset.
    m_rows.append({chk_DD, dateEditors});
    if (sales) {
        check(chk_AppNo, "chk_AppNo", QStringLiteral("单据编号"));
        line(edt_AppNo, "edt_AppNo");
        m_rows.append({chk_AppNo, {edt_AppNo}});
    }
    check(chk_Customer, "chk_Customer", QStringLiteral("往来单位"));
    line(edt_Customer, "edt_Customer");
    picker(edt_Customer, documents::partnerPicker(this, database(), 3));
    m_rows.append({chk_Customer, {edt_Customer}});
    check(chk_CustomerName, "chk_CustomerName", QStringLiteral("单位名称"));
    line(edt_CustomerName, "edt_CustomerName");
    m_rows.append({chk_CustomerName, {edt_CustomerName}});
    check(chk_WarehouseNo, "chk_WarehouseNo", QStringLiteral("仓    库"));
    lookup(edt_WarehouseNo, "edt_WarehouseNo");
    edt_WarehouseNo->setLookup(documents::warehouseLookup(database()));
    edt_WarehouseNo->setPicker(documents::warehousePicker(this, database()));
    edt_WarehouseNo->setNotFoundWarning(QStringLiteral("仓库资料录入有误，请您重新录入。"));
    m_rows.append({chk_WarehouseNo, {edt_WarehouseNo}});
    check(chk_Person, "chk_Person", QStringLiteral("经办人"));
    lookup(edt_Person, "edt_Person");
    edt_Person->setLookup(documents::personLookup(database(), nullptr));
    edt_Person->setPicker(documents::personPicker(this, database()));
    m_rows.append({chk_Person, {edt_Person}});
    if (sales) {
        check(chk_Dept, "chk_Dept", QStringLiteral("部    门"));
        lookup(edt_Dept, "edt_Dept");
        edt_Dept->setLookup(documents::deptLookup(database()));
        edt_Dept->setPicker(documents::deptPicker(this, database()));
        m_rows.append({chk_Dept, {edt_Dept}});
    }
    check(chk_ItemNo, "chk_ItemNo", QStringLiteral("商    品"));
    line(edt_ItemNo, "edt_ItemNo");
    // Returns an empty text when the item dialog is cancelled, which the picker helper takes as no
    // change.
    picker(edt_ItemNo, [this] {
        entry::TFrmSelectItem dlg(this, &database());
        return dlg.exec() == QDialog::Accepted ? dlg.ItemNo : QString();
    });
    m_rows.append({chk_ItemNo, {edt_ItemNo}});
    check(chk_ItemName, "chk_ItemName", QStringLiteral("商品名称"));
    line(edt_ItemName, "edt_ItemName");
    m_rows.append({chk_ItemName, {edt_ItemName}});
    check(chk_Status, "chk_Status", QStringLiteral("对帐状态"));
    cbb_Status = new QComboBox(box);
    cbb_Status->setObjectName(QStringLiteral("cbb_Status"));
    // BitBtn1Click goes by the index: 0 is lines not fully on statements, 1 is lines fully on
    // them. Reordering these texts would turn the condition round.
    cbb_Status->addItems({QStringLiteral("仅显示未对帐资料"), QStringLiteral("仅显示已对帐资料")});
    m_rows.append({chk_Status, {cbb_Status}});

    int r = 0;
    for (const auto &[chk, editors] : std::as_const(m_rows)) {
        g->addWidget(chk, r, 0);
        // The date editors already sit in their own container, which goes into the grid as a
        // whole; every other row has a single editor.
        g->addWidget(chk == chk_DD ? dates : editors.first(), r, 1);
        // A named copy for the slot, which runs long after the loop; structured bindings can't be
        // captured by a lambda before C++20.
        const QList<QWidget *> eds = editors;
        connect(chk, &QCheckBox::toggled, this, [eds](bool on) {
            for (QWidget *w : eds)
                w->setEnabled(on);
        });
        ++r;
    }
    g->setColumnStretch(1, 1);
    // Here r is one past the last row (10 for sales, 8 for purchase), so spare height collects
    // below the conditions instead of between them.
    g->setRowStretch(r, 1);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmStatusCaseBase::BitBtn1Click);
}

// Falls back to the application's database when none was given, as for windows opened through the
// screen registry. The constructor may call it because m_db is set before its body runs.
db::Database &TfrmStatusCaseBase::database() const { return m_db ? *m_db : appDb(); }

void TfrmStatusCaseBase::showEvent(QShowEvent *e)
{
    ui::TFrmBaseDialog::showEvent(e);
    // Only the first show resets the fields; if the same dialog is shown again, the earlier
    // entries remain.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// Puts the dialog in its starting state: nothing ticked, editors empty and disabled, both dates on
// the business day. Pressing OK from here gives two empty fragments, so the statement is limited
// by the audited status alone.
void TfrmStatusCaseBase::FormShow()
{
    const QDate bd = businessDayOrToday();
    for (const auto &[chk, editors] : std::as_const(m_rows)) {
        chk->setChecked(false);
        for (QWidget *w : editors) {
            // Disabled explicitly, because setChecked(false) on a box that is already unticked
            // sends no toggled signal and the slot would not run.
            w->setEnabled(false);
            // Lookup boxes are tested first so that their kept record is cleared too, and not just
            // a text.
            if (auto *lb = qobject_cast<ui::TLookupBox *>(w))
                lb->clearRecord();
            else if (auto *le = qobject_cast<QLineEdit *>(w))
                le->clear();
        }
    }
    DateTimePicker1->setDate(bd);
    DateTimePicker2->setDate(bd);
    cbb_Status->setCurrentIndex(0);
    if (Combobox1) {
        // Done after both dates are set, as it works on the same two boxes. Purchase has no
        // presets, hence the null test.
        resetPeriod(Combobox1, DateTimePicker1, DateTimePicker2);
    }
}

// Goes through the ticked rows and adds a term for each to both fragments, joined by AND. A ticked
// row adds its term even when its editor is empty; an unticked row is ignored whatever it
// contains.
void TfrmStatusCaseBase::BitBtn1Click()
{
    const bool sales = m_side == StatusSide::Sales;
    // Two separate statements, because a bound value belongs to the fragment whose text holds its
    // placeholder. Each value is therefore bound twice, once in a and once in b.
    db::Sql a, b;
    // The same kind of term in both parts, each with its own column.
    auto both = [&](const QString &pattern, const QString &colA, const QString &colB, const QVariant &value) {
        // With the warehouse row for sales, a gets a term on M.SalesWarehouseNo and b one on
        // M.SalesBackoutWarehouse, both with the same value.
        a.text += pattern.arg(colA, a.bind(value));
        b.text += pattern.arg(colB, b.bind(value));
    };
    auto like = [&](const QString &colA, const QString &colB, const QString &typed) {
        // The typed text becomes a "contains" pattern through the dialect helper, and the escape
        // clause from the same helper has to follow each placeholder so that the two agree.
        const QString pattern = db::dialect::likeContains(typed);
        a.text += QStringLiteral(" And (%1 like %2%3)").arg(colA, a.bind(pattern), db::dialect::likeEscape());
        b.text += QStringLiteral(" And (%1 like %2%3)").arg(colB, b.bind(pattern), db::dialect::likeEscape());
    };
    // BETWEEN includes both ends, so the same date twice selects that one day, and a start later
    // than the end matches nothing.
    if (chk_DD->isChecked()) {
        const QString from = DateTimePicker1->date().toString(kStatusDay), to = DateTimePicker2->date().toString(kStatusDay);
        a.text += QStringLiteral(" and (%1 between %2 and %3)")
                      .arg(QLatin1String(dateColumn(m_side, 0)), a.bind(from), a.bind(to));
        b.text += QStringLiteral(" and (%1 between %2 and %3)")
                      .arg(QLatin1String(dateColumn(m_side, 1)), b.bind(from), b.bind(to));
    }
    // The side is tested first because chk_AppNo is null for purchase.
    if (sales && chk_AppNo->isChecked())
        like(QStringLiteral("M.SalesNo"), QStringLiteral("M.SalesBackoutNo"), edt_AppNo->text());
    // An exact match on the partner number, unlike the name row below. Purchase can use
    // C.CustomerNo in both parts, since the join makes it equal to the master's own partner
    // column.
    if (chk_Customer->isChecked())
        both(QStringLiteral(" and (%1 = %2)"), sales ? QStringLiteral("M.SalesCustomerNo") : QStringLiteral("C.CustomerNo"),
             sales ? QStringLiteral("M.SalesBackoutCustomerNo") : QStringLiteral("C.CustomerNo"), edt_Customer->text());
    if (chk_CustomerName->isChecked())
        like(QStringLiteral("C.CustomerName"), QStringLiteral("C.CustomerName"), edt_CustomerName->text());
    // Lookup boxes are read through Hint(), not through their visible text, as the term compares a
    // number column.
    if (chk_WarehouseNo->isChecked())
        both(QStringLiteral(" and (%1 = %2)"),
             sales ? QStringLiteral("M.SalesWarehouseNo") : QStringLiteral("M.StockinWarehouseNo"),
             sales ? QStringLiteral("M.SalesBackoutWarehouse") : QStringLiteral("M.BackoutWarehouseNo"),
             edt_WarehouseNo->Hint());
    // chk_Dept exists for sales only, so the side has to be tested before it is read.
    if (sales && chk_Dept->isChecked())
        both(QStringLiteral(" And (%1 = %2)"), QStringLiteral("M.SalesDept"), QStringLiteral("M.SalesBackoutDept"),
             edt_Dept->Hint());
    if (chk_Person->isChecked())
        both(QStringLiteral(" and (%1 = %2)"), sales ? QStringLiteral("M.SalesPerson") : QStringLiteral("U.UserNo"),
             sales ? QStringLiteral("M.SalesBackoutPerson") : QStringLiteral("U.UserNo"), edt_Person->Hint());
    if (chk_ItemNo->isChecked())
        both(QStringLiteral(" and (%1 = %2)"), QStringLiteral("F.ItemNo"), QStringLiteral("F.ItemNo"), edt_ItemNo->text());
    if (chk_ItemName->isChecked())
        like(QStringLiteral("G.ItemName"), QStringLiteral("G.ItemName"), edt_ItemName->text());
    // Compares each line's quantity with the quantity on statements. A line of 10 with 4 on
    // statements differs and counts as open, as does one with NULL, which COALESCE turns into 0;
    // without that, a comparison with NULL would drop the line from both choices. Only 10 against
    // 10 counts as done. The return part compares the stored columns, not the negated ones of the
    // select list.
    if (chk_Status->isChecked()) {
        const QString op = cbb_Status->currentIndex() == 1 ? QStringLiteral("=") : QStringLiteral("<>");
        const QString qa = sales ? QStringLiteral("F.SalesQuantity") : QStringLiteral("F.ItemQuantity");
        const QString qb = sales ? QStringLiteral("F.SalesBackoutQuantity") : QStringLiteral("F.ItemQuantity");
        // One name serves both parts, because F is the delivery or receipt line in the first and
        // the return line in the second.
        const QString onStatements = sales ? QStringLiteral("F.ARQuantity") : QStringLiteral("F.APQuantity");
        a.text += QStringLiteral(" and (%1 %2 COALESCE(%3, 0))").arg(qa, op, onStatements);
        b.text += QStringLiteral(" and (%1 %2 COALESCE(%3, 0))").arg(qb, op, onStatements);
    }
    // Stored before the dialog closes, since the screen reads them as soon as exec() returns. The
    // named references in the two derived dialogs refer to these same members and so show the new
    // values too.
    firstCondition = a;
    secondCondition = b;
    acceptWithOk();
}

TfrmFindApStatusCase::TfrmFindApStatusCase(QWidget *parent, db::Database *db)
    : TfrmStatusCaseBase(StatusSide::Purchase, parent, db)
{
    // The derived dialogs add only their side and object name; all rows and terms come from the
    // base class.
    setObjectName(QStringLiteral("frmFindApStatusCase"));
}

TfrmFindARStatusCase::TfrmFindARStatusCase(QWidget *parent, db::Database *db)
    : TfrmStatusCaseBase(StatusSide::Sales, parent, db)
{
    setObjectName(QStringLiteral("frmFindARStatusCase"));
}

void registerStatementStatus(ui::ScreenRegistry &screens)
{
    // Registers one screen for each side. The factory captures the side by value, as the loop
    // variable is gone when a window is finally created, and passes no database, so the window
    // gets the default null pointer.
    for (StatusSide side : {StatusSide::Purchase, StatusSide::Sales}) {
        const QueryMember m = TFrmFindStatementStatus::member(side);
        screens.add({m.formName, m.className, ui::ScreenKind::MdiChild,
                     [side](QWidget *parent) -> QWidget * { return new TFrmFindStatementStatus(side, parent); }});
    }
}

}  // namespace kelvo::query

#include "moc_statementstatus.cpp"
