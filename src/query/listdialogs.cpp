#include "query/listdialogs.h"

#include "core/appcontext.h"
#include "core/loginstate.h"
#include "db/dialect.h"
#include "masterdata/selectpickers.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo::query {

namespace {

const QString kDate = QStringLiteral("yyyy-MM-dd");

SearchRow row(const char *box, const char *column, const QString &caption = {})
{
    return {QLatin1String(box), QLatin1String(column), caption};
}

SearchBaseConfig config(const QString &className, const QString &caption, QList<SearchRow> rows)
{
    SearchBaseConfig c;
    c.formName = className.mid(1);
    c.caption = caption;
    c.rows = std::move(rows);
    return c;
}

// Puts a row of the dialog's own into the base's grid after the row of
// `after`, the rows keeping the base's two-column order (the date row on a
// line of its own).
void insertRow(QGridLayout *g, QCheckBox *after, QCheckBox *chk, QWidget *editor)
{
    QList<QWidget *> widgets;
    for (int i = 0; i < g->count(); ++i)
        if (QWidget *w = g->itemAt(i)->widget())
            widgets << w;
    for (QWidget *w : widgets)
        g->removeWidget(w);
    QList<QPair<QWidget *, QWidget *>> cells;
    for (int i = 0; i + 1 < widgets.size(); i += 2) {
        cells.append(qMakePair(widgets[i], widgets[i + 1]));
        if (widgets[i] == after)
            cells.append(QPair<QWidget *, QWidget *>(chk, editor));
    }
    if (std::none_of(cells.cbegin(), cells.cend(), [chk](const auto &c) { return c.first == chk; }))
        cells.append(QPair<QWidget *, QWidget *>(chk, editor));
    int r = 0, col = 0;
    for (const auto &c : cells) {
        if (c.first->objectName() == QLatin1String("chk_DD")) {
            if (col == 1)
                ++r, col = 0;
            g->addWidget(c.first, r, 0);
            g->addWidget(c.second, r, 1, 1, 3);
            ++r;
            continue;
        }
        g->addWidget(c.first, r, col * 2);
        g->addWidget(c.second, r, col * 2 + 1);
        c.second->setMinimumWidth(150);
        if (++col == 2)
            col = 0, ++r;
    }
}

QString checkedColumn(TFrmSearchBase *dlg, const QString &column)
{
    return dlg->TableName.isEmpty() ? column : dlg->database().canonicalColumn(dlg->TableName, column);
}

// "异动原因": the movement types of one direction by name, none chosen; the
// column equals the chosen name.
SearchBaseConfig withMoveReason(SearchBaseConfig c, const QString &moveType, const QString &column)
{
    c.build = [moveType](TFrmSearchBase *dlg, QGridLayout *g) {
        auto *chk = new QCheckBox(QStringLiteral("异动原因"), dlg);
        chk->setObjectName(QStringLiteral("chk_InCase"));
        auto *list = new QComboBox(dlg);
        list->setObjectName(QStringLiteral("cbb_InCase"));
        try {
            QSqlQuery q = dlg->database().exec(
                QStringLiteral("Select MoveName From MoveTypeTable Where MoveType = :A1 Order by MoveName"),
                {{QStringLiteral("A1"), moveType}});
            while (q.next())
                list->addItem(q.value(0).toString());
        } catch (const db::DbError &e) {
            ui::msgWarning(QStringLiteral("查询资料读取有误。"), e, dlg);
        }
        list->setCurrentIndex(-1);
        list->setEnabled(false);
        QObject::connect(chk, &QCheckBox::toggled, list, &QWidget::setEnabled);
        insertRow(g, dlg->chk_Check, chk, list);
    };
    c.ownRows = [column](TFrmSearchBase *dlg, db::Sql &s) {
        auto *chk = dlg->findChild<QCheckBox *>(QStringLiteral("chk_InCase"));
        auto *list = dlg->findChild<QComboBox *>(QStringLiteral("cbb_InCase"));
        if (!chk || !chk->isChecked())
            return;
        const QString col = checkedColumn(dlg, column);
        s.text += QStringLiteral(" and (%1 =%2)").arg(col, s.bind(list->currentIndex() < 0 ? QString() : list->currentText()));
    };
    return c;
}

// "调入仓库": a warehouse editor of its own, its term right after "调出仓库".
SearchBaseConfig withToWarehouse(SearchBaseConfig c)
{
    c.build = [](TFrmSearchBase *dlg, QGridLayout *g) {
        auto *chk = new QCheckBox(QStringLiteral("调入仓库"), dlg);
        chk->setObjectName(QStringLiteral("chk_ToWarehouseNo"));
        auto *box = new ui::TLookupBox(dlg);
        box->setObjectName(QStringLiteral("edt_ToWarehouseNo"));
        box->setLookup(ui::TLookupBox::sqlLookup(
            QStringLiteral("Select WarehouseNo, WarehouseName From WarehouseTable Where WarehouseNo=:A1"),
            QStringLiteral("WarehouseNo"), QStringLiteral("WarehouseName"), &dlg->database()));
        box->setNotFoundWarning(QStringLiteral("仓库资料录入有误，请您重新录入。"));
        box->setPicker([dlg] {
            masterdata::TFrmSelectWarehouse d(dlg, &dlg->database());
            return d.exec() == QDialog::Accepted ? d.WarehouseNo : QString();
        });
        box->setEnabled(false);
        QObject::connect(chk, &QCheckBox::toggled, box, &QWidget::setEnabled);
        insertRow(g, dlg->chk_WarehouseNo, chk, box);
    };
    // The transfer dialog offers no row after the warehouse's, so the term
    // added last stands right after "调出仓库".
    c.ownRows = [](TFrmSearchBase *dlg, db::Sql &s) {
        auto *chk = dlg->findChild<QCheckBox *>(QStringLiteral("chk_ToWarehouseNo"));
        auto *box = dlg->findChild<ui::TLookupBox *>(QStringLiteral("edt_ToWarehouseNo"));
        if (!chk || !chk->isChecked())
            return;
        const QString col = checkedColumn(dlg, QStringLiteral("MoveToWarehouseNo"));
        s.text += QStringLiteral(" and (%1=%2)").arg(col, s.bind(box->Hint()));
    };
    return c;
}

QList<DocumentListDialog> makeDialogs()
{
    const QString query = QStringLiteral("查询条件");
    const QString setting = QStringLiteral("条件设置");
    const QString invoice = QStringLiteral("发票号码");
    QList<DocumentListDialog> d;
    auto add = [&d](const QString &cls, SearchBaseConfig c) { d.append({cls, std::move(c)}); };

    add(QStringLiteral("TFrmFindQuickSpeakforCase"),
        config(QStringLiteral("TFrmFindQuickSpeakforCase"), query,
               {row("chk_DD", "SpeakforDate"), row("chk_AppNo", "SpeakforNo"), row("chk_Check", "SpeakforCheckStatus"),
                row("chk_Customer", "SpeakforCustomerNo"), row("chk_CustomerName", "VardonName"),
                row("chk_Person", "SpeakforUserNo"), row("chk_Dept", "SpeakforDept"),
                row("chk_OtherNo", "SpeakforOtherNo"), row("chk_WorkPerson", "SpeakforWorkUser")}));
    add(QStringLiteral("TFrmFindQuickStockinCase"),
        config(QStringLiteral("TFrmFindQuickStockinCase"), query,
               {row("chk_DD", "StockinDate"), row("chk_AppNo", "StockinNo"), row("chk_Check", "StockinCheckStatus"),
                row("chk_Customer", "StockinCustomerNo"), row("chk_CustomerName", "VardonName"),
                row("chk_Person", "StockinUserNo"), row("chk_Dept", "StockinDept"), row("chk_OtherNo", "StockinOtherNo"),
                row("chk_Summary", "StockinSummary"), row("chk_WorkPerson", "StockinWorkUser"),
                row("chk_WarehouseNo", "StockinWarehouseNo")}));
    add(QStringLiteral("TfrmFindQuickBackoutCase"),
        config(QStringLiteral("TfrmFindQuickBackoutCase"), query,
               {row("chk_DD", "BackoutDate"), row("chk_AppNo", "BackoutNo"), row("chk_Check", "BackoutCheckStatus"),
                row("chk_Customer", "BackoutCustomerNo"), row("chk_CustomerName", "VardonName"),
                row("chk_Person", "BackoutUserNo"), row("chk_Dept", "BackoutDept"), row("chk_OtherNo", "BackoutOtherNo"),
                row("chk_Summary", "BackoutSummary"), row("chk_WorkPerson", "BackoutWorkUserNo"),
                row("chk_WarehouseNo", "BackoutWarehouseNo"), row("chk_Case", "BackoutCase")}));
    {
        // "付款类型": the row of the list, with the payment types.
        SearchBaseConfig c = config(
            QStringLiteral("TFrmFindQuickDueCase"), setting,
            {row("chk_DD", "DueDate"), row("chk_AppNo", "DueNo"), row("chk_Check", "DueType", QStringLiteral("付款类型")),
             row("chk_Customer", "DueCustomerNo"), row("chk_CustomerName", "VardonName"), row("chk_Person", "DuePerson"),
             row("chk_Dept", "DueDept"), row("chk_OtherNo", "DueOtherNo"), row("chk_Summary", "DueInvoiceNo", invoice),
             row("chk_WorkPerson", "DueWorkUserNo")});
        c.build = [](TFrmSearchBase *dlg, QGridLayout *) {
            dlg->cbb_Check->clear();
            dlg->cbb_Check->addItems({QStringLiteral("应付款"), QStringLiteral("预付款"), QStringLiteral("预付转应付款"),
                                      QStringLiteral("费用冲销")});
        };
        add(QStringLiteral("TFrmFindQuickDueCase"), c);
    }
    add(QStringLiteral("TFrmFindQuickQuotationCase"),
        config(QStringLiteral("TFrmFindQuickQuotationCase"), setting,
               {row("chk_DD", "QuotationDate"), row("chk_AppNo", "QuotationNo"),
                row("chk_Customer", "QuotationCustomerNo"), row("chk_CustomerName", "CustomerName"),
                row("chk_Person", "QuotationPerson"), row("chk_Dept", "QuotationDept"),
                row("chk_OtherNo", "QuotationPaymentCondition", QStringLiteral("付款条件")),
                row("chk_Summary", "QuotationDay", QStringLiteral("有效天数")),
                row("chk_WorkPerson", "QuotationWorkUser")}));
    add(QStringLiteral("TFrmFindQuickSalesSpeakforCase"),
        config(QStringLiteral("TFrmFindQuickSalesSpeakforCase"), setting,
               {row("chk_DD", "SalesSpeakforDate"), row("chk_AppNo", "SalesSpeakforNo"),
                row("chk_Check", "SalesSpeakforCheckStatus"), row("chk_Customer", "SalesSpeakforCustomerNo"),
                row("chk_CustomerName", "CustomerName"), row("chk_Person", "SalesSpeakforPerson"),
                row("chk_Dept", "SalesSpeakforDept"), row("chk_OtherNo", "SalesSpeakforOtherNo"),
                row("chk_WorkPerson", "SalesSpeakforWorkUser"), row("chk_WarehouseNo", "SalesSpeakforWarehouseNo")}));
    add(QStringLiteral("TFrmFindQuickSalesCase"),
        config(QStringLiteral("TFrmFindQuickSalesCase"), setting,
               {row("chk_DD", "SalesDate"), row("chk_AppNo", "SalesNo"), row("chk_Check", "SalesStatus"),
                row("chk_Customer", "SalesCustomerNo"), row("chk_CustomerName", "CustomerName"),
                row("chk_Person", "SalesPerson"), row("chk_Dept", "SalesDept"), row("chk_OtherNo", "SalesOtherNo"),
                row("chk_Summary", "SalesSummary"), row("chk_WorkPerson", "SalesWorkUser")}));
    add(QStringLiteral("TFrmFindQuickSalesBackoutCase"),
        config(QStringLiteral("TFrmFindQuickSalesBackoutCase"), setting,
               {row("chk_DD", "SalesBackoutDate"), row("chk_AppNo", "SalesBackoutNo"),
                row("chk_Check", "SalesBackoutStatus"), row("chk_Customer", "SalesBackoutCustomerNo"),
                row("chk_CustomerName", "CustomerName"), row("chk_Person", "SalesBackoutPerson"),
                row("chk_Dept", "SalesBackoutDept"), row("chk_OtherNo", "SalesBackoutOtherNo"),
                row("chk_Summary", "SalesBackoutSummary"), row("chk_WorkPerson", "SalesBackoutWorkUser"),
                row("chk_WarehouseNo", "SalesBackoutWarehouse"), row("chk_Case", "SalesBackoutCase")}));
    add(QStringLiteral("TFrmFindQuickAcceptCase"),
        config(QStringLiteral("TFrmFindQuickAcceptCase"), query,
               {row("chk_DD", "AcceptDate"), row("chk_AppNo", "AcceptNo"), row("chk_Customer", "AcceptCustomerNo"),
                row("chk_CustomerName", "CustomerName"), row("chk_Person", "AcceptPerson"),
                row("chk_Dept", "AcceptDept"), row("chk_OtherNo", "AcceptOtherNo"),
                row("chk_WorkPerson", "AcceptWorkUser"), row("chk_Summary", "AcceptInvoiceNo", invoice)}));
    add(QStringLiteral("TFrmFindQuickInStocksCase"),
        withMoveReason(config(QStringLiteral("TFrmFindQuickInStocksCase"), setting,
                              {row("chk_DD", "InStocksDate"), row("chk_AppNo", "InStocksNo"),
                               row("chk_Check", "InStocksStatus"), row("chk_Person", "InStocksPerson"),
                               row("chk_Dept", "InStocksDept"), row("chk_OtherNo", "InStocksOtherNo"),
                               row("chk_WorkPerson", "InStocksWorkPerson"),
                               row("chk_WarehouseNo", "InStocksWarehouseNo")}),
                       QStringLiteral("入库"), QStringLiteral("InStocksType")));
    add(QStringLiteral("TFrmFindQuickOutStocksCase"),
        withMoveReason(config(QStringLiteral("TFrmFindQuickOutStocksCase"), setting,
                              {row("chk_DD", "OutStocksDate"), row("chk_AppNo", "OutStocksNo"),
                               row("chk_Check", "OutStocksStatus"), row("chk_Person", "OutStocksPerson"),
                               row("chk_Dept", "OutStocksDept"), row("chk_OtherNo", "OutStocksOtherNo"),
                               row("chk_WorkPerson", "OutStocksWorkPerson"),
                               row("chk_WarehouseNo", "OutStocksWarehouseNo")}),
                       QStringLiteral("出库"), QStringLiteral("OutStocksType")));
    add(QStringLiteral("TFrmFindQuickCheckStocksCase"),
        config(QStringLiteral("TFrmFindQuickCheckStocksCase"), setting,
               {row("chk_DD", "CheckStocksDate"), row("chk_AppNo", "CheckStocksNo"),
                row("chk_Check", "CheckStocksStatus"), row("chk_Person", "CheckStocksPerson"),
                row("chk_Dept", "CheckStocksDept"), row("chk_WorkPerson", "CheckStocksWorkPerson"),
                row("chk_WarehouseNo", "CheckStocksWarehouseNo")}));
    add(QStringLiteral("TFrmFindQuickOtherPaymentCase"),
        config(QStringLiteral("TFrmFindQuickOtherPaymentCase"), setting,
               {row("chk_DD", "OtherPaymentDate"), row("chk_AppNo", "OtherPaymentNo"),
                row("chk_Person", "OtherPaymentPerson"), row("chk_Dept", "OtherPaymentDept"),
                row("chk_Customer", "OtherPaymentCustomerNo"), row("chk_CustomerName", "CustomerName"),
                row("chk_OtherNo", "OtherPaymentOtherNo"), row("chk_Summary", "OtherPaymentSummary"),
                row("chk_WorkPerson", "OtherPaymentWorkPerson")}));
    add(QStringLiteral("TFrmFindQuickOtherAcceptCase"),
        config(QStringLiteral("TFrmFindQuickOtherAcceptCase"), setting,
               {row("chk_DD", "OtherAcceptDate"), row("chk_AppNo", "OtherAcceptNo"),
                row("chk_Person", "OtherAcceptPerson"), row("chk_Dept", "OtherAcceptDept"),
                row("chk_Customer", "OtherAcceptCustomerNo"), row("chk_CustomerName", "CustomerName"),
                row("chk_OtherNo", "OtherAcceptOtherNo"), row("chk_Summary", "OtherAcceptSummary"),
                row("chk_WorkPerson", "OtherAcceptWorkPerson"),
                // A second "contains" row: the base's row of the item name.
                row("chk_ItemName", "OtherAcceptInvoiceNo", invoice)}));
    add(QStringLiteral("TFrmFindQuickMoveCase"),
        withToWarehouse(config(QStringLiteral("TFrmFindQuickMoveCase"), setting,
                               {row("chk_DD", "MoveDate"), row("chk_AppNo", "MoveNo"), row("chk_Check", "MoveStatus"),
                                row("chk_Person", "MovePerson"), row("chk_Dept", "MoveDept"),
                                row("chk_OtherNo", "MoveOtherNo"), row("chk_WorkPerson", "MoveWorkPerson"),
                                row("chk_WarehouseNo", "MoveFromWarehouseNo", QStringLiteral("调出仓库"))})));
    add(QStringLiteral("TFrmFindQuickCostCase"),
        config(QStringLiteral("TFrmFindQuickCostCase"), setting,
               {row("chk_DD", "CostDate"), row("chk_AppNo", "CostNo"), row("chk_Check", "CostStatus"),
                row("chk_Person", "CostPerson"), row("chk_Dept", "CostDept"), row("chk_OtherNo", "CostOtherNo"),
                row("chk_WorkPerson", "CostWorkPerson"), row("chk_WarehouseNo", "CostWarehouseNo")}));
    add(QStringLiteral("TFrmFindQuickAPCase"),
        config(QStringLiteral("TFrmFindQuickAPCase"), query,
               {row("chk_DD", "APDate"), row("chk_AppNo", "APNo"), row("chk_Check", "APStatus"),
                row("chk_Customer", "APCustomerNo"), row("chk_CustomerName", "ApCustomerName"),
                row("chk_Person", "APPerson"), row("chk_Dept", "APDept"), row("chk_OtherNo", "APOtherNo"),
                row("chk_Summary", "APInvoiceNo", invoice), row("chk_WorkPerson", "APWorkUser")}));
    add(QStringLiteral("TFrmFindQuickARCase"),
        config(QStringLiteral("TFrmFindQuickARCase"), setting,
               {row("chk_DD", "ARDate"), row("chk_AppNo", "ARNo"), row("chk_Check", "ARStatus"),
                row("chk_Customer", "ARCustomerNo"), row("chk_CustomerName", "CustomerName"),
                row("chk_Person", "ARPerson"), row("chk_Dept", "ARDept"), row("chk_OtherNo", "AROtherNo"),
                row("chk_WorkPerson", "ARWorkUser")}));
    return d;
}

QDateEdit *dateEdit(QWidget *parent, const QString &name)
{
    auto *d = new QDateEdit(parent);
    d->setObjectName(name);
    d->setCalendarPopup(true);
    d->setDisplayFormat(kDate);
    return d;
}

QCheckBox *checkBox(QWidget *parent, const QString &name, const QString &caption)
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    return c;
}

