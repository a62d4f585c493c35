/*
 * Edits an assembly document with two line grids: products that go into one warehouse (index 0)
 * and parts that leave another (index 1). The static descriptions screen() and formConfig() set up
 * the shared stock document frame, and the constructor adds what concerns the parts. To save,
 * prepareSave checks the header, reads both grids into lines and returns a function that writes
 * them through saveAssembly. Shortages come up twice: as a mere warning while parts are entered,
 * and as a refusal that refuseShortage places on the grid and row concerned. The index and the
 * line number counted from 1 must mean the same in all of these steps.
 */
#include "stock/frminoutstocks.h"

#include "core/helpers.h"
#include "core/loginstate.h"
#include "core/lookups.h"
#include "core/stockposting.h"
#include "db/database.h"
#include "entry/lineentry.h"
#include "platform/linegrid.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "platform/session.h"
#include "stock/registerstock.h"

#include <QAction>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSqlQuery>
#include <QSqlRecord>

namespace kelvo::stock {

using documents::FieldKind;
using documents::FieldSpec;
using documents::fieldRow;
using documents::numberRow;
using documents::NumberFormat;

namespace {

// The grids' item reminder in the status bar.
QString assemblyTipText()
{
    return QStringLiteral("新增或修改状态下【双击商品编号、商品名称及规格栏位可调出商品明细选择窗口】");
}

// The assembly's line cells by their roles: the products' grid (index 0)
// and the parts' grid (index 1), each through its kind's role map.
int assemblyColumn(int index, LineRole role)
{
    // Columns are asked for by role, so callers hold no fixed column numbers. Any index other than
    // 0 means the parts.
    const DocumentDescription &d = describedKind(QStringLiteral("FrmInOutStocks"));
    return (index == 0 ? d.lineRoles : d.secondLineRoles).column(role);
}

}  // namespace

// Builds the settings of either grid. Both start from the same stock settings; the parts then get
// their own menu name, keys and width prefix, because two grids in one window must not answer to
// the same names and shortcuts.
documents::DocumentLinesConfig TFrmInOutStocks::assemblyLinesConfig(bool parts)
{
    documents::DocumentLinesConfig c = stockLinesConfig(
        QStringLiteral("金额"), parts ? QStringLiteral("InOutStocksOutNote") : QStringLiteral("InOutStocksInNote"));
    c.quantityTitle = parts ? QStringLiteral("出库数量") : QStringLiteral("入库数量");
    c.fixedHint = assemblyTipText();
    // Set for both grids alike: the direction of a movement lies in the grid, not in the sign of a
    // quantity.
    c.positiveQuantity = true;
    const DocumentDescription &d = describedKind(QStringLiteral("FrmInOutStocks"));
    c.lineKind = parts ? entry::secondGridKind(d) : d.pickerKind;
    c.widthKeyPrefix = parts ? QStringLiteral("AGrid2Col") : QStringLiteral("AGridCol");
    if (parts) {
        c.popupName = QStringLiteral("PopupMenu2");
        c.hideItemPrefix = QStringLiteral("X");
        c.rowKeyModifiers = Qt::ControlModifier | Qt::AltModifier;
        c.pickerKey = QKeySequence(Qt::CTRL | Qt::Key_F2);
        c.importOnChange = true;
    }
    return c;
}

// Evaluated in the constructor's initializer list, before the base exists, so it must not use
// anything of the window.
StockScreen TFrmInOutStocks::screen()
{
    StockScreen s;
    // No stock document kind: the screen writes through the assembly core.
    s.formName = QStringLiteral("FrmInOutStocks");
    s.title = QStringLiteral("拆组单");
    s.workPersonField = QStringLiteral("edt_InOutStocksWorkPerson");
    s.personField = QStringLiteral("DBEditEh2");
    // Each entry gives a box, the key for its number and the key for its name. The two warehouses
    // have keys of their own: DefaultInWarehouse for the products, DefaultOutWarehouse for the
    // parts.
    s.presets = {{QStringLiteral("DBEditEh2"), QStringLiteral("AutoPerson"), QStringLiteral("AutoPersonName")},
                 {QStringLiteral("DBEditEh1"), QStringLiteral("DefaultInWarehouse"),
                  QStringLiteral("DefaultInWarehouseName")},
                 {QStringLiteral("DBEditEh4"), QStringLiteral("UserTypeNo"), QStringLiteral("UserTypeName")},
                 {QStringLiteral("DBEditEh3"), QStringLiteral("DefaultOutWarehouse"),
                  QStringLiteral("DefaultOutWarehouseName")}};
    // The parts grid warns on its own (warnPartShortage).
    s.warnings = StockScreen::Warnings::None;
    s.deleteRefusal = QStringLiteral("当前单据已审核，您无法进行删除作业。");
    s.deleteQuestion = QStringLiteral("确定要删除当前单据吗？");
    s.auditInEntryRefusal = QStringLiteral("当前单据处在新增或修改的状态，您无法进行审核作业。");
    s.auditedRefusal = QStringLiteral("单据已审核，您无法再次审核当前单据！");
    // The %1 stands for the item number. refuseShortage fills the message it is given with a
    // single arg call, so a second mark would stay unfilled.
    s.auditShortage = QStringLiteral("编号为[%1]的商品库存不足，本单无法审核");
    s.cancelShortage = QStringLiteral("编号为[%1]的商品库存不足，本单无法反审");
    s.keepEntryOnConflict = true;
    return s;
}

// Describes header, grids and totals. stockFormConfig makes the usual frame with one grid from the
// products' data; the second grid and its totals are added to that result.
documents::DocumentFormConfig TFrmInOutStocks::formConfig()
{
    FieldSpec otherNo = fieldRow(QStringLiteral("Edit2"), QStringLiteral("相关号码"), FieldKind::Text,
                                 QStringLiteral("InOutStocksOtherNo"), {}, QStringLiteral("Edit3"));
    otherNo.selectNextText = true;
    FieldSpec note = fieldRow(QStringLiteral("Edit3"), QStringLiteral("备注信息"), FieldKind::Text,
                              QStringLiteral("InOutStocksMasterNote"), {}, QStringLiteral("AGrid"));
    note.span = 4;
    StockFrame f;
    f.header = {
        fieldRow(QStringLiteral("DateTimePicker1"), QStringLiteral("拆组日期"), FieldKind::Date,
                 QStringLiteral("InOutStocksDate")),
        fieldRow(QStringLiteral("Edit1"), QStringLiteral("拆组单号"), FieldKind::FixedText,
                 QStringLiteral("InOutStocksNo")),
        fieldRow(QStringLiteral("DBEditEh1"), QStringLiteral("入库仓库"), FieldKind::Lookup,
                 QStringLiteral("InWarehouseName"), QStringLiteral("InWarehouseNo"), QStringLiteral("DBEditEh2")),
        fieldRow(QStringLiteral("DBEditEh2"), QStringLiteral("经办人"), FieldKind::Lookup, QStringLiteral("UserName"),
                 QStringLiteral("InOutStocksPerson"), QStringLiteral("DBEditEh4")),
        fieldRow(QStringLiteral("DBEditEh4"), QStringLiteral("部    门"), FieldKind::Lookup,
                 QStringLiteral("UserTypeName"), QStringLiteral("InOutStocksDept"), QStringLiteral("DBEditEh3")),
        fieldRow(QStringLiteral("DBEditEh3"), QStringLiteral("出库仓库"), FieldKind::Lookup,
                 QStringLiteral("OutWarehouseName"), QStringLiteral("OutWarehouseNo"), QStringLiteral("Edit2")),
        otherNo,
        fieldRow(QStringLiteral("edt_InOutStocksWorkPerson"), QStringLiteral("制单人"), FieldKind::FixedText,
                 QStringLiteral("InOutStocksWorkPersonName"), QStringLiteral("InOutStocksWorkPerson")),
        note,
    };
    f.quantityCaption = QStringLiteral("入库总量");
    f.quantityColumn = QStringLiteral("InTotalQuantity");
    f.amountCaption = QStringLiteral("入库总额");
    f.amountColumn = QStringLiteral("InTotalPrice");
    f.lineKind = describedKind(QStringLiteral("FrmInOutStocks")).pickerKind;
    // The products' settings go in through the frame, while the parts' are put into their own grid
    // description further down.
    f.lines = assemblyLinesConfig(false);
    // An audited line shows the amount it was booked at and the unit price
    // that amount gives, as the print does.
    f.lineColumns = QStringList{QStringLiteral("InOutStocksInQuantity"), QStringLiteral("BookedUnitPrice"),
                                QStringLiteral("BookedPrice"), QStringLiteral("InOutStocksInNote")};
    f.workPersonField = QStringLiteral("edt_InOutStocksWorkPerson");
    f.cancelFocus = QStringLiteral("Edit3");
    f.addText = QStringLiteral("单据新增");
    f.editText = QStringLiteral("单据修改");
    f.editRefusal = QStringLiteral("当前单据已被审核，您无法进行修改作业。");
    documents::DocumentFormConfig c = stockFormConfig(f);
    // 取消 of a change shows that document again, as stored.
    c.cancelShowsChanged = true;

    // The products' totals stand between the grids, the parts' under the second.
    documents::DocumentGridSpec &products = c.grids[0];
    // Copies the totals that stockFormConfig put at the bottom. This must come before c.bottom is
    // replaced with the parts' totals, or the products would lose theirs.
    products.below = c.bottom;
    products.detailView = QStringLiteral("InOutStocksInBookedView");
    products.rowCountSetting = QStringLiteral("DefaultInRowCount");
    // The warehouse differs by grid: goods received for the products here, DBEditEh3 for the
    // parts.
    products.warehouseField = QStringLiteral("DBEditEh1");
    documents::DocumentGridSpec parts;
    parts.name = QStringLiteral("AGrid2");
    parts.lineKind = entry::secondGridKind(describedKind(QStringLiteral("FrmInOutStocks")));
    parts.lines = assemblyLinesConfig(true);
    parts.detailView = QStringLiteral("InOutStocksOutBookedView");
    // The first ten of the common item columns, followed by the parts' own quantity, booked price,
    // booked amount and note.
    parts.columns = documents::itemLineColumns().mid(0, 10) +
                    QStringList{QStringLiteral("InOutStocksOutQuantity"), QStringLiteral("BookedUnitPrice"),
                                QStringLiteral("BookedPrice"), QStringLiteral("InOutStocksOutNote")};
    parts.warehouseField = QStringLiteral("DBEditEh3");
    // These two names must match the number rows placed in c.bottom below, which are the fields
    // that show the parts' totals.
    parts.quantityTotalField = QStringLiteral("DBNumberEditEh3");
    parts.amountTotalField = QStringLiteral("DBNumberEditEh4");
    parts.rowCountSetting = QStringLiteral("DefaultOutRowCount");
    c.grids << parts;
    c.bottom = {
        numberRow(QStringLiteral("DBNumberEditEh3"), QStringLiteral("出库总量"), FieldKind::ReadOnlyNumber,
                  QStringLiteral("OutTotalQuantity"), {}, NumberFormat::Quantity),
        numberRow(QStringLiteral("DBNumberEditEh4"), QStringLiteral("出库总额"), FieldKind::ReadOnlyNumber,
                  QStringLiteral("OutTotalPrice")),
    };
    // Appended, so fields the frame already listed for hiding stay listed.
    c.showInPriceHidden << QStringLiteral("DBNumberEditEh4");
    c.tipText = assemblyTipText();
    return c;
}

// The base builds the fields and grids from the two descriptions; the body can then look them up
// by name and index. The names used here must match those in formConfig().
TFrmInOutStocks::TFrmInOutStocks(QWidget *parent, db::Database *db)
    : TFrmStockDoc(screen(), formConfig(), parent, db)
{
    setCommands(assemblyService(), stockWords());
    DBEditEh3 = lookup(QStringLiteral("DBEditEh3"));
    edt_InOutStocksWorkPerson = edt_WorkPerson;
    DBNumberEditEh3 = lineEdit(QStringLiteral("DBNumberEditEh3"));
    DBNumberEditEh4 = lineEdit(QStringLiteral("DBNumberEditEh4"));
    PopupMenu1 = lines(0)->popupMenu();
    PopupMenu2 = lines(1)->popupMenu();
    // The test allows for a grid that has no such action.
    if (QAction *a = lines(1)->action(QStringLiteral("PriceHistoryAction")))
        a->setVisible(false);
    // Has to be a reference: the two callbacks set on a copy would never reach the grid.
    documents::DocumentLinesConfig &parts = lines(1)->config();
    // After an item is entered there is no quantity to compare yet, so none is passed; after a
    // quantity it is passed along. warnPartShortage applies a different test to each case.
    parts.afterItemEntry = [this](ui::LineGrid &, int row) { warnPartShortage(row, std::nullopt); };
    parts.afterQuantityEntry = [this](ui::LineGrid &, int row, double q) { warnPartShortage(row, q); };
    // 修改 puts the cursor into 入库仓库 (after the frame's handler).
    connect(EditButton, &QAction::triggered, this, [this] {
        // Qt calls slots in the order they were connected, so the frame has already decided on the
        // change when this runs. AddMode 0 within entry is a change; a new document has AddMode 1
        // and is left alone.
        if (inEntry() && AddMode == 0)
            DBEditEh1->setFocus();
    });
    setUpLookups();
}

void TFrmInOutStocks::LoadDocument()
{
    // The base loads the document first, because the totals are then taken from the lines it put
    // into the grids.
    TFrmStockDoc::LoadDocument();
    // The totals of an audited document: what its lines were booked at.
    if (currentStatus() == QStringLiteral("已审核"))
        refreshTotals();
}

// ---------------------------------------------------------------- header

void TFrmInOutStocks::setUpLookups()
{
    chainBox(DBEditEh1, BoxKind::Warehouse, DBEditEh2);
    chainBox(DBEditEh2, BoxKind::Person, Edit2);
    chainBox(DBEditEh4, BoxKind::Dept, DBEditEh3);
    chainBox(DBEditEh3, BoxKind::Warehouse, Edit2);
}

// Collects the header for saving. For the lookup boxes the number is taken from Hint, not from the
// name shown as text.
AssemblyHeader TFrmInOutStocks::assemblyHeader() const
{
    AssemblyHeader h;
    // A new document is passed without a number, whatever Edit1 shows at that moment; a changed
    // one carries the number it was loaded with.
    h.number = AddMode == 1 ? QString() : Edit1->text().trimmed();
    h.date = DateTimePicker1->date();
    h.inWarehouseNo = DBEditEh1->Hint().trimmed();
    h.outWarehouseNo = DBEditEh3->Hint().trimmed();
    h.person = DBEditEh2->Hint().trimmed();
    h.dept = DBEditEh4->Hint().trimmed();
    h.otherNo = Edit2->text();
    h.note = Edit3->text();
    return h;
}

// ---------------------------------------------------------------- stock warnings

void TFrmInOutStocks::warnPartShortage(int row, std::optional<double> quantity)
{
    // A user without settings has AutoStock on (the table's default).
    if (settings().hasRow() && !settings().flag(QStringLiteral("AutoStock")))
        return;
    const QString item = AGrid2->text(row, assemblyColumn(1, LineRole::Item)).trimmed();
    const QString unit = AGrid2->text(row, assemblyColumn(1, LineRole::Unit)).trimmed();
    db::Database &d = database();
    try {
        // Service items are left out before the stock is read, since they would otherwise count as
        // short.
        if (lookups::isServiceItem(d, item))
            return;
        // The stock is read for the parts' warehouse and the unit of this row, so an empty or
        // mistaken unit or warehouse can bring the warning too, as its text says.
        const double stock = lookups::stockIn(d, item, DBEditEh3->Hint().trimmed(), unit);
        if (quantity ? *quantity > stock : stock < 1)
            ui::msgWarning(QStringLiteral("当前商品库存不足，请查阅仓库、商品及单位资料录入是否有误!"), this);
    } catch (const db::DbError &e) {
        // A failed read is shown and the entry goes on.
        ui::msgFailure(e, this);
    }
}

// ---------------------------------------------------------------- saving

bool TFrmInOutStocks::checkAssemblyHeader()
{
    db::Database &d = database();
    if (!documents::isWarehouse(d, DBEditEh1->Hint().trimmed()))
        return refuse(QStringLiteral("入库仓库资料录入有误，请您重新录入。"), DBEditEh1);
    // Product and part warehouse may be the same.
    if (!documents::isWarehouse(d, DBEditEh3->Hint().trimmed()))
        return refuse(QStringLiteral("出库仓库资料录入有误，请您重新录入。"), DBEditEh3);
    if (!documents::isPersonAtWork(d, DBEditEh2->Hint().trimmed()))
        return refuse(QStringLiteral("经办人资料录入有误或当前经办人已离职。"), DBEditEh2);
    if (!lookups::isDepartment(d, DBEditEh4->Hint().trimmed()))
        return refuse(QStringLiteral("部门资料录入有误。"), DBEditEh4);
    return true;
}

// The message comes first and the focus moves after it is closed, so the cursor ends up in the
// cell. A row outside the grid, such as -1, gives the message alone.
void TFrmInOutStocks::refuseOn(int index, const QString &message, int row, int col)
{
    ui::msgWarning(message, this);
    ui::LineGrid *g = lines(index)->grid();
    if (row >= 0 && row < g->rowCount()) {
        g->setFocus();
        g->moveToCell(row, col);
    }
}

// Reads a grid into lines, or shows a message on the first row that fails and returns nothing.
// Rows are checked from the top, and within a row the item comes before quantity and unit price.
// An empty row between filled ones is refused like an unknown item.
std::optional<QList<StockDocLine>> TFrmInOutStocks::readGrid(int index, const QString &itemRefusal)
{
    ui::LineGrid *g = lines(index)->grid();
    const auto col = [index](LineRole role) { return assemblyColumn(index, role); };
    const int itemColumn = col(LineRole::Item);
    g->removeTrailingRows(itemColumn);
    // At least one row is read. In a grid without items the first row then fails the item test, so
    // a document with an empty grid cannot be saved.
    const int n = qMax(1, g->usedRows(itemColumn));

    // The distinct item numbers are gathered first, so activeGoods is called once for the whole
    // grid and not for each row.
    QStringList items;
    for (int r = 0; r < n; ++r)
        if (const QString it = g->text(r, itemColumn).trimmed(); !it.isEmpty() && !items.contains(it))
            items << it;
    const QSet<QString> goods = activeGoods(database(), items);

    QList<StockDocLine> result;
    result.reserve(n);
    for (int r = 0; r < n; ++r) {
        const QString item = g->text(r, itemColumn).trimmed();
        if (item.isEmpty() || !goods.contains(item)) {
            // The products' message has a place for the item number and the parts' message has
            // none, hence the test before arg is applied.
            refuseOn(index, itemRefusal.contains(QLatin1String("%1")) ? itemRefusal.arg(item) : itemRefusal, r,
                     itemColumn);
            return std::nullopt;
        }
        StockDocLine l;
        l.itm = r + 1;
        l.itemNo = item;
        l.unit = g->text(r, col(LineRole::Unit)).trimmed();
        // A cell that is no number (an imported one) refuses the save; an empty one is 0.
        for (const auto &[c, target] :
             {std::pair{col(LineRole::Quantity), &l.quantity}, std::pair{col(LineRole::UnitPrice), &l.unitPrice}}) {
            if (g->text(r, c).trimmed().isEmpty())
                continue;
            // An empty result means the text cannot be read as a number. The message names line
            // and column title, and the cursor goes to that cell.
            const std::optional<double> v = g->number(r, c);
            if (!v) {
                refuseOn(index,
                         QStringLiteral("第【%1】项商品的%2录入有误，请您重新录入。").arg(r + 1).arg(g->column(c).title),
                         r, c);
                return std::nullopt;
            }
            *target = *v;
        }
        l.note = g->text(r, col(LineRole::Note));
        result << l;
    }
    return result;
}

void TFrmInOutStocks::endEditing()
{
    // A pending cell edit is taken, the row left is recalculated and a
    // pending lookup box resolved.
    AGrid2->finishEditing();
    DocumentForm::endEditing();
    Edit3->setFocus();
}

// Runs the checks that need the window and returns the write to be done later. An empty result
// means the save was refused and the user has been told why. The header is checked before the
// grids, and products before parts, so messages follow the layout of the form.
documents::DocumentForm::SaveWrite TFrmInOutStocks::prepareSave(bool)
{
    if (!checkAssemblyHeader())
        return {};
    const std::optional<QList<StockDocLine>> products =
        readGrid(0, QStringLiteral("编号为【%1】的商品资料录入有误或当前商品为服务项目或此商品已被停用。"));
    if (!products)
        return {};
    const std::optional<QList<StockDocLine>> parts =
        readGrid(1, QStringLiteral("商品资料录入有误或当前商品为服务项目或此商品已被停用。"));
    if (!parts)
        return {};
    // The edit flag as it was when the document was loaded. It goes along to saveAssembly, so it
    // must be the loaded value and not one read afresh.
    const QString seen = LoadedEditFlag;
    // Everything taken from the window is captured by value, so the write does not depend on
    // widgets that may change meanwhile. The login's options are the exception: they are read when
    // the function runs.
    return [h = assemblyHeader(), products = *products, parts = *parts, seen](db::Database &db) {
        return saveAssembly(db, h, products, parts, seen, StockDocOptions::fromLogin(login()));
    };
}

// ---------------------------------------------------------------- audit

bool TFrmInOutStocks::refuseShortage(const std::exception &e, const QString &message)
{
    // Other errors are not handled here; false leaves them to the caller.
    const auto *shortage = dynamic_cast<const posting::StockShortage *>(&e);
    if (!shortage)
        return false;
    // A shortage of kind AssemblyOut concerns the parts; any other kind is shown on the products'
    // grid.
    const int index = shortage->kind() == posting::MoveKind::AssemblyOut ? 1 : 0;
    refuseOn(index, message.arg(shortage->itemNo()), shortage->itm() - 1, assemblyColumn(index, LineRole::Item));
    return true;
}

// Returns the reason why an audit cannot be cancelled, or an empty text when there is none. It
// looks at the loaded record and not at Edit2, so text typed into the field has no influence.
QString TFrmInOutStocks::cancelAuditRefusal() const
{
    if (isGeneratedAssembly(value(currentRecord(), QStringLiteral("InOutStocksOtherNo")).toString().trimmed()))
        return QStringLiteral("当前单据是由销售出库单自动产生，无法进行反审核!");
    return {};
}

void registerFrmInOutStocks(ui::ScreenRegistry &screens)
{
    // The screen is created without a database argument, so the constructor's default applies.
    screens.add({QStringLiteral("FrmInOutStocks"), QStringLiteral("TFrmInOutStocks"),
                 ui::ScreenKind::MdiChild,
                 [](QWidget *parent) -> QWidget * { return new TFrmInOutStocks(parent); }});
}

}  // namespace kelvo::stock

#include "moc_frminoutstocks.cpp"
