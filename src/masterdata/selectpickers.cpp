/*
 * Modal pickers that let the user choose a partner, item, employee, warehouse or category and
 * leave the choice in the dialog's own fields. The grid pickers share a base that builds the
 * window, runs statements, refreshes the status line and handles choosing, while each derived
 * picker supplies its SQL, its texts and the columns it copies out. A choice is copied before the
 * dialog is accepted, so callers read the fields after an accepted result. The tree pickers do the
 * same with one category key, and the match lists only describe their columns.
 */
#include "masterdata/selectpickers.h"

#include "core/appcontext.h"
#include "core/loginstate.h"
#include "db/database.h"
#include "db/dialect.h"
#include "platform/categorytree.h"
#include "platform/datagrid.h"
#include "platform/gridsettings.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "platform/userdefineclass.h"

#include <QAction>
#include <QComboBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kelvo::masterdata {

using kelvo::ui::msgWarning;
namespace dialect = kelvo::db::dialect;

namespace {

// The tool bar owns the action it creates, so the pointers kept by the pickers are never deleted
// by them. The object name is the component name under which the action can be looked up.
QAction *addBarButton(QToolBar *bar, const QString &name, const QString &caption)
{
    QAction *a = bar->addAction(caption);
    a->setObjectName(name);
    return a;
}

}  // namespace

// ---------------------------------------------------------------- base

TFrmSelectBase::TFrmSelectBase(const QString &formName, const QString &caption, bool searchStrip, QWidget *parent,
                               db::Database *db)
    : QDialog(parent), m_db(db)
{
    // The form name set as object name is more than a label: openList, GridSetButtonClick and done
    // pass it on as the key of the grid settings, so changing it separates a picker from the
    // settings already stored under it.
    setObjectName(formName);
    setWindowTitle(caption);
    setModal(true);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    lay->addWidget(ToolBar1);
    // Without the strip the combo, keyword box and button are not created, which is why
    // setSearchFields and selectedColumn test ComboBox1 before they use it.
    if (searchStrip) {
        auto *strip = new QWidget(this);
        auto *h = new QHBoxLayout(strip);
        h->setContentsMargins(6, 2, 6, 2);
        h->addWidget(new QLabel(QStringLiteral("查询栏位"), strip));
        ComboBox1 = new QComboBox(strip);
        ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
        ComboBox1->setMinimumWidth(140);
        h->addWidget(ComboBox1);
        h->addWidget(new QLabel(QStringLiteral("查询关键字"), strip));
        Edit1 = new QLineEdit(strip);
        Edit1->setObjectName(QStringLiteral("Edit1"));
        h->addWidget(Edit1, 1);
        SpeedButton1 = new QPushButton(strip);
        SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
        SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
        // Push buttons in a QDialog are auto-default, so Enter would also click this one. Enter in
        // Edit1 already searches through returnPressed, and with auto-default left on the same
        // search would run twice.
        SpeedButton1->setAutoDefault(false);
        h->addWidget(SpeedButton1);
        lay->addWidget(strip);
        connect(SpeedButton1, &QPushButton::clicked, this, &TFrmSelectBase::SpeedButton1Click);
        connect(Edit1, &QLineEdit::returnPressed, this, &TFrmSelectBase::SpeedButton1Click);
    }
    DBGridEh1 = new kelvo::ui::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setFormName(formName);
    lay->addWidget(DBGridEh1, 1);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    lay->addWidget(StatusBar1);
    resize(760, 460);
    // A double click goes through the same check and copy as the "选择" button. The two connections
    // below it keep the status line in step with cursor moves and reloads, so derived pickers need
    // not refresh it themselves.
    connect(DBGridEh1, &kelvo::ui::DataGrid::rowDoubleClicked, this, &TFrmSelectBase::SelectButtonClick);
    connect(DBGridEh1, &kelvo::ui::DataGrid::currentRowChanged, this, &TFrmSelectBase::updateStatus);
    connect(DBGridEh1, &kelvo::ui::DataGrid::dataReloaded, this, &TFrmSelectBase::updateStatus);
}