QLineEdit *lineEdit(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMinimumWidth(180);
    return e;
}

QComboBox *listBox(QWidget *parent, const QString &name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->setMinimumWidth(180);
    return c;
}

QWidget *dateRange(QWidget *parent, QDateEdit *from, QDateEdit *to)
{
    auto *w = new QWidget(parent);
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(from);
    l->addWidget(new QLabel(QStringLiteral("至"), w));
    l->addWidget(to);
    l->addStretch();
    return w;
}

// The employee editor of both dialogs: an active employee by number, an
// unknown one emptied without a word; the picker lists the employees.
ui::TLookupBox *employeeBox(QWidget *parent, const QString &name, db::Database *db)
{
    auto *box = new ui::TLookupBox(parent);
    box->setObjectName(name);
    box->setMinimumWidth(180);
    box->setLookup(ui::TLookupBox::sqlLookup(
        QStringLiteral("Select UserNo, UserName From UserTable where (EnabledFlag='在职') and (UserNo=:A1)"),
        QStringLiteral("UserNo"), QStringLiteral("UserName"), db));
    box->setPicker([parent, db] {
        masterdata::TFrmSelectUser d(parent, db);
        return d.exec() == QDialog::Accepted ? d.UserNo : QString();
    });
    return box;
}

void fillAccounts(db::Database &db, QComboBox *box, QWidget *parent)
{
    box->clear();
    try {
        QSqlQuery q = db.exec(QStringLiteral("Select AccountName From AccountTable Order by AccountName"));
        while (q.next())
            box->addItem(q.value(0).toString());
    } catch (const db::DbError &e) {
        ui::msgWarning(QStringLiteral("查询资料读取有误。"), e, parent);
    }
    box->setCurrentIndex(-1);
}

