/*
 * Builds the configuration values, SettingsDialogKind and SearchDialogKind, that the dialog
 * classes of the header pass to their base constructors; apart from one key handler, no dialog
 * behaviour is written here. Small helpers make one editor or one condition each, and the kind
 * functions gather them into lists. The other stock-in and stock-out share two builders that read
 * form name and direction, and for the search the columns, from the document's description, while
 * the transfer and the stock count spell theirs out. moveNameListSql serves settings and search
 * alike, so both offer the same reasons.
 */
#include "stock/stockdialogs.h"

#include "core/documentdesc.h"
#include "core/documentkinds.h"
#include "platform/session.h"
#include "documents/dialogmembers.h"
#include "documents/documentform.h"

#include <QKeyEvent>

namespace kelvo::stock {

using documents::SearchCondition;
using T = SearchCondition::Type;

QString moveNameListSql(bool stockIn)
{
    // Each direction has its whole statement as a literal, so there is nothing to bind. The quoted
    // word must equal the text stored in MoveType, or the list of reasons comes back empty.
    return stockIn ? QStringLiteral("Select MoveName From MoveTypeTable Where (MoveType = '入库') Order by MoveName")
                   : QStringLiteral("Select MoveName From MoveTypeTable Where (MoveType = '出库') Order by MoveName");
}

// ---------------------------------------------------------------- settings

namespace {
// Two captions for one setting: autoCheck uses the same check box and the same AutoCheck column
// with either. The long one adds that a document short of stock is still saved, only not approved.
const QString kCheckShort = QStringLiteral("存盘后自动审核");
const QString kCheckLong = QStringLiteral("存盘后自动审核(如果库存不足单据仍然可保存，但未被审核)");

documents::SettingsEditor autoCheck(const QString &caption)
{
    return documents::settingsCheck(QStringLiteral("chk_AutoCheck"), caption, QStringLiteral("AutoCheck"));
}
// Short stock is reminded of unless the user turned it off.
documents::SettingsEditor autoStock()
{
    return documents::settingsCheck(QStringLiteral("chk_AutoStock"), QStringLiteral("库存不足提醒"),
                                    QStringLiteral("AutoStock"), true);
}
documents::SettingsEditor autoPrint()
{
    return documents::settingsCheck(QStringLiteral("chk_AutoPrint"), QStringLiteral("新增完后自动列印"),
                                    QStringLiteral("AutoPrint"));
}
documents::SettingsEditor person()
{
    return documents::settingsPerson(QStringLiteral("edt_AutoPerson"), QStringLiteral("默认经办人员"));
}
documents::SettingsEditor warehouse(const QString &caption)
{
    // Only the control's name and the caption are given, so the column is the default of
    // settingsWarehouse. A dialog with a second warehouse must name another column for it, as
    // setMoveKind does.
    return documents::settingsWarehouse(QStringLiteral("edt_DefaultWarehouseNo"), caption);
}
// The default reason: a movement type of the document's direction or none.
documents::SettingsEditor moveType(bool stockIn)
{
    return documents::settingsList(QStringLiteral("cob_MoveType"), QStringLiteral("默认的异动原因"),
                                   QStringLiteral("DefaultMoveType"), moveNameListSql(stockIn));
}
documents::SettingsEditor rowCount(const QString &caption = QStringLiteral("表格行数"))
{
    return documents::settingsRowCount(QStringLiteral("cob_DefaultRowCount"), caption);
}

documents::SettingsDialogKind stockSettingsKind(const char *formName, const char *dialogName, const QString &caption)
{
    // The error text is the caption with a fixed ending: 库存调拨单参数设置 becomes 库存调拨单参数设置错误，请您稍候再试！
    return documents::settingsKind(QString::fromUtf8(formName), QString::fromUtf8(dialogName), caption,
                                   caption + QStringLiteral("错误，请您稍候再试！"));
}
}  // namespace

documents::SettingsDialogKind reasonSettingsKind(const DocumentDescription &kind, const QString &dialogName,
                                                 const QString &caption, bool warnsShortage)
{
    auto k = documents::settingsKind(kind.formName, dialogName, caption, caption + QStringLiteral("错误，请您稍候再试！"));
    // The description holds its direction as text, so it is compared with the name of In. Whatever
    // differs from that name gets the stock-out reasons.
    const bool stockIn = kind.moveDirection == moveTypeName(StockDirection::In);
    // With the flag there are seven editors, without it six: the shortage reminder drops out and
    // the short caption is used. The order of the list is otherwise the same.
    if (warnsShortage)
        k.editors = {autoCheck(kCheckLong), autoStock(), autoPrint(), person(), warehouse(QStringLiteral("默认仓库")),
                     moveType(stockIn), rowCount()};
    else
        k.editors = {autoCheck(kCheckShort), autoPrint(), person(), warehouse(QStringLiteral("默认仓库")),
                     moveType(stockIn), rowCount()};
    return k;
}

documents::SettingsDialogKind setInStocksKind()
{
    return reasonSettingsKind(describedKind(QStringLiteral("FrmInStocks")), QStringLiteral("frmSetInStocks"),
                              QStringLiteral("其它入库单参数设置"), false);
}

documents::SettingsDialogKind setOutStocksKind()
{
    return reasonSettingsKind(describedKind(QStringLiteral("FrmOutStocks")), QStringLiteral("frmSetOutStocks"),
                              QStringLiteral("其它出库单参数设置"), true);
}

documents::SettingsDialogKind setMoveKind()
{
    auto k = stockSettingsKind("FrmMoveStocks", "frmSetMove", QStringLiteral("库存调拨单参数设置"));
    // Both warehouses are edited in one dialog, so the second has its own control name, column and
    // name field; with the defaults for both, they would share one setting. A transfer has no
    // default reason, so moveType is left out.
    k.editors = {autoCheck(kCheckLong),
                 autoStock(),
                 autoPrint(),
                 person(),
                 warehouse(QStringLiteral("默认调出仓库")),
                 documents::settingsWarehouse(QStringLiteral("edt_DefaultWarehouseNo1"), QStringLiteral("默认调入仓库"),
                                              QStringLiteral("DefaultWarehouse1"), QStringLiteral("WarehouseName1")),
                 rowCount()};
    return k;
}

documents::SettingsDialogKind setCheckKind()
{
    auto k = stockSettingsKind("FrmCheckStocks", "frmSetCheck", QStringLiteral("库存盘点单参数设置"));
    // The count takes the long approval caption but no shortage reminder, and like the transfer it
    // has no default reason.
    k.editors = {autoCheck(kCheckLong), autoPrint(), person(), warehouse(QStringLiteral("默认仓库")),
                 rowCount(QStringLiteral("表格设置"))};
    return k;
}

void StockSettingsNoEscape::keyPressEvent(QKeyEvent *e)
{
    // A QDialog rejects itself on a plain Esc, so the key must not reach the base class. Accepting
    // the event also keeps it from going on to the parent widget. Esc with a modifier, like every
    // other key, takes the normal path below.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        e->accept();
        return;
    }
    TFrmSettingsDialog::keyPressEvent(e);
}

