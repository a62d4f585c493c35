/*
 * Configures the shared master list for items and adds what items need beyond it: price policy
 * commands on the detail grid, category commands on the tree and the jump to the bill of materials
 * window. itemListConfig supplies the queries, search fields, tree and detail statement; the
 * constructor then replaces the tree commands and hangs a menu on the detail grid. The first show
 * reads the saved stop flag and search field, and closing writes them back. The category and price
 * commands reload the tree or the detail grid after their work.
 */
#include "masterdata/frmitem.h"

#include "core/rightcheck.h"
#include "core/masterwrites.h"
#include "masterdata/registermasterdata.h"

#include "core/appcontext.h"
#include "core/helpers.h"
#include "core/inifile.h"
#include "platform/session.h"
#include "db/dialect.h"
#include "masterdata/frmedititem.h"
#include "masterdata/frmeditprice.h"
#include "masterdata/frmitemtype.h"
#include "platform/categorytree.h"
#include "platform/datagrid.h"
#include "platform/formopener.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QTableView>
#include <QToolBar>

namespace kelvo::masterdata {

using kelvo::ui::msgQuestion;
using kelvo::ui::msgWarning;

namespace {

const QString kSection = QStringLiteral("FrmItem");

// Each call opens the settings anew from login().ExePath, so reading on show and writing on close
// do not share an object.
kelvo::IniFile settingsFile() { return kelvo::IniFile(login().ExePath); }

}  // namespace

// The order here is the column order of the Select in itemListConfig and of its column list.
// Handlers read values by these names, such as EnabledFlag in dxBarButton4Click, so a name taken
// out also takes the value away there.
QStringList itemListColumns()
{
    return {QStringLiteral("ItemTypeNo"),    QStringLiteral("ItemNo"),        QStringLiteral("ItemName"),
            QStringLiteral("ItemQuick"),     QStringLiteral("ItemSpec"),      QStringLiteral("ItemColor"),
            QStringLiteral("ItemLogo"),      QStringLiteral("ItemMaterial"),  QStringLiteral("ItemUnit"),
            QStringLiteral("ItemUnit1"),     QStringLiteral("ItemUnitRelation"), QStringLiteral("ItemStockinUnit"),
            QStringLiteral("ItemSalesUnit"), QStringLiteral("ItemFrom"),      QStringLiteral("ItemPack"),
            QStringLiteral("ItemArea"),      QStringLiteral("ItemState"),     QStringLiteral("ItemPrimaryCustomer"),
            QStringLiteral("ItemInPrice"),   QStringLiteral("ItemUnitPrice"), QStringLiteral("ItemOutPrice"),
            QStringLiteral("ItemOutPrice2"), QStringLiteral("ItemOutPrice3"), QStringLiteral("ItemOutPrice4"),
            QStringLiteral("ItemOutPrice5"), QStringLiteral("ItemOutPrice6"), QStringLiteral("ItemMinStock"),
            QStringLiteral("ItemMaxStock"),  QStringLiteral("ItemBarCode"),   QStringLiteral("ItemBarCode1"),
            QStringLiteral("ItemNote"),      QStringLiteral("ItemDefine1"),   QStringLiteral("ItemDefine2"),
            QStringLiteral("ItemDefine3"),   QStringLiteral("ItemDefine4"),   QStringLiteral("ItemDefine5"),
            QStringLiteral("ItemDefine6"),   QStringLiteral("ItemWorkUser"),  QStringLiteral("ItemWorkDate"),
            QStringLiteral("EnabledFlag"),   QStringLiteral("ItemService"),   QStringLiteral("ItemInOut"),
            QStringLiteral("UserEditFlag")};
}

// Builds the configuration afresh on each call. The tree rights are copied from login() at that
// moment, so a list already built keeps the old ones if login() changes later.
MasterListConfig itemListConfig()
{
    MasterListConfig c;
    c.formName = QStringLiteral("FrmItem");
    c.caption = QStringLiteral("商品基本资料维护");
    c.table = QStringLiteral("ItemTable");
    c.keyField = QStringLiteral("ItemNo");
    c.columns = itemListColumns();
    c.openSql = QStringLiteral("Select ") + c.columns.join(QLatin1Char(',')) +
                QStringLiteral(" From ItemTable Order by ItemTypeNo,ItemNo");
    c.orderBy = QStringLiteral("ItemTypeNo,ItemNo");
    // Positions matter: defaultSearchIndex and searchCondition refer to entries by index, counted
    // from 0. Entry 2 is 速记编码 and entry 14 is 对方货号, so a new entry put before them means changing
    // both numbers.
    c.searchFields = {{QStringLiteral("商品类别编号"), QStringLiteral("ItemTypeNo")},
                      {QStringLiteral("商品编号"), QStringLiteral("ItemNo")},
                      {QStringLiteral("速记编码"), QStringLiteral("ItemQuick")},
                      {QStringLiteral("主条码"), QStringLiteral("ItemBarCode")},
                      {QStringLiteral("副条码"), QStringLiteral("ItemBarCode1")},
                      {QStringLiteral("商品名称"), QStringLiteral("ItemName")},
                      {QStringLiteral("商品规格"), QStringLiteral("ItemSpec")},
                      {QStringLiteral("商品材质"), QStringLiteral("ItemMaterial")},
                      {QStringLiteral("包装方式"), QStringLiteral("ItemPack")},
                      {QStringLiteral("存放位置"), QStringLiteral("ItemArea")},
                      {QStringLiteral("商品形态"), QStringLiteral("ItemState")},
                      {QStringLiteral("主要供应商编号"), QStringLiteral("ItemPrimaryCustomer")},
                      {QStringLiteral("备注信息"), QStringLiteral("ItemNote")},
                      {QStringLiteral("服务项目"), QStringLiteral("ItemService")},
                      {QStringLiteral("对方货号"), QStringLiteral("ItemNo")}};
    c.defaultSearchIndex = 2;
    // 对方货号: items with a price policy whose partner item number holds the keyword.
    c.searchCondition = [](int index) -> QString {
        // For 对方货号 the partner's number is in PriceTable, not in ItemTable, so a subquery picks
        // the items, with the keyword bound as A1. Other indexes give an empty string.
        if (index != 14)
            return {};
        return QStringLiteral("ItemNo in (Select ItemNo From PriceTable where CustomerItemNo like :A1") +
               db::dialect::likeEscape() + QLatin1Char(')');
    };
    c.titleSort = true;
    c.reportName = QStringLiteral("商品资料表");
    c.hasTree = true;
    c.tree = {QStringLiteral("ItemTypeTable"),
              QStringLiteral("ItemTypeNo"),
              QStringLiteral("ItemTypeName"),
              QStringLiteral("ItemTypeParent"),
              QStringLiteral("ItemTypeNo"),
              db::dialect::getItemType(QStringLiteral("A1")),
              {QStringLiteral("新增类别"), QStringLiteral("修改类别"), QStringLiteral("删除类别")},
              login().AddItemType,
              login().EditItemType,
              login().DeleteItemType,
              QStringLiteral("您必需选择一个类别，才能进行新增作业。")};
    c.stoppedCaption = QStringLiteral("忽略停用商品");
    c.stoppedDefault = true;
    c.hasDetail = true;
    c.detail.gridName = QStringLiteral("dbgrdh1");
    c.detail.title = QStringLiteral("价格政策【通过价格政策的定义可以在单据新增时灵活的带出单价】");
    c.detail.rightsForm = QStringLiteral("FrmPrice");
    c.detail.listGridSetCaption = QStringLiteral("产品栏位设置");
    c.detail.gridSetCaption = QStringLiteral("价格栏位设置");
    c.detail.titleSort = true;
    // Builds the query for the grid below from the current item row. With ShowInPrice set, a
    // second parameter A2 narrows it to 售价 policies, so A2 must be added together with the
    // statement that uses it.
    c.detail.statement = [](TFrmMasterList *, const QVariantMap &row) {
        // Users who may not see purchase prices get sales policies only.
        db::Params p{{QStringLiteral("A1"), row.value(QStringLiteral("ItemNo")).toString()}};
        if (login().ShowInPrice) {
            p.append({QStringLiteral("A2"), QStringLiteral("售价")});
            return qMakePair(QStringLiteral("Select * From PriceView Where (ItemNo=:A1) And (PriceType=:A2) Order by PriceWorkDate"), p);
        }
        return qMakePair(QStringLiteral("Select * From PriceView Where ItemNo=:A1 Order by PriceWorkDate"), p);
    };
    c.modifyEmptyWarning = QStringLiteral("没有可供修改的记录，无法进行修改作业。");
    c.deleteEmptyWarning = QStringLiteral("没有可供删除的商品资料，无法进行删除作业。");
    c.deleteQuestion = QStringLiteral("您确定要删除此条记录吗？");
    c.master = masters::Master::Item;
    c.references = {{QStringLiteral("ItemTypeNo"), masters::Master::ItemCategory}, {QStringLiteral("ItemPrimaryCustomer"), masters::Master::Partner}};
    c.createEditor = [](TFrmMasterList *l) -> TFrmMasterEditor * { return new TFrmEditItem(l); };
    return c;
}

TFrmItem::TFrmItem(QWidget *parent, db::Database *db) : TFrmMasterList(itemListConfig(), parent, db)
{
    TreeView1->setTextStyle(kelvo::ui::CategoryText::KeyAndName);
    // "商品拆组" stands before the grid settings.
    dxBarButton4 = new QAction(QStringLiteral("商品拆组"), BarManager);
    dxBarButton4->setObjectName(QStringLiteral("dxBarButton4"));
    BarManager->insertAction(GridSetAnchor, dxBarButton4);
    connect(dxBarButton4, &QAction::triggered, this, &TFrmItem::dxBarButton4Click);

    PriceMenu = new QMenu(this);
    PriceMenu->setObjectName(QStringLiteral("PriceMenu"));
    N4 = PriceMenu->addAction(QStringLiteral("新     增"));
    N4->setObjectName(QStringLiteral("N4"));
    N5 = PriceMenu->addAction(QStringLiteral("修     改"));
    N5->setObjectName(QStringLiteral("N5"));
    N6 = PriceMenu->addAction(QStringLiteral("删     除"));
    N6->setObjectName(QStringLiteral("N6"));
    // The price commands start disabled; showEvent enables them from DetailRights.
    for (QAction *a : {N4, N5, N6})
        a->setEnabled(false);
    dbgrdh1->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dbgrdh1->view(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PriceMenu->popup(dbgrdh1->view()->viewport()->mapToGlobal(p)); });
    connect(N4, &QAction::triggered, this, &TFrmItem::N4Click);
    connect(N5, &QAction::triggered, this, &TFrmItem::N5Click);
    connect(N6, &QAction::triggered, this, &TFrmItem::N6Click);
    // A double click takes the same path as 修改, but without going through the action, so N5Click
    // cannot rely on N5 being enabled. It passes the edit right to the dialog instead.
    connect(dbgrdh1, &kelvo::ui::DataGrid::rowDoubleClicked, this, &TFrmItem::N5Click);