// A database given to the constructor wins; without one the application's connection is used. It
// is resolved at each call, not stored at construction.
db::Database &TFrmSelectBase::database() const { return m_db ? *m_db : appDb(); }

// Combo entries and m_fields must stay in the same order, because selectedColumn uses the combo's
// index to look up the column. A picker without a search strip keeps the fields but shows nothing.
// Any keyword already typed is cleared.
void TFrmSelectBase::setSearchFields(const QList<SearchField> &fields, int defaultIndex)
{
    m_fields = fields;
    if (!ComboBox1)
        return;
    ComboBox1->clear();
    for (const auto &f : fields)
        ComboBox1->addItem(f.caption);
    ComboBox1->setCurrentIndex(defaultIndex);
    Edit1->clear();
}

QString TFrmSelectBase::selectedColumn() const
{
    // The index is -1 without a combo or without a chosen entry, and both give an empty column. An
    // entry may also carry an empty column on purpose, so an empty result means "no column to
    // filter by", and each search decides what to do with that.
    const int i = ComboBox1 ? ComboBox1->currentIndex() : -1;
    return (i >= 0 && i < m_fields.size()) ? m_fields[i].column : QString();
}

// Both the opening statements and the searches come through here. The columns are built again
// after each open, from the settings under the form's name, and then the status line is written.
// Derived constructors may call it: the base part is complete by then, so the virtual statusText
// already resolves to the derived picker's version.
void TFrmSelectBase::openList(const QString &sql, const QList<QPair<QString, QVariant>> &params)
{
    DBGridEh1->open(sql, params, &database());
    kelvo::ui::BuildGridColumns(objectName(), DBGridEh1, &database());
    updateStatus();
}

void TFrmSelectBase::updateStatus()
{
    // Grid rows count from 0 and the text from 1, so row 4 is passed as 5, and a current row of -1
    // as 0.
    StatusBar1->showMessage(statusText(DBGridEh1->rowCount(), DBGridEh1->currentRow() + 1));
}

void TFrmSelectBase::SelectButtonClick()
{
    // Both tests are needed: a list can hold rows while none of them is current, and takeResult
    // reads the current row. The dialog stays open after the warning so that the user can search
    // again.
    if (DBGridEh1->isEmpty() || DBGridEh1->currentRow() < 0) {
        msgWarning(emptyWarning(), this);
        return;
    }
    // The values are copied before accept, which closes the dialog through done. A caller waiting
    // on the dialog therefore finds the result fields filled as soon as it gets control back.
    takeResult();
    accept();
}

void TFrmSelectBase::SpeedButton1Click()
{
    // This is a slot, and Qt does not support exceptions leaving a slot through the signal that
    // called it. A failed statement is therefore shown here as a message, and the picker stays
    // open.
    try {
        search();
    } catch (const db::DbError &e) {
        kelvo::ui::msgError(e.message(), this);
    }
}

void TFrmSelectBase::GridSetButtonClick() { kelvo::ui::ShowGridSetDialog(objectName(), DBGridEh1, this); }

void TFrmSelectBase::showEvent(QShowEvent *e)
{
    // The stored bounds are applied after the base class has handled the event, and so come after
    // the 760 by 460 size set in the constructor. A derived showEvent has to call this one to get
    // them.
    QDialog::showEvent(e);
    kelvo::ui::LoadFormBounds(this);
}

// QDialog sends accept, reject, Esc and the window's close box through done, so this one override
// stores the grid settings and bounds for a cancelled choice too. Saving comes first because
// QDialog::done hides the window. The grid settings are kept per login user and form.
void TFrmSelectBase::done(int r)
{
    kelvo::ui::SaveGridSettings(login().CurrentUserNo, objectName(), DBGridEh1, &database());
    kelvo::ui::SaveFormBounds(this);
    QDialog::done(r);
}

// ---------------------------------------------------------------- partners