// Each box enables its editors while ticked.
void link(QCheckBox *box, const QList<QWidget *> &editors)
{
    for (QWidget *w : editors)
        QObject::connect(box, &QCheckBox::toggled, w, &QWidget::setEnabled);
}

// The dialog's frame: the rows on the left, OK and Cancel on the right.
void frame(QDialog *dlg, QGridLayout *rows, QPushButton *&ok, QPushButton *&cancel)
{
    ok = new QPushButton(QStringLiteral("确定"), dlg);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    ok->setDefault(true);
    cancel = new QPushButton(QStringLiteral("取消"), dlg);
    cancel->setObjectName(QStringLiteral("BitBtn2"));
    QObject::connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto *main = new QHBoxLayout(dlg);
    main->addLayout(rows, 1);
    main->addSpacing(12);
    main->addLayout(buttons);
    main->setSizeConstraint(QLayout::SetFixedSize);
    dlg->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
}

QString likeTerm(db::Sql &s, const QString &column, const QString &typed)
{
    return QStringLiteral(" And (%1 LIKE %2%3)").arg(column, s.bind(db::dialect::likeContains(typed)), db::dialect::likeEscape());
}

QString betweenTerm(db::Sql &s, const QString &column, const QDateEdit *from, const QDateEdit *to)
{
    const QString a = s.bind(from->date().toString(kDate));
    const QString b = s.bind(to->date().toString(kDate));
    return QStringLiteral(" And (%1 Between %2 And %3)").arg(column, a, b);
}