    // The tree commands: the type dialog and the type delete.
    disconnect(DeptAddButton, &QAction::triggered, this, nullptr);
    // Existing connections from these actions to this window are dropped first; otherwise one
    // click would run both the base command and the item version below.
    disconnect(DeptEditButton, &QAction::triggered, this, nullptr);
    disconnect(DeptDeleteButton, &QAction::triggered, this, nullptr);
    connect(DeptAddButton, &QAction::triggered, this, &TFrmItem::DeptAddButtonClick);
    connect(DeptEditButton, &QAction::triggered, this, &TFrmItem::DeptEditButtonClick);
    connect(DeptDeleteButton, &QAction::triggered, this, &TFrmItem::DeptDeleteButtonClick);
}

// Settings and rights are applied once, on the first show, after the base handler has run. Later
// shows return early, so a tick or search field the user has changed is not overwritten.
void TFrmItem::showEvent(QShowEvent *e)
{
    TFrmMasterList::showEvent(e);
    if (m_settingsRead)
        return;
    m_settingsRead = true;
    const kelvo::IniFile ini = settingsFile();
    CheckBox1->setChecked(ini.readBool(kSection, QStringLiteral("StopFlag"), true));
    // A stored caption that no longer matches gives -1 from findText, which leaves the box without
    // a selection; 速记编码 is the default when nothing is stored.
    ComboBox1->setCurrentIndex(
        ComboBox1->findText(ini.readString(kSection, QStringLiteral("SearchFieldNo"), QStringLiteral("速记编码"))));
    N4->setEnabled(DetailRights.add);
    N5->setEnabled(DetailRights.edit);
    N6->setEnabled(DetailRights.remove);
}