TFrmSelectCustomer::TFrmSelectCustomer(QWidget *parent, db::Database *db)
    : TFrmSelectBase(QStringLiteral("FrmSelectCustomer"), QStringLiteral("往来单位选择"), true, parent, db)
{
    // No list is opened here, unlike in the other grid pickers: the statement depends on ShowType,
    // which a caller can still set between construction and the first show.
    SelectButton = addBarButton(ToolBar1, QStringLiteral("SelectButton"), QStringLiteral("选择"));
    GridSetButton = addBarButton(ToolBar1, QStringLiteral("GridSetButton"), QStringLiteral("设置栏位"));
    CloseButton = addBarButton(ToolBar1, QStringLiteral("CloseButton"), QStringLiteral("关闭"));
    connect(SelectButton, &QAction::triggered, this, &TFrmSelectBase::SelectButtonClick);
    connect(GridSetButton, &QAction::triggered, this, &TFrmSelectBase::GridSetButtonClick);
    connect(CloseButton, &QAction::triggered, this, &QDialog::reject);
}

// Returns an extra condition with a leading " And ", so it can only be appended to a where clause
// that already holds a condition. Type 1 gives suppliers and type 2 customers; a partner recorded
// as "客户/厂商" is both and appears in either list. Any other value adds nothing, and all kinds are
// listed.
QString TFrmSelectCustomer::kindCondition() const
{
    switch (ShowType) {
    case 1:
        return QStringLiteral(" And (CustomerType='厂商' Or CustomerType ='客户/厂商')");
    case 2:
        return QStringLiteral(" And (CustomerType='客户' Or CustomerType ='客户/厂商')");
    default:
        return {};
    }
}

void TFrmSelectCustomer::showEvent(QShowEvent *e)
{
    // Only the first show fills the combo and opens the list. If the same dialog is shown again it
    // keeps its last search and rows, and a ShowType changed in between takes effect with the next
    // search.
    if (!m_opened) {
        m_opened = true;
        // The first entry, "所有单位", has an empty column, which search takes as a request for the
        // whole list. The default index 4, counted from 0, preselects "单位名称" (CustomerName).
        setSearchFields({{QStringLiteral("所有单位"), {}},
                         {QStringLiteral("分类编号"), QStringLiteral("CustomerTypeNo")},
                         {QStringLiteral("分类名称"), QStringLiteral("CustomerTypeName")},
                         {QStringLiteral("单位编号"), QStringLiteral("CustomerNo")},
                         {QStringLiteral("单位名称"), QStringLiteral("CustomerName")},
                         {QStringLiteral("速记编码"), QStringLiteral("CustomerQuick")},
                         {QStringLiteral("单位类别"), QStringLiteral("CustomerType")},
                         {QStringLiteral("单位等级"), QStringLiteral("CustomerGrade")},
                         {QStringLiteral("联络地址"), QStringLiteral("CustomerAddress")},
                         {QStringLiteral("邮政编号"), QStringLiteral("CustomerPostCode")},
                         {QStringLiteral("联络人员"), QStringLiteral("CustomerContact")},
                         {QStringLiteral("备注信息"), QStringLiteral("CustomerNote")}},
                        4);
        openList(QStringLiteral("Select * From CustomerTableView where EnabledFlag='正常'") + kindCondition() +
                 QStringLiteral(" Order by CustomerTypeNo,CustomerNo"));
    }
    TFrmSelectBase::showEvent(e);
}

void TFrmSelectCustomer::search()
{
    const QString column = selectedColumn();
    // With "所有单位" chosen the keyword is ignored and the opening statement runs again, which is how
    // the user returns to the full list after a search.
    if (column.isEmpty()) {
        openList(QStringLiteral("Select * From CustomerTableView where EnabledFlag='正常'") + kindCondition() +
                 QStringLiteral(" Order by CustomerTypeNo,CustomerNo"));
        return;
    }
    // Only the column name is joined into the text, and it comes from the fixed list given to
    // setSearchFields; the keyword is bound as A1. likeEscape belongs to the pattern likeContains
    // builds, so the two must be used together. The keyword is trimmed, so " 上海 " searches for
    // "上海". A row whose column is null never matches a like.
    openList(QStringLiteral("Select * From CustomerTableView where ") + column + QStringLiteral(" like :A1") +
                 dialect::likeEscape() + QStringLiteral(" and EnabledFlag='正常'") + kindCondition() +
                 QStringLiteral(" Order by CustomerTypeNo,CustomerNo"),
             {{QStringLiteral("A1"), dialect::likeContains(Edit1->text().trimmed())}});
}