QString equalsTerm(db::Sql &s, const QString &column, const QString &value)
{
    return QStringLiteral(" And (%1 = %2)").arg(column, s.bind(value));
}

QString chosen(const QComboBox *box) { return box->currentIndex() < 0 ? QString() : box->currentText(); }

QDate businessDate() { return login().BusinessDate.isValid() ? login().BusinessDate : QDate::currentDate(); }

}  // namespace

const QList<DocumentListDialog> &documentListDialogs()
{
    static const QList<DocumentListDialog> d = makeDialogs();
    return d;
}

std::optional<SearchBaseConfig> documentListDialog(const QString &className)
{
    for (const DocumentListDialog &d : documentListDialogs())
        if (d.className == className)
            return d.config;
    return std::nullopt;
}

// ---------------------------------------------------------------- TFrmFindQuickJZCase

TFrmFindQuickJZCase::TFrmFindQuickJZCase(QWidget *parent, db::Database *db) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("FrmFindQuickJZCase"));
    setWindowTitle(QStringLiteral("查询条件"));
    chk_DD = checkBox(this, QStringLiteral("chk_DD"), QStringLiteral("单据日期"));
    chk_JZNo = checkBox(this, QStringLiteral("chk_JZNo"), QStringLiteral("借支单号"));
    chk_AccountName = checkBox(this, QStringLiteral("chk_AccountName"), QStringLiteral("借支帐户"));
    chk_Person = checkBox(this, QStringLiteral("chk_Person"), QStringLiteral("借支员工"));
    chk_JZOtherNo = checkBox(this, QStringLiteral("chk_JZOtherNo"), QStringLiteral("相关单号"));
    chk_JZYT = checkBox(this, QStringLiteral("chk_JZYT"), QStringLiteral("用    途"));
    chk_JZDueDate = checkBox(this, QStringLiteral("chk_JZDueDate"), QStringLiteral("预还日期"));
    chk_NotRepaid = checkBox(this, QStringLiteral("chk_NotRepaid"), QStringLiteral("仅显示未还款单据"));
    DateTimePicker1 = dateEdit(this, QStringLiteral("DateTimePicker1"));
    DateTimePicker2 = dateEdit(this, QStringLiteral("DateTimePicker2"));
    DateTimePicker3 = dateEdit(this, QStringLiteral("DateTimePicker3"));
    DateTimePicker4 = dateEdit(this, QStringLiteral("DateTimePicker4"));
    edt_JZNo = lineEdit(this, QStringLiteral("edt_JZNo"));
    cbb_AccountName = listBox(this, QStringLiteral("cbb_AccountName"));
    DBEditEh1 = employeeBox(this, QStringLiteral("DBEditEh1"), &database());
    edt_JZOtherNo = lineEdit(this, QStringLiteral("edt_JZOtherNo"));
    edt_JZYT = lineEdit(this, QStringLiteral("edt_JZYT"));

    auto *g = new QGridLayout;
    g->setVerticalSpacing(6);
    g->addWidget(chk_DD, 0, 0);
    g->addWidget(dateRange(this, DateTimePicker1, DateTimePicker2), 0, 1);
    g->addWidget(chk_JZNo, 1, 0);
    g->addWidget(edt_JZNo, 1, 1);
    g->addWidget(chk_AccountName, 2, 0);
    g->addWidget(cbb_AccountName, 2, 1);
    g->addWidget(chk_Person, 3, 0);
    g->addWidget(DBEditEh1, 3, 1);
    g->addWidget(chk_JZOtherNo, 4, 0);
    g->addWidget(edt_JZOtherNo, 4, 1);
    g->addWidget(chk_JZYT, 5, 0);
    g->addWidget(edt_JZYT, 5, 1);
    g->addWidget(chk_JZDueDate, 6, 0);
    g->addWidget(dateRange(this, DateTimePicker3, DateTimePicker4), 6, 1);
    g->addWidget(chk_NotRepaid, 7, 0, 1, 2);
    frame(this, g, BitBtn1, BitBtn2);

    link(chk_DD, {DateTimePicker1, DateTimePicker2});
    link(chk_JZNo, {edt_JZNo});
    link(chk_AccountName, {cbb_AccountName});
    link(chk_Person, {DBEditEh1});
    link(chk_JZOtherNo, {edt_JZOtherNo});
    link(chk_JZYT, {edt_JZYT});
    link(chk_JZDueDate, {DateTimePicker3, DateTimePicker4});
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmFindQuickJZCase::BitBtn1Click);
}

