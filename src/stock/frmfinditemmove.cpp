#include "stock/frmfinditemmove.h"

#include "core/documentkinds.h"
#include "core/helpers.h"
#include "db/costing.h"
#include "platform/session.h"
#include "platform/datagrid.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "querybase/frmsearchbase.h"
#include "stock/frmfinditemmovecase.h"
#include "stock/registerstock.h"

#include <QAction>
#include <QComboBox>
#include <QDynamicPropertyChangeEvent>
#include <QTimer>

namespace kelvo::stock {

namespace {

const QString kSort =
    QStringLiteral("WarehouseNo,ItemNo,ItemMoveDate,ItemMoveWorkDate,ItemMovePostNo,MoveType,RelationNo");

}  // namespace

query::QueryMember TFrmFindItemMove::member()
{
    query::QueryMember m;
    m.formName = QStringLiteral("FrmFindItemMove");
    m.className = QStringLiteral("TFrmFindItemMove");
    m.caption = QStringLiteral("库存异动查询");
    m.tableName = QStringLiteral("ItemMoveView1");
    m.sortFieldName = kSort;
    m.defaultCondition = QStringLiteral("2");
    m.conditionCaption = QStringLiteral("条件设置");
    m.emptyOpeningHint = QStringLiteral("库存异动查询打开时不列出资料：请先选择查询字段并录入查询关键字，"
                                        "或按“条件设置”设定查询条件。");
    // The base keeps them hidden (also after "栏位设置") and out of the
    // quick-search fields, the export and both printouts.
    m.hiddenColumns = &TFrmFindItemMove::hiddenPriceFields;
    // "条件设置": the ledger's own condition dialog, preset with the window's
    // warehouse and item; its statement replaces the list's.
    m.quickQuery = [](query::QueryWindow *form) -> std::optional<db::Sql> {
        auto *w = static_cast<TFrmFindItemMove *>(form);
        TfrmFindItemMoveCase dlg(w, &w->database());
        dlg.WarehouseNo = w->WarehouseNo;
        dlg.ItemNo = w->ItemNo;
        if (dlg.exec() != QDialog::Accepted)
            return std::nullopt;
        return dlg.SQL;
    };
    return m;
}

TFrmFindItemMove::TFrmFindItemMove(QWidget *parent, db::Database *db) : QueryWindow(member(), parent, db)
{
    // No item has an empty number: from the menu the list starts empty.
    Condition = db::Sql{};
    Condition.text = QStringLiteral("ItemNo=") + Condition.bind(SqlText(QString()));

    // The balance after each row is a running figure: its sum means nothing.
    DBGridEh1->setUnsummedFields({QStringLiteral("ItemMoveStocksQuantity"), QStringLiteral("ItemMoveStocksUnitPrice"),
                                  QStringLiteral("ItemMoveStocksPrice")});
    // A cost adjustment's number and note name two documents: both are
    // shown whole.
    DBGridEh1->setWholeTextFields({QStringLiteral("RelationNo"), QStringLiteral("MoveNote")});

    DeleteButton->setVisible(true);
    // The window's own view details in place of the base's.
    disconnect(DeleteButton, SIGNAL(triggered(bool)), this, nullptr);
    connect(DeleteButton, &QAction::triggered, this, [this] { openDocument(); });
    connect(DBGridEh1, &ui::DataGrid::rowDoubleClicked, this, [this] { openDocument(); });
}

void TFrmFindItemMove::showEvent(QShowEvent *e)
{
    // Shown with FindMode 1 by a caller that did not call OpenForItem.
    if (!m_shownOnce && FindMode == 1 && !m_conditionSet) {
        m_conditionSet = true;
        askPeriodCondition();
    }
    m_shownOnce = true;
    QueryWindow::showEvent(e);
}

bool TFrmFindItemMove::event(QEvent *e)
{
    if (e->type() == QEvent::DynamicPropertyChange &&
        static_cast<QDynamicPropertyChangeEvent *>(e)->propertyName() == "Tag" && property("Tag").toInt() == 1) {
        // A caller set Tag 1 and brings the window to the front.
        // OpenForItem runs it itself once the period is chosen.
        QTimer::singleShot(0, this, [this] {
            if (!m_openingForItem && property("Tag").toInt() == 1)
                activateForm();
        });
    }
    return QueryWindow::event(e);
}

void TFrmFindItemMove::askPeriodCondition()
{
    db::Sql c;
    const QString warehouse = c.bind(WarehouseNo);
    const QString item = c.bind(ItemNo);
    c.text = QStringLiteral("(WarehouseNo =%1) And (ItemNo =%2)").arg(warehouse, item);
    query::TfrmFindLSCase dlg(this);
    if (dlg.exec() == QDialog::Accepted) {
        const QString from = c.bind(dlg.DateFrom);
        const QString to = c.bind(dlg.DateTo);
        c.text += QStringLiteral(" And (ItemMoveDate Between %1 and %2)").arg(from, to);
    }
    Condition = c;
}

void TFrmFindItemMove::OpenForItem()
{
    m_openingForItem = true;
    setProperty("Tag", 1);
    m_conditionSet = true;
    if (FindMode == 1)
        askPeriodCondition();
    else
        Condition = query::businessDateIs(QStringLiteral("ItemMoveDate"));
    m_openingForItem = false;
    setProperty("Tag", 1);
    activateForm();
}

void TFrmFindItemMove::activateForm()
{
    if (property("Tag").toInt() != 1)
        return;
    try {
        openResult(openingStatement());
    } catch (const db::DbError &e) {
        ui::msgWarning(QStringLiteral("查询过程中发生错误。"), e, this);
    }
    setProperty("Tag", 0);
}

QString TFrmFindItemMove::targetForm(db::Database &db, const QString &relationNo)
{
    const QString form = documentFormOfNumber(db, relationNo);
    if (form.isEmpty())
        return {};
    // A movement type's own prefix reaches these two before any fixed one.
    if (form == documentKind(QStringLiteral("RK"))->formName || form == documentKind(QStringLiteral("CK"))->formName)
        return form;
    // Kinds that write no ledger rows and have no place in its table
    // ("BJ", the advances) open nothing from here.
    if (!journalPrefixes().contains(relationNo.left(2).toUpper()))
        return {};
    return form;
}

bool TFrmFindItemMove::openDocument()
{
    if (recordCount() == 0 || DBGridEh1->currentRow() < 0)
        return false;
    const QString relationNo = DBGridEh1->currentValue(QStringLiteral("RelationNo")).toString();
    const QString corrected = db::proc::shortfallCorrectedNumber(relationNo);
    const QString number = corrected.isEmpty() ? relationNo : corrected;
    QString form;
    try {
        form = targetForm(database(), number);
    } catch (const db::DbError &e) {
        ui::msgWarning(QStringLiteral("查询过程中发生错误。"), e, this);
        return false;
    }
    if (form.isEmpty())
        return false;
    Hint = number;
    return query::openDocumentByNumber(form, number) != nullptr;
}

void TFrmFindItemMove::conditionDialog() { dxBarButton7Click(); }

QStringList TFrmFindItemMove::hiddenPriceFields()
{
    QStringList f;
    if (login().CostType != 1 || login().ShowInPrice)
        f << QStringLiteral("ItemMoveInUnitPrice") << QStringLiteral("ItemMoveInPrice")
          << QStringLiteral("ItemMoveOutUnitPrice") << QStringLiteral("ItemMoveOutPrice");
    if (login().ShowInPrice)
        f << QStringLiteral("ItemMoveStocksUnitPrice") << QStringLiteral("ItemMoveStocksPrice")
          << QStringLiteral("ItemMoveInTaxPrice");
    return f;
}

void registerFrmFindItemMove(ui::ScreenRegistry &screens)
{
    screens.add({QStringLiteral("FrmFindItemMove"), QStringLiteral("TFrmFindItemMove"),
                 ui::ScreenKind::MdiChild,
                 [](QWidget *parent) -> QWidget * { return new TFrmFindItemMove(parent); }});
}

}  // namespace kelvo::stock

#include "moc_frmfinditemmove.cpp"