QString TFrmSelectCustomer::emptyWarning() const { return QStringLiteral("没有可供选择的客户资料！"); }

// The text speaks of customers for every ShowType, suppliers included.
QString TFrmSelectCustomer::statusText(int rows, int) const
{
    // The position argument is unused here. With 12 rows the line reads "共查询到12笔记录。".
    return rows == 0 ? QStringLiteral("没有可供查询的记录。")
                     : QStringLiteral("共查询到") + QString::number(rows) + QStringLiteral("笔记录。");
}

void TFrmSelectCustomer::takeResult()
{
    CustomerNo = DBGridEh1->currentValue(QStringLiteral("CustomerNo")).toString();
    CustomerName = DBGridEh1->currentValue(QStringLiteral("CustomerName")).toString();
}

// ---------------------------------------------------------------- items

TFrmSelectItem::TFrmSelectItem(QWidget *parent, db::Database *db)
    : TFrmSelectBase(QStringLiteral("FrmSelectItem"), QStringLiteral("商品资料选择"), true, parent, db)
{
    // This picker has no setting that a caller must make first, so the list is read during
    // construction. A database error from that statement therefore leaves the constructor, not
    // SpeedButton1Click.
    SelectButton = addBarButton(ToolBar1, QStringLiteral("SelectButton"), QStringLiteral("选择"));
    SearchAction = addBarButton(ToolBar1, QStringLiteral("SearchButton"), QStringLiteral("查询"));
    GridSetButton = addBarButton(ToolBar1, QStringLiteral("GridSetButton"), QStringLiteral("设置栏位"));
    CloseButton = addBarButton(ToolBar1, QStringLiteral("CloseButton"), QStringLiteral("关闭"));
    connect(SelectButton, &QAction::triggered, this, &TFrmSelectBase::SelectButtonClick);
    connect(GridSetButton, &QAction::triggered, this, &TFrmSelectBase::GridSetButtonClick);
    connect(CloseButton, &QAction::triggered, this, &QDialog::reject);
    // "查询" has no action of its own: the button beside the keyword searches.
    openList(QStringLiteral("Select * From ItemTableView Order by ItemTypeNo,ItemNo"));
    // The opening statement does not use the combo, so the entries can be filled after it. Default
    // index 3 preselects "商品名称" (ItemName). Each column must exist in ItemTableView, since search
    // puts it into the statement as it stands.
    setSearchFields({{QStringLiteral("商品类别编号"), QStringLiteral("ItemTypeNo")},
                     {QStringLiteral("商品类别名称"), QStringLiteral("TypeName")},
                     {QStringLiteral("商品编号"), QStringLiteral("ItemNo")},
                     {QStringLiteral("商品名称"), QStringLiteral("ItemName")},
                     {QStringLiteral("商品规格"), QStringLiteral("ItemSpec")},
                     {QStringLiteral("商品单位"), QStringLiteral("ItemUnit")},
                     {QStringLiteral("商品材质"), QStringLiteral("ItemMaterial")},
                     {QStringLiteral("包装方式"), QStringLiteral("ItemPack")},
                     {QStringLiteral("存放位置"), QStringLiteral("ItemArea")},
                     {QStringLiteral("商品状态"), QStringLiteral("ItemState")},
                     {QStringLiteral("主要供应商编号"), QStringLiteral("ItemPrimaryCustomer")},
                     {QStringLiteral("主要供应商名称"), QStringLiteral("CustomerName")},
                     {QStringLiteral("备注信息"), QStringLiteral("ItemNote")},
                     {QStringLiteral("商品色泽"), QStringLiteral("ItemColor")},
                     {QStringLiteral("商品品牌"), QStringLiteral("ItemLogo")},
                     {QStringLiteral("商品自定义一"), QStringLiteral("ItemDefine1")},
                     {QStringLiteral("商品自定义二"), QStringLiteral("ItemDefine2")}},
                    3);
}