db::Database &TFrmFindQuickJZCase::database() const { return m_db ? *m_db : appDb(); }

void TFrmFindQuickJZCase::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrmFindQuickJZCase::FormShow()
{
    for (QDateEdit *d : {DateTimePicker1, DateTimePicker2, DateTimePicker3, DateTimePicker4})
        d->setDate(businessDate());
    edt_JZNo->clear();
    edt_JZOtherNo->clear();
    edt_JZYT->clear();
    fillAccounts(database(), cbb_AccountName, this);
    DBEditEh1->clearRecord();
    for (QCheckBox *c : {chk_DD, chk_JZNo, chk_AccountName, chk_Person, chk_JZOtherNo, chk_JZYT, chk_JZDueDate,
                         chk_NotRepaid})
        c->setChecked(false);
    for (QWidget *w : std::initializer_list<QWidget *>{DateTimePicker1, DateTimePicker2, DateTimePicker3,
                                                       DateTimePicker4, edt_JZNo, cbb_AccountName, DBEditEh1,
                                                       edt_JZOtherNo, edt_JZYT})
        w->setEnabled(false);
}

void TFrmFindQuickJZCase::BitBtn1Click()
{
    db::Sql s;
    s.text = QStringLiteral("Select * From JZView Where 1=1 ");
    if (chk_DD->isChecked())
        s.text += betweenTerm(s, QStringLiteral("JZDate"), DateTimePicker1, DateTimePicker2);
    if (chk_JZNo->isChecked())
        s.text += likeTerm(s, QStringLiteral("JZNo"), edt_JZNo->text());
    if (chk_AccountName->isChecked())
        s.text += equalsTerm(s, QStringLiteral("JZAccountName"), chosen(cbb_AccountName));
    if (chk_Person->isChecked())
        s.text += equalsTerm(s, QStringLiteral("JZPerson"), DBEditEh1->Hint());
    if (chk_JZOtherNo->isChecked())
        s.text += likeTerm(s, QStringLiteral("JZOtherNo"), edt_JZOtherNo->text());
    if (chk_JZYT->isChecked())
        s.text += likeTerm(s, QStringLiteral("JZYT"), edt_JZYT->text());
    if (chk_JZDueDate->isChecked())
        s.text += betweenTerm(s, QStringLiteral("JZDueDate"), DateTimePicker3, DateTimePicker4);
    if (chk_NotRepaid->isChecked())
        s.text += QStringLiteral(" And (JZPrice <> JZOkPrice)");
    s.text += QStringLiteral(" Order by JZNo");
    SQL = s;
    accept();
}