// The search field is stored by its caption, not by its index, so reordering the search fields
// keeps the stored choice valid.
void TFrmItem::closeEvent(QCloseEvent *e)
{
    kelvo::IniFile ini = settingsFile();
    ini.writeBool(kSection, QStringLiteral("StopFlag"), CheckBox1->isChecked());
    ini.writeString(kSection, QStringLiteral("SearchFieldNo"), ComboBox1->currentText());
    TFrmMasterList::closeEvent(e);
}

// An empty key reloads without choosing a node, as after a delete, when the old key is gone.
void TFrmItem::reloadTree(const QString &select)
{
    TreeView1->reload();
    if (!select.isEmpty())
        TreeView1->selectKey(select);
}

void TFrmItem::DeptAddButtonClick()
{
    TFrmItemType dlg(this, &database());
    dlg.Tag = 1;
    dlg.ParentPreset = currentCategory();
    QString last;
    // The signal is used rather than the result of exec: whatever way the dialog closes, the tree
    // is reloaded if something was saved, and the latest number is selected.
    connect(&dlg, &TFrmItemType::saved, this, [&last](const QString &no) { last = no; });
    dlg.exec();
    if (!last.isEmpty())
        reloadTree(last);
}

void TFrmItem::DeptEditButtonClick()
{
    const QString key = currentCategory();
    if (key.isEmpty()) {
        msgWarning(QStringLiteral("您没有选中任何商品类别资料，无法进行修改作业。"), this);
        return;
    }
    TFrmItemType dlg(this, &database());
    dlg.Tag = 2;
    dlg.CurrentTypeNo = key;
    if (dlg.exec() == QDialog::Accepted)
        reloadTree(key);
}