void TFrmSelectItem::search()
{
    const QString column = selectedColumn();
    // There is no "all" entry in this combo, so an empty column means that nothing is chosen; the
    // search then does nothing and the rows on screen stay.
    if (column.isEmpty())
        return;
    // The keyword is used as typed, without the trim of the partner picker, so a trailing space
    // becomes part of the text looked for.
    openList(QStringLiteral("Select * From ItemTableView where (") + column + QStringLiteral(" Like :A1") +
                 dialect::likeEscape() + QStringLiteral(") and (EnabledFlag='正常') Order by ItemTypeNo,ItemNo"),
             {{QStringLiteral("A1"), dialect::likeContains(Edit1->text())}});
}

QString TFrmSelectItem::emptyWarning() const { return QStringLiteral("没有可供选择的商品资料，请您重新设置条件。"); }

// The only status text here that uses the position, so it changes as the cursor moves: 12 rows
// with grid row 4 current read "共有12条记录，当前处在第5条！".
QString TFrmSelectItem::statusText(int rows, int current) const
{
    return rows == 0 ? QStringLiteral("没有任何资料！")
                     : QStringLiteral("共有") + QString::number(rows) + QStringLiteral("条记录，当前处在第") +
                           QString::number(current) + QStringLiteral("条！");
}

void TFrmSelectItem::takeResult()
{
    ItemNo = DBGridEh1->currentValue(QStringLiteral("ItemNo")).toString();
    ItemName = DBGridEh1->currentValue(QStringLiteral("ItemName")).toString();
}

// ---------------------------------------------------------------- employees

TFrmSelectUser::TFrmSelectUser(QWidget *parent, db::Database *db)
    : TFrmSelectBase(QStringLiteral("FrmSelectUser"), QStringLiteral("员工资料选择"), true, parent, db)
{
    SelectButton = addBarButton(ToolBar1, QStringLiteral("SelectButton"), QStringLiteral("选择"));
    GridSetButton = addBarButton(ToolBar1, QStringLiteral("GridSetButton"), QStringLiteral("设置栏位"));
    CloseButton = addBarButton(ToolBar1, QStringLiteral("CloseButton"), QStringLiteral("关闭"));
    connect(SelectButton, &QAction::triggered, this, &TFrmSelectBase::SelectButtonClick);
    connect(GridSetButton, &QAction::triggered, this, &TFrmSelectBase::GridSetButtonClick);
    connect(CloseButton, &QAction::triggered, this, &QDialog::reject);
    // Default index 3 preselects "员工姓名" (UserName). These columns go unchanged into a statement on
    // UserTableView.
    setSearchFields({{QStringLiteral("员工类别编号"), QStringLiteral("UserTypeNo")},
                     {QStringLiteral("员工类别名称"), QStringLiteral("UserTypeName")},
                     {QStringLiteral("员工编号"), QStringLiteral("UserNo")},
                     {QStringLiteral("员工姓名"), QStringLiteral("UserName")},
                     {QStringLiteral("员工性别"), QStringLiteral("UserSex")},
                     {QStringLiteral("员工职务"), QStringLiteral("UserGrade")},
                     {QStringLiteral("员工籍贯"), QStringLiteral("UserPlace")},
                     {QStringLiteral("员工地址"), QStringLiteral("UserAddress")},
                     {QStringLiteral("邮政编码"), QStringLiteral("UserPostCode")},
                     {QStringLiteral("备注信息"), QStringLiteral("UserNote")}},
                    3);
    // For employees the active value of EnabledFlag is "在职", not the "正常" that partners and items
    // use, so a condition copied from another picker would match none of the active employees.
    openList(QStringLiteral("Select * From UserTableView where EnabledFlag ='在职'"));
}

void TFrmSelectUser::search()
{
    const QString column = selectedColumn();
    // As in the item picker, no chosen entry means no search, and the current rows remain.
    if (column.isEmpty())
        return;
    openList(QStringLiteral("Select * From UserTableView where (EnabledFlag ='在职') and (") + column +
                 QStringLiteral(" like :A1") + dialect::likeEscape() + QStringLiteral(") Order by UserTypeNo,UserNo"),
             {{QStringLiteral("A1"), dialect::likeContains(Edit1->text())}});
}