// ---------------------------------------------------------------- TFrmFindQuickHKCase

TFrmFindQuickHKCase::TFrmFindQuickHKCase(QWidget *parent, db::Database *db) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("FrmFindQuickHKCase"));
    setWindowTitle(QStringLiteral("员工还款单查询"));
    chk_DD = checkBox(this, QStringLiteral("chk_DD"), QStringLiteral("单据日期"));
    chk_HKNo = checkBox(this, QStringLiteral("chk_HKNo"), QStringLiteral("还款单号"));
    chk_HKAccountName = checkBox(this, QStringLiteral("chk_HKAccountName"), QStringLiteral("还款帐户"));
    chk_HKState = checkBox(this, QStringLiteral("chk_HKState"), QStringLiteral("还款类型"));
    chk_Person = checkBox(this, QStringLiteral("chk_Person"), QStringLiteral("还款员工"));
    chk_HKOtherNo = checkBox(this, QStringLiteral("chk_HKOtherNo"), QStringLiteral("相关单号"));
    chk_HKSummary = checkBox(this, QStringLiteral("chk_HKSummary"), QStringLiteral("摘    要"));
    DateTimePicker1 = dateEdit(this, QStringLiteral("DateTimePicker1"));
    DateTimePicker2 = dateEdit(this, QStringLiteral("DateTimePicker2"));
    edt_HKNo = lineEdit(this, QStringLiteral("edt_HKNo"));
    cbb_HKAccountName = listBox(this, QStringLiteral("cbb_HKAccountName"));
    cbb_HKState = listBox(this, QStringLiteral("cbb_HKState"));
    DBEditEh2 = employeeBox(this, QStringLiteral("DBEditEh2"), &database());
    edt_HKOtherNo = lineEdit(this, QStringLiteral("edt_HKOtherNo"));
    edt_HKSummary = lineEdit(this, QStringLiteral("edt_HKSummary"));

    auto *g = new QGridLayout;
    g->setVerticalSpacing(6);
    g->addWidget(chk_DD, 0, 0);
    g->addWidget(dateRange(this, DateTimePicker1, DateTimePicker2), 0, 1);
    g->addWidget(chk_HKNo, 1, 0);
    g->addWidget(edt_HKNo, 1, 1);
    g->addWidget(chk_HKAccountName, 2, 0);
    g->addWidget(cbb_HKAccountName, 2, 1);
    g->addWidget(chk_HKState, 3, 0);
    g->addWidget(cbb_HKState, 3, 1);
    g->addWidget(chk_Person, 4, 0);
    g->addWidget(DBEditEh2, 4, 1);
    g->addWidget(chk_HKOtherNo, 5, 0);
    g->addWidget(edt_HKOtherNo, 5, 1);
    g->addWidget(chk_HKSummary, 6, 0);
    g->addWidget(edt_HKSummary, 6, 1);
    frame(this, g, BitBtn1, BitBtn2);

    link(chk_DD, {DateTimePicker1, DateTimePicker2});
    link(chk_HKNo, {edt_HKNo});
    link(chk_HKAccountName, {cbb_HKAccountName});
    link(chk_HKState, {cbb_HKState});
    link(chk_Person, {DBEditEh2});
    link(chk_HKOtherNo, {edt_HKOtherNo});
    link(chk_HKSummary, {edt_HKSummary});
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmFindQuickHKCase::BitBtn1Click);
}