void TFrmItem::DeptDeleteButtonClick()
{
    if (deleteItemType(database(), currentCategory(), this))
        reloadTree({});
}

// Needs the add right and at least one item, since the new policy is made for the current item
// row. The detail grid is refreshed whatever way the dialog ends.
void TFrmItem::N4Click()
{
    if (!DetailRights.add || DBGridEh1->isEmpty())
        return;
    TfrmEditPrice dlg(this, &database());
    dlg.Tag = 1;
    dlg.ItemRow = currentRecord();
    dlg.exec();
    refreshDetail();
}

void TFrmItem::N5Click()
{
    if (dbgrdh1->isEmpty() || dbgrdh1->currentRow() < 0) {
        msgWarning(QStringLiteral("没有可供修改的价格资料！"), this);
        return;
    }
    TfrmEditPrice dlg(this, &database());
    dlg.Tag = 2;
    dlg.CanEdit = DetailRights.edit;
    dlg.ItemRow = currentRecord();
    QVariantMap row;
    // The grid row is turned into a map by pairing field names and values by position; value(i)
    // gives an invalid QVariant if the row is shorter.
    const QStringList f = dbgrdh1->fieldNames();
    const QVariantList v = dbgrdh1->rowValues(dbgrdh1->currentRow());
    for (int i = 0; i < f.size(); ++i)
        row.insert(f[i], v.value(i));
    dlg.PriceRow = row;
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The policy is looked up by its id after the refresh, because its row number may have
    // changed; if it is not found, no row is chosen here.
    const qint64 id = dlg.SavedId;
    refreshDetail();
    for (int i = 0; i < dbgrdh1->rowCount(); ++i)
        if (dbgrdh1->value(i, QStringLiteral("ID")).toLongLong() == id)
            dbgrdh1->setCurrentRow(i);
}

void TFrmItem::N6Click()
{
    if (!DetailRights.remove)
        return;
    if (dbgrdh1->isEmpty() || dbgrdh1->currentRow() < 0) {
        msgWarning(QStringLiteral("没有可供删除的价格资料！"), this);
        return;
    }
    if (!msgQuestion(QStringLiteral("确定要删除当前删除资料吗？"), this))
        return;
    try {
        const qint64 id = dbgrdh1->currentValue(QStringLiteral("ID")).toLongLong();
        // DetailRights is only the window's copy of the rights, so the write goes through
        // writeWithRight as well. A RightRefused or a database error is shown and leaves the grid
        // as it is.
        writeWithRight(database(), database().actingUser(), QStringLiteral("FrmPrice"), Command::Delete,
                       [&] { masters::deletePricePolicy(database(), id); });
    } catch (const RightRefused &e) {
        msgWarning(e.message(), this);
        return;
    } catch (const db::DbError &e) {
        kelvo::ui::msgError(QStringLiteral("价格资料删除过程中发生错误！"), e, this);
        return;
    }
    refreshDetail();
}

// Opens the bill of materials of the current item. Stopped items are turned away here, before a
// window is opened.
void TFrmItem::dxBarButton4Click()
{
    if (DBGridEh1->isEmpty() || DBGridEh1->currentRow() < 0) {
        msgWarning(QStringLiteral("没有选中可供设置拆组的商品。"), this);
        return;
    }
    const QString itemNo = DBGridEh1->currentValue(QStringLiteral("ItemNo")).toString();
    if (DBGridEh1->currentValue(QStringLiteral("EnabledFlag")).toString() == QStringLiteral("停用")) {
        msgWarning(QStringLiteral("编号为【") + itemNo + QStringLiteral("】的商品已停用。"), this);
        return;
    }
    // Must be asked before openForm, after which a new window could not be told from an old one.
    // OpenByItemNo is called by name, so it must stay invokable in TfrmItemInOut under that name
    // and with one QString.
    const bool wasOpen = kelvo::ui::IsFormOpen(QStringLiteral("frmItemInOut"));
    QWidget *w = kelvo::ui::openForm(QStringLiteral("frmItemInOut"));
    // A new window is loaded with the item; an open one keeps its own.
    if (w && !wasOpen)
        QMetaObject::invokeMethod(w, "OpenByItemNo", Q_ARG(QString, itemNo));
}

void registerFrmItem(ui::ScreenRegistry &screens)
{
    screens.add({QStringLiteral("FrmItem"), QStringLiteral("TFrmItem"),
                 kelvo::ui::ScreenKind::MdiChild,
                 [](QWidget *parent) -> QWidget * { return new TFrmItem(parent); }});
}

}  // namespace kelvo::masterdata

#include "moc_frmitem.cpp"