QString TFrmSelectUser::emptyWarning() const { return QStringLiteral("没有可供选择的记录。"); }

QString TFrmSelectUser::statusText(int rows, int) const
{
    return rows == 0 ? QStringLiteral("当前没有任何记录。")
                     : QStringLiteral("当前共有") + QString::number(rows) + QStringLiteral("条记录。");
}

// Runs only from SelectButtonClick, after its check that a row is current; currentValue reads from
// that row.
void TFrmSelectUser::takeResult()
{
    UserNo = DBGridEh1->currentValue(QStringLiteral("UserNo")).toString();
    UserName = DBGridEh1->currentValue(QStringLiteral("UserName")).toString();
}

// ---------------------------------------------------------------- warehouses

TFrmSelectWarehouse::TFrmSelectWarehouse(QWidget *parent, db::Database *db)
    : TFrmSelectBase(QStringLiteral("FrmSelectWarehouse"), QStringLiteral("仓库资料选择"), false, parent, db)
{
    // The base is built without a search strip, so the list always shows every row of
    // WarehouseView. This is the one grid picker with an "编辑" button, which leads to the warehouse
    // list.
    SelectButton = addBarButton(ToolBar1, QStringLiteral("SelectButton"), QStringLiteral("选择"));
    GridSetButton = addBarButton(ToolBar1, QStringLiteral("GridSetButton"), QStringLiteral("设置栏位"));
    EditButton = addBarButton(ToolBar1, QStringLiteral("EditButton"), QStringLiteral("编辑"));
    CloseButton = addBarButton(ToolBar1, QStringLiteral("CloseButton"), QStringLiteral("关闭"));
    connect(SelectButton, &QAction::triggered, this, &TFrmSelectBase::SelectButtonClick);
    connect(GridSetButton, &QAction::triggered, this, &TFrmSelectBase::GridSetButtonClick);
    connect(EditButton, &QAction::triggered, this, &TFrmSelectWarehouse::EditButtonClick);
    connect(CloseButton, &QAction::triggered, this, &QDialog::reject);
    reloadList();
}

// One statement serves both the first reading in the constructor and the reading after an edit, so
// the order by WarehouseNo stays the same.
void TFrmSelectWarehouse::reloadList() { openList(QStringLiteral("Select * From WarehouseView Order by WarehouseNo")); }

void TFrmSelectWarehouse::EditButtonClick()
{
    // The warehouse list opens without a permission test of its own. The
    // picker is modal, so the list is shown as a modal window of its own;
    // the picker reads its list again once that window has closed.
    const kelvo::ui::ScreenInfo *info = kelvo::ui::ScreenRegistry::instance().find(QStringLiteral("FrmWarehouse"));
    // A screen that is not registered, or has no create function, makes the button do nothing.
    // Going through the registry also spares this file from including the warehouse list's class.
    if (!info || !info->create)
        return;
    // The window can be deleted while this method still runs, and QPointer turns null when that
    // happens; a plain pointer would be left dangling for the test after show.
    QPointer<QWidget> w = info->create(nullptr);
    if (!w)
        return;
    // Without delete-on-close, closing would only hide the window; destroyed would not be sent and
    // the loop below would not end. Being application-modal, the window takes input although the
    // picker underneath is modal itself.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
    w->show();
    // If the window is already gone when show returns, its destroyed signal has passed and quit
    // had no running loop to end. Entering the loop then would wait for a signal that cannot come
    // again.
    if (w)
        loop.exec();
    // Reads the list whether or not anything was changed, as the closed window reports no result.
    reloadList();
}

QString TFrmSelectWarehouse::emptyWarning() const
{
    return QStringLiteral("没有可供选择的仓库资料，您无法进行作业。");
}

QString TFrmSelectWarehouse::statusText(int rows, int) const
{
    return rows == 0 ? QStringLiteral("没有任何仓库资料。")
                     : QStringLiteral("当前共有") + QString::number(rows) + QStringLiteral("笔仓库资料。");
}

