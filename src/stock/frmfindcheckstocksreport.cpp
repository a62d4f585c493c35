/*
 * Sets up a query window that lists warehouse items for printing count sheets. All behaviour sits
 * in the QueryMember built by member(): the view, the sort order, the opening condition and a step
 * after showing. The class adds no state and just hands that member to its base.
 */
#include "stock/frmfindcheckstocksreport.h"

#include "core/helpers.h"
#include "platform/screenregistry.h"
#include "report/defaulttemplates.h"
#include "stock/registerstock.h"

namespace kelvo::stock {

// Static because the constructor calls it to initialise the base, before the window exists.
query::QueryMember TFrmFindCheckStocksReport::member()
{
    query::QueryMember m;
    m.formName = QStringLiteral("FrmFindCheckStocksReport");
    m.className = QStringLiteral("TFrmFindCheckStocksReport");
    m.caption = QStringLiteral("仓库盘点卡列印");
    m.tableName = QStringLiteral("ItemCheckStocksReportView");
    m.sortFieldName = QStringLiteral("WarehouseNo");
    // No item has an empty number: the list starts empty.
    m.defaultCondition = QStringLiteral("2");
    // The value is bound, and bind() returns the text that stands for it in the statement.
    m.condition = [] {
        db::Sql s;
        s.text = QStringLiteral("ItemNo=") + s.bind(SqlText(QString()));
        return s;
    };
    m.afterShow = [](query::QueryWindow *form) {
        // Something to print on a new database.
        try {
            // The caption doubles as the template's report type, so rewording it would ask for a
            // template under the new name. An exception ends here and does not disturb the window.
            report::ensureDefaultTemplates(form->database(), form->member().formName, {form->member().caption});
        } catch (const std::exception &) {
            // Without it the report manager offers to design one.
        }
    };
    return m;
}

TFrmFindCheckStocksReport::TFrmFindCheckStocksReport(QWidget *parent, db::Database *db)
    : QueryWindow(member(), parent, db)
{
}

void registerFrmFindCheckStocksReport(ui::ScreenRegistry &screens)
{
    screens.add({QStringLiteral("FrmFindCheckStocksReport"),
                 QStringLiteral("TFrmFindCheckStocksReport"), ui::ScreenKind::MdiChild,
                 [](QWidget *parent) -> QWidget * { return new TFrmFindCheckStocksReport(parent); }});
}

}  // namespace kelvo::stock

#include "moc_frmfindcheckstocksreport.cpp"