db::Database &TFrmFindQuickHKCase::database() const { return m_db ? *m_db : appDb(); }

void TFrmFindQuickHKCase::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrmFindQuickHKCase::FormShow()
{
    DateTimePicker1->setDate(businessDate());
    DateTimePicker2->setDate(businessDate());
    edt_HKNo->clear();
    edt_HKOtherNo->clear();
    edt_HKSummary->clear();
    fillAccounts(database(), cbb_HKAccountName, this);
    cbb_HKState->clear();
    cbb_HKState->addItems({QStringLiteral("现金"), QStringLiteral("报销")});
    cbb_HKState->setCurrentIndex(-1);
    DBEditEh2->clearRecord();
    for (QCheckBox *c : {chk_DD, chk_HKNo, chk_HKAccountName, chk_HKState, chk_Person, chk_HKOtherNo, chk_HKSummary})
        c->setChecked(false);
    for (QWidget *w : std::initializer_list<QWidget *>{DateTimePicker1, DateTimePicker2, edt_HKNo, cbb_HKAccountName,
                                                       cbb_HKState, DBEditEh2, edt_HKOtherNo, edt_HKSummary})
        w->setEnabled(false);
}

void TFrmFindQuickHKCase::BitBtn1Click()
{
    db::Sql s;
    s.text = QStringLiteral("Select * From HKMasterView Where 1=1 ");
    if (chk_DD->isChecked())
        s.text += betweenTerm(s, QStringLiteral("HKDate"), DateTimePicker1, DateTimePicker2);
    if (chk_HKNo->isChecked())
        s.text += likeTerm(s, QStringLiteral("HKNo"), edt_HKNo->text());
    if (chk_HKAccountName->isChecked())
        s.text += equalsTerm(s, QStringLiteral("HKAccountName"), chosen(cbb_HKAccountName));
    if (chk_HKState->isChecked())
        s.text += equalsTerm(s, QStringLiteral("HKState"), chosen(cbb_HKState));
    if (chk_Person->isChecked())
        s.text += equalsTerm(s, QStringLiteral("HKPerson"), DBEditEh2->Hint());
    if (chk_HKOtherNo->isChecked())
        s.text += likeTerm(s, QStringLiteral("HKOtherNo"), edt_HKOtherNo->text());
    if (chk_HKSummary->isChecked())
        s.text += likeTerm(s, QStringLiteral("HKSummary"), edt_HKSummary->text());
    s.text += QStringLiteral(" Order by HKNo");
    SQL = s;
    accept();
}

}  // namespace kelvo::query

#include "moc_listdialogs.cpp"