void TFrmSelectWarehouse::takeResult()
{
    WarehouseNo = DBGridEh1->currentValue(QStringLiteral("WarehouseNo")).toString();
    WarehouseName = DBGridEh1->currentValue(QStringLiteral("WarehouseName")).toString();
}

// ---------------------------------------------------------------- tree pickers

TFrmSelectTreeBase::TFrmSelectTreeBase(const QString &formName, const QString &caption, const QString &chooseCaption,
                                       QWidget *parent)
    : QDialog(parent)
{
    // The base builds only the tool bar and the layout. Each derived picker creates its own tree
    // and adds it through layout(), so the tree lands below the bar.
    setObjectName(formName);
    setWindowTitle(caption);
    setModal(true);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    SelectButton = addBarButton(ToolBar1, QStringLiteral("SelectButton"), chooseCaption);
    CloseButton = addBarButton(ToolBar1, QStringLiteral("CloseButton"), QStringLiteral("关闭"));
    connect(SelectButton, &QAction::triggered, this, &TFrmSelectTreeBase::SelectButtonClick);
    connect(CloseButton, &QAction::triggered, this, &QDialog::reject);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(ToolBar1);
    resize(360, 420);
}

// The tree counterpart of the grid pickers' choice: hasSelection guards selectedKey, and the key
// is handed to takeKey before accept ends the dialog.
void TFrmSelectTreeBase::SelectButtonClick()
{
    if (!hasSelection()) {
        msgWarning(noSelectionWarning(), this);
        return;
    }
    takeKey(selectedKey());
    accept();
}

TfrmSelectItemType::TfrmSelectItemType(QWidget *parent, db::Database *db)
    : TFrmSelectTreeBase(QStringLiteral("frmSelectItemType"), QStringLiteral("商品类别选择"), QStringLiteral("选择"),
                         parent)
{
    // The source must be set before reload, which reads the tree from that table. The parent
    // column links each category to the one above it. The tree receives the database pointer as
    // given, which may be null.
    DBTreeView1 = new kelvo::ui::TCategoryTree(this, db);
    DBTreeView1->setObjectName(QStringLiteral("DBTreeView1"));
    DBTreeView1->setTextStyle(kelvo::ui::TCategoryTree::Text::NameOnly);
    DBTreeView1->setExpandOnSelect(true);
    DBTreeView1->setSource(QStringLiteral("ItemTypeTable"), QStringLiteral("ItemTypeNo"), QStringLiteral("ItemTypeName"),
                           QStringLiteral("ItemTypeParent"));
    DBTreeView1->reload();
    layout()->addWidget(DBTreeView1);
}

bool TfrmSelectItemType::hasSelection() const { return DBTreeView1->hasSelection(); }
QString TfrmSelectItemType::selectedKey() const { return DBTreeView1->currentKey(); }

TfrmSelectCustomerType::TfrmSelectCustomerType(QWidget *parent, db::Database *db)
    : TFrmSelectTreeBase(QStringLiteral("frmSelectCustomerType"), QStringLiteral("单位类别选择"),
                         QStringLiteral("选择"), parent)
{
    // Built like the item category tree, over the partner categories; only the table and its key,
    // name and parent columns differ.
    DBTreeView1 = new kelvo::ui::TCategoryTree(this, db);
    DBTreeView1->setObjectName(QStringLiteral("DBTreeView1"));
    DBTreeView1->setTextStyle(kelvo::ui::TCategoryTree::Text::NameOnly);
    DBTreeView1->setExpandOnSelect(true);
    DBTreeView1->setSource(QStringLiteral("CustomerTypeTable"), QStringLiteral("CustomerTypeNo"),
                           QStringLiteral("CustomerTypeName"), QStringLiteral("CustomerTypeParent"));
    DBTreeView1->reload();
    layout()->addWidget(DBTreeView1);
}

bool TfrmSelectCustomerType::hasSelection() const { return DBTreeView1->hasSelection(); }
QString TfrmSelectCustomerType::selectedKey() const { return DBTreeView1->currentKey(); }