// ---------------------------------------------------------------- search

namespace {
// Filled during static initialisation, so no kind with a status condition may be built from a
// static initialiser of another file, which could run first and find the list empty.
const QStringList kStatuses{QStringLiteral("已审核"), QStringLiteral("未审核")};

// No typed text is trimmed in these dialogs.
SearchCondition cond(T type, const QString &check, const QString &caption, const QString &edit, const QString &column,
                     const QString &edit2 = {})
{
    SearchCondition c;
    c.type = type;
    c.checkName = check;
    c.caption = caption;
    c.editName = edit;
    c.editName2 = edit2;
    c.column = column;
    // Only a status condition carries fixed items; the reasons come from listSql, which typeCond
    // sets afterwards.
    if (type == T::Status)
        c.items = kStatuses;
    return c;
}

// The reasons of one direction, the first chosen at opening, no empty entry.
SearchCondition typeCond(bool stockIn, const QString &check, const QString &caption, const QString &column)
{
    // ComboBox2, because the status condition of the same dialog already uses ComboBox1.
    SearchCondition c = cond(T::TableList, check, caption, "ComboBox2", column);
    c.listSql = moveNameListSql(stockIn);
    return c;
}

documents::SearchDialogKind stockSearchKind(const QString &formName, const QString &dialogName,
                                            const QString &caption)
{
    documents::SearchDialogKind k = documents::searchKind(formName, dialogName, caption);
    k.resultName = QStringLiteral("ResultSQL");
    return k;
}

QStringList names(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *n : list)
        out << QString::fromUtf8(n);
    return out;
}
}  // namespace

