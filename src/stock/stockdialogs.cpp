#include "stock/stockdialogs.h"

#include "core/loginstate.h"
#include "documents/documentform.h"

#include <QKeyEvent>

namespace kelvo::stock {

using documents::SearchCondition;
using T = SearchCondition::Type;

QString moveNameListSql(bool stockIn)
{
    return stockIn ? QStringLiteral("Select MoveName From MoveTypeTable Where (MoveType = '入库') Order by MoveName")
                   : QStringLiteral("Select MoveName From MoveTypeTable Where (MoveType = '出库') Order by MoveName");
}

// ---------------------------------------------------------------- settings

namespace {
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

documents::SettingsDialogKind settingsKind(const char *formName, const char *dialogName, const char *view,
                                           const char *table, const QString &caption)
{
    documents::SettingsDialogKind k;
    k.formName = QString::fromUtf8(formName);
    k.dialogName = QString::fromUtf8(dialogName);
    k.caption = caption;
    k.view = QString::fromUtf8(view);
    k.table = QString::fromUtf8(table);
    k.failureText = caption + QStringLiteral("错误，请您稍候再试！");
    return k;
}

bool isEscape(QKeyEvent *e) { return e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier; }
}  // namespace

documents::SettingsDialogKind setInStocksKind()
{
    auto k = settingsKind("FrmInStocks", "frmSetInStocks", "InStocksSetView", "InStocksSetTable",
                          QStringLiteral("其它入库单参数设置"));
    k.editors = {autoCheck(kCheckShort), autoPrint(),          person(),
                 warehouse(QStringLiteral("默认仓库")), moveType(true), rowCount()};
    return k;
}

documents::SettingsDialogKind setOutStocksKind()
{
    auto k = settingsKind("FrmOutStocks", "frmSetOutStocks", "OutStocksSetView", "OutStocksSetTable",
                          QStringLiteral("其它出库单参数设置"));
    k.editors = {autoCheck(kCheckLong), autoStock(),     autoPrint(), person(), warehouse(QStringLiteral("默认仓库")),
                 moveType(false),       rowCount()};
    return k;
}

documents::SettingsDialogKind setMoveKind()
{
    auto k = settingsKind("FrmMoveStocks", "frmSetMove", "MoveSetView", "MoveSetTable",
                          QStringLiteral("库存调拨单参数设置"));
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
    auto k = settingsKind("FrmCheckStocks", "frmSetCheck", "CheckSetView", "CheckSetTable",
                          QStringLiteral("库存盘点单参数设置"));
    k.editors = {autoCheck(kCheckLong), autoPrint(), person(), warehouse(QStringLiteral("默认仓库")),
                 rowCount(QStringLiteral("表格设置"))};
    return k;
}

void TfrmSetOutStocks::keyPressEvent(QKeyEvent *e)
{
    if (isEscape(e)) {
        e->accept();
        return;
    }
    TFrmSettingsDialog::keyPressEvent(e);
}

void TfrmSetMove::keyPressEvent(QKeyEvent *e)
{
    if (isEscape(e)) {
        e->accept();
        return;
    }
    TFrmSettingsDialog::keyPressEvent(e);
}

// ---------------------------------------------------------------- search

namespace {
const QStringList kStatuses{QStringLiteral("已审核"), QStringLiteral("未审核")};

// No typed text is trimmed in these dialogs.
SearchCondition cond(T type, const char *check, const char *caption, const char *edit, const char *column,
                     const char *edit2 = "")
{
    SearchCondition c;
    c.type = type;
    c.checkName = QString::fromUtf8(check);
    c.caption = QString::fromUtf8(caption);
    c.editName = QString::fromUtf8(edit);
    c.editName2 = QString::fromUtf8(edit2);
    c.column = QString::fromUtf8(column);
    if (type == T::Status)
        c.items = kStatuses;
    return c;
}

// The reasons of one direction, the first chosen at opening, no empty entry.
SearchCondition typeCond(bool stockIn, const char *check, const char *caption, const char *column)
{
    SearchCondition c = cond(T::TableList, check, caption, "ComboBox2", column);
    c.listSql = moveNameListSql(stockIn);
    return c;
}

documents::SearchDialogKind searchKind(const char *formName, const char *dialogName, const char *caption,
                                       const char *view)
{
    documents::SearchDialogKind k;
    k.formName = QString::fromUtf8(formName);
    k.dialogName = QString::fromUtf8(dialogName);
    k.caption = QString::fromUtf8(caption);
    k.masterView = QString::fromUtf8(view);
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

documents::SearchDialogKind inStocksSearchKind()
{
    auto k = searchKind("FrmInStocks", "FrmInStocksSearchCondition", "其它入库单查询", "InStocksMasterView");
    k.conditions = {
        cond(T::DateRange, "chk_DD", "单据日期", "DateTimePicker1", "InStocksDate", "DateTimePicker2"),
        cond(T::Status, "chk_InStocksStatus", "审核状态", "ComboBox1", "InStocksStatus"),
        cond(T::Like, "chk_InStocksNo", "入库单号", "Edit1", "InStocksNo"),
        cond(T::Warehouse, "chk_InStocksWarehouseNo", "仓    库", "DBEditEh3", "InStocksWarehouseNo"),
        cond(T::Person, "chk_InStocksPerson", "经办人", "DBEditEh2", "InStocksPerson"),
        typeCond(true, "chk_InStocksType", "入库类型", "InStocksType"),
        cond(T::Like, "chk_InStocksOtherNo", "相关号码", "Edit6", "InStocksOtherNo"),
    };
    // The number before the status in the statement.
    k.termOrder = names({"chk_DD", "chk_InStocksNo", "chk_InStocksStatus"});
    return k;
}

documents::SearchDialogKind outStocksSearchKind()
{
    auto k = searchKind("FrmOutStocks", "FrmOutStocksSearchCondition", "其它出库单查询", "OutStocksMasterView");
    k.conditions = {
        cond(T::DateRange, "chk_DD", "单据日期", "DateTimePicker1", "OutStocksDate", "DateTimePicker2"),
        cond(T::Like, "chk_OutStocksNo", "出库单号", "Edit1", "OutStocksNo"),
        cond(T::Status, "chk_OutStocksStatus", "审核状态", "ComboBox1", "OutStocksStatus"),
        cond(T::Warehouse, "chk_OutStocksWarehouseNo", "仓    库", "DBEditEh3", "OutStocksWarehouseNo"),
        cond(T::Person, "chk_OutStocksPerson", "经办人", "DBEditEh2", "OutStocksPerson"),
        typeCond(false, "chk_OutStocksType", "出库类型", "OutStocksType"),
        cond(T::Like, "chk_OutStocksOtherNo", "相关号码", "Edit6", "OutStocksOtherNo"),
    };
    return k;
}

documents::SearchDialogKind moveStocksSearchKind()
{
    auto k = searchKind("FrmMoveStocks", "FrmMoveStocksSearchCondition", "库存调拨单查询", "MoveMasterView");
    k.conditions = {
        cond(T::DateRange, "chk_DD", "单据日期", "DateTimePicker1", "MoveDate", "DateTimePicker2"),
        cond(T::Status, "chk_MoveStatus", "审核状态", "ComboBox1", "MoveStatus"),
        cond(T::Like, "chk_MoveNo", "调拨单号", "Edit1", "MoveNo"),
        cond(T::Person, "chk_MovePerson", "经办人", "DBEditEh2", "MovePerson"),
        cond(T::Warehouse, "chk_MoveOut", "调出仓库", "DBEditEh3", "MoveFromWarehouseNo"),
        cond(T::Warehouse, "chk_MoveIn", "调入仓库", "DBEditEh1", "MoveToWarehouseNo"),
        cond(T::Like, "chk_MoveOtherNo", "相关号码", "Edit6", "MoveOtherNo"),
    };
    k.termOrder = names({"chk_DD", "chk_MoveNo", "chk_MoveStatus", "chk_MoveOut", "chk_MoveIn", "chk_MoveOtherNo",
                         "chk_MovePerson"});
    return k;
}

documents::SearchDialogKind checkStocksSearchKind()
{
    auto k = searchKind("FrmCheckStocks", "FrmCheckStocksSearchCondition", "盘点单资料查询", "CheckStocksMasterView");
    k.conditions = {
        cond(T::DateRange, "chk_DD", "单据日期", "DateTimePicker1", "CheckStocksDate", "DateTimePicker2"),
        cond(T::Status, "chk_CheckStocksStatus", "单据状态", "ComboBox1", "CheckStocksStatus"),
        cond(T::Like, "chk_CheckStatusNo", "盘点单号", "Edit1", "CheckStocksNo"),
        cond(T::Warehouse, "chk_CheckStatusWarehouseNo", "仓    库", "DBEditEh3", "CheckStocksWarehouseNo"),
        cond(T::Person, "chk_CheckStatusPerson", "经办人", "DBEditEh2", "CheckStocksPerson"),
    };
    k.termOrder = names({"chk_DD", "chk_CheckStatusNo", "chk_CheckStocksStatus"});
    return k;
}

// ---------------------------------------------------------------- installation

namespace {
template <class Dialog>
void installSettings(const QString &formName)
{
    documents::DocumentForm::installSettingsDialog(formName, [](documents::DocumentForm &form) {
        Dialog dlg(login().CurrentUserNo, &form, &form.database());
        dlg.exec();
    });
}
}  // namespace

void installStockDialogs()
{
    using documents::DocumentForm;
    installSettings<TfrmSetInStocks>(QStringLiteral("FrmInStocks"));
    installSettings<TfrmSetOutStocks>(QStringLiteral("FrmOutStocks"));
    installSettings<TfrmSetMove>(QStringLiteral("FrmMoveStocks"));
    installSettings<TfrmSetCheck>(QStringLiteral("FrmCheckStocks"));
    for (const documents::SearchDialogKind &search :
         {inStocksSearchKind(), outStocksSearchKind(), moveStocksSearchKind(), checkStocksSearchKind()}) {
        DocumentForm::installSearchDialog(search.formName,
                                          [search](DocumentForm &form, QString &sql, db::Params &params) {
                                              return documents::TFrmSearchDialog::run(search, form, sql, params);
                                          });
    }
}

namespace {
const bool installed = [] {
    installStockDialogs();
    return true;
}();
}  // namespace

}  // namespace kelvo::stock