TfrmSelectDept::TfrmSelectDept(QWidget *parent, db::Database *db)
    : TFrmSelectTreeBase(QStringLiteral("frmSelectDept"), QStringLiteral("部门资料选择"), QStringLiteral("选    择"),
                         parent),
      m_db(db)
{
    // The departments are the rows of UserTypeTable, the same categories by which employees are
    // grouped. Unlike the two trees above, this one reads a level only when its node is opened.
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setExpandsOnDoubleClick(true);
    layout()->addWidget(TreeView1);
    connect(TreeView1, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *node) {
        // The helper lives only for this call, so its table and columns are set each time. They
        // must match those in showEvent, or a node would be filled from a different source than
        // the roots.
        kelvo::ui::TUserDefineClass u(m_db);
        u.TableName = QStringLiteral("UserTypeTable");
        u.KeyField = QStringLiteral("UserTypeNo");
        u.NameField = QStringLiteral("UserTypeName");
        u.ParentField = QStringLiteral("UserTypeParent");
        // Only a node still holding its placeholder is read again.
        if (node->childCount() == 1 && !node->child(0)->data(0, kelvo::ui::TUserDefineClass::KeyRole).isValid())
            u.ExpandTreeNode(TreeView1, node);
    });
}

void TfrmSelectDept::showEvent(QShowEvent *e)
{
    // The roots are read at the first show only. Showing the dialog again keeps the nodes already
    // loaded and the user's place in the tree.
    if (!m_loaded) {
        m_loaded = true;
        kelvo::ui::TUserDefineClass u(m_db);
        u.TableName = QStringLiteral("UserTypeTable");
        u.KeyField = QStringLiteral("UserTypeNo");
        u.NameField = QStringLiteral("UserTypeName");
        u.ParentField = QStringLiteral("UserTypeParent");
        u.LoadTreeRoots(TreeView1);
    }
    TFrmSelectTreeBase::showEvent(e);
}

bool TfrmSelectDept::hasSelection() const
{
    // A placeholder can become the current item but has no key, so it does not count as a
    // selection, and neither does an empty tree with no current item.
    const QTreeWidgetItem *cur = TreeView1->currentItem();
    return cur && cur->data(0, kelvo::ui::TUserDefineClass::KeyRole).isValid();
}

QString TfrmSelectDept::selectedKey() const
{
    // SelectButtonClick asks hasSelection first, so on that path the current item exists and
    // carries a key.
    return kelvo::ui::TUserDefineClass::KeyOfNode(TreeView1->currentItem());
}

// ---------------------------------------------------------------- match lists

TfrmSelectCustomer1::TfrmSelectCustomer1(QWidget *parent)
    : TMatchList(QStringLiteral("frmSelectCustomer1"), QStringLiteral("往来单位选择"), QStringLiteral("选择"),
                 {{QStringLiteral("CustomerNo"), QStringLiteral("客户/厂商编号")},
                  {QStringLiteral("CustomerName"), QStringLiteral("客户/厂商名称")},
                  {QStringLiteral("CustomerQuick"), QStringLiteral("速记编码")},
                  {QStringLiteral("CustomerType"), QStringLiteral("客户/厂商类型")}},
                 parent)
{
}

// Hands TMatchList the form name, the captions and pairs of field name and column title. The rows
// shown need these field names, so a renamed field has to change here as well. Compared with the
// partner list above, items also offer specification, colour and barcode to tell similar matches
// apart.
TFrmSelectItem_4::TFrmSelectItem_4(QWidget *parent)
    : TMatchList(QStringLiteral("FrmSelectItem_4"), QStringLiteral("商品资料选择"), QStringLiteral("选   择"),
                 {{QStringLiteral("ItemNo"), QStringLiteral("商品编号")},
                  {QStringLiteral("ItemName"), QStringLiteral("商品名称")},
                  {QStringLiteral("ItemSpec"), QStringLiteral("规格型号")},
                  {QStringLiteral("ItemColor"), QStringLiteral("商品色泽")},
                  {QStringLiteral("ItemBarCode"), QStringLiteral("商品条码")},
                  {QStringLiteral("ItemQuick"), QStringLiteral("速记编码")}},
                 parent)
{
}

}  // namespace kelvo::masterdata