documents::SearchDialogKind reasonSearchKind(const DocumentDescription &kind, const QString &caption,
                                             const QString &word, bool statusFirst)
{
    // The check boxes are named after the columns.
    auto check = [](const QString &column) { return QStringLiteral("chk_") + column; };
    // Reason and other number are looked up by role, since the two documents keep them under
    // different column names; key, status, date, warehouse and person are direct fields of the
    // description.
    const QString reason = kind.columns.column(ColumnRole::Reason);
    const QString otherNo = kind.columns.column(ColumnRole::OtherNo);
    auto k = stockSearchKind(kind.formName, kind.formName + QStringLiteral("SearchCondition"), caption);
    // Number and status are built ahead of the list because their places depend on statusFirst and
    // their check names are needed again for termOrder.
    const SearchCondition number = cond(T::Like, check(kind.keyColumn), word + "单号", "Edit1", kind.keyColumn);
    const SearchCondition status = cond(T::Status, check(kind.statusColumn), "审核状态", "ComboBox1", kind.statusColumn);
    // With statusFirst the list runs date, status, number, otherwise date, number, status; the
    // four conditions after them keep their places. The date's check box has the fixed name chk_DD
    // instead of one made from its column.
    k.conditions = {
        cond(T::DateRange, "chk_DD", "单据日期", "DateTimePicker1", kind.dateColumn, "DateTimePicker2"),
        statusFirst ? status : number,
        statusFirst ? number : status,
        cond(T::Warehouse, check(kind.warehouseColumn), "仓    库", "DBEditEh3", kind.warehouseColumn),
        cond(T::Person, check(kind.personColumn), "经办人", "DBEditEh2", kind.personColumn),
        typeCond(kind.moveDirection == moveTypeName(StockDirection::In), check(reason), word + "类型", reason),
        cond(T::Like, check(otherNo), "相关号码", "Edit6", otherNo),
    };
    // Here the dialog shows status before number, so the order of the terms is given apart from
    // the order shown. Without statusFirst the list already has the number ahead of the status and
    // termOrder is left alone.
    if (statusFirst)
        k.termOrder = QStringList{"chk_DD", number.checkName, status.checkName};
    return k;
}

// The stock-in shows 审核状态 before the number; both statements test the
// number first.
documents::SearchDialogKind inStocksSearchKind()
{
    return reasonSearchKind(describedKind(QStringLiteral("FrmInStocks")), QStringLiteral("其它入库单查询"),
                            QStringLiteral("入库"), true);
}

documents::SearchDialogKind outStocksSearchKind()
{
    return reasonSearchKind(describedKind(QStringLiteral("FrmOutStocks")), QStringLiteral("其它出库单查询"),
                            QStringLiteral("出库"), false);
}

documents::SearchDialogKind moveStocksSearchKind()
{
    auto k = stockSearchKind("FrmMoveStocks", "FrmMoveStocksSearchCondition", "库存调拨单查询");
    // The check names are written by hand and do not all follow the columns: chk_MoveOut belongs
    // to MoveFromWarehouseNo and chk_MoveIn to MoveToWarehouseNo.
    k.conditions = {
        cond(T::DateRange, "chk_DD", "单据日期", "DateTimePicker1", "MoveDate", "DateTimePicker2"),
        cond(T::Status, "chk_MoveStatus", "审核状态", "ComboBox1", "MoveStatus"),
        cond(T::Like, "chk_MoveNo", "调拨单号", "Edit1", "MoveNo"),
        cond(T::Person, "chk_MovePerson", "经办人", "DBEditEh2", "MovePerson"),
        cond(T::Warehouse, "chk_MoveOut", "调出仓库", "DBEditEh3", "MoveFromWarehouseNo"),
        cond(T::Warehouse, "chk_MoveIn", "调入仓库", "DBEditEh1", "MoveToWarehouseNo"),
        cond(T::Like, "chk_MoveOtherNo", "相关号码", "Edit6", "MoveOtherNo"),
    };
    // Names all seven conditions by their check names, so a check box renamed above must be
    // renamed here too. Compared with the order shown, number and status change places and the
    // person moves from fourth to last.
    k.termOrder = names({"chk_DD", "chk_MoveNo", "chk_MoveStatus", "chk_MoveOut", "chk_MoveIn", "chk_MoveOtherNo",
                         "chk_MovePerson"});
    return k;
}

documents::SearchDialogKind checkStocksSearchKind()
{
    auto k = stockSearchKind("FrmCheckStocks", "FrmCheckStocksSearchCondition", "盘点单资料查询");
    // Check names and columns differ here as well: chk_CheckStatusNo goes with CheckStocksNo, so
    // neither can be derived from the other.
    k.conditions = {
        cond(T::DateRange, "chk_DD", "单据日期", "DateTimePicker1", "CheckStocksDate", "DateTimePicker2"),
        cond(T::Status, "chk_CheckStocksStatus", "单据状态", "ComboBox1", "CheckStocksStatus"),
        cond(T::Like, "chk_CheckStatusNo", "盘点单号", "Edit1", "CheckStocksNo"),
        cond(T::Warehouse, "chk_CheckStatusWarehouseNo", "仓    库", "DBEditEh3", "CheckStocksWarehouseNo"),
        cond(T::Person, "chk_CheckStatusPerson", "经办人", "DBEditEh2", "CheckStocksPerson"),
    };
    // Lists just the first three conditions, with the number moved ahead of the status; warehouse
    // and person are not named.
    k.termOrder = names({"chk_DD", "chk_CheckStatusNo", "chk_CheckStocksStatus"});
    return k;
}

}  // namespace kelvo::stock

#include "moc_stockdialogs.cpp"
