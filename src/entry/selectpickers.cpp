/*
 * Builds the modal dialogs in which the user picks one partner, item, employee, warehouse or
 * category; two shared bases do the work and descriptor records say what each dialog shows.
 * TFrmSelectList joins the descriptor's conditions with the dialog's own inputCondition into one
 * statement, opens it in the grid and copies the chosen row into SelectedNo and SelectedName
 * before it accepts. TFrmSelectTree does the same with a category tree and SelectedKey. The
 * concrete dialogs mostly just hand a descriptor to their base. The two match lists at the end
 * only pass their columns to TMatchList.
 */
#include "entry/selectpickers.h"
#include "platform/commandguard.h"

#include "core/appcontext.h"
#include "platform/session.h"
#include "db/database.h"
#include "db/dialect.h"
#include "entry/editboxes.h"
#include "platform/barbutton.h"
#include "platform/categorytree.h"
#include "platform/datagrid.h"
#include "platform/gridsettings.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"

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
#include <QVBoxLayout>

namespace kelvo::entry {

using kelvo::ui::msgWarning;
namespace dialect = kelvo::db::dialect;

namespace {


// ---------------------------------------------------------------- the kinds

const LookupPickerKind &partnerPicker()
{
    // Built once at first use and shared; the dialog's constructor takes the descriptor by value,
    // so each dialog works on its own copy.
    static const LookupPickerKind kind = [] {
        LookupPickerKind k;
        k.formName = QStringLiteral("FrmSelectCustomer");
        k.caption = QStringLiteral("往来单位选择");
        k.view = QStringLiteral("CustomerTableView");
        k.keyColumn = QStringLiteral("CustomerNo");
        k.nameColumn = QStringLiteral("CustomerName");
        // Given twice on purpose: reloadList uses listCondition and a keyword search uses
        // searchCondition, and neither looks at the other. A change to one alone makes the two
        // lists disagree.
        k.listCondition = QStringLiteral("EnabledFlag='正常'");
        k.searchCondition = QStringLiteral("EnabledFlag='正常'");
        k.order = QStringLiteral("CustomerTypeNo,CustomerNo");
        // The position in this list is the combo box index, and the empty column of the first
        // entry makes search() list everything again. Inserting an entry shifts
        // defaultSearchField.
        k.searchFields = {{QStringLiteral("所有单位"), {}},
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
                          {QStringLiteral("备注信息"), QStringLiteral("CustomerNote")}};
        // Counted from 0, so 4 is 单位名称, the partner's name.
        k.defaultSearchField = 4;
        // A keyword typed as " ab " is looked up as "ab"; the other pickers here leave this unset.
        k.trimKeyword = true;
        // The partner kind (ShowType) is set after construction.
        k.listWhenShown = true;
        k.emptyWarning = QStringLiteral("没有可供选择的客户资料！");
        k.noRowsText = QStringLiteral("没有可供查询的记录。");
        k.rowsText = QStringLiteral("共查询到%1笔记录。");
        return k;
    }();
    return kind;
}

const LookupPickerKind &itemPicker()
{
    // The first list shows stopped items too; a search only enabled ones.
    static const LookupPickerKind kind = [] {
        LookupPickerKind k;
        k.formName = QStringLiteral("FrmSelectItem");
        k.caption = QStringLiteral("商品资料选择");
        k.view = QStringLiteral("ItemTableView");
        k.keyColumn = QStringLiteral("ItemNo");
        k.nameColumn = QStringLiteral("ItemName");
        k.searchCondition = QStringLiteral("EnabledFlag='正常'");
        k.order = QStringLiteral("ItemTypeNo,ItemNo");
        // No entry lacks a column here, so search() takes the keyword path for each of them and
        // applies searchCondition.
        k.searchFields = {{QStringLiteral("商品类别编号"), QStringLiteral("ItemTypeNo")},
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
                          {QStringLiteral("商品自定义二"), QStringLiteral("ItemDefine2")}};
        // Index 3 is 商品名称, counted from 0.
        k.defaultSearchField = 3;
        // "查询" has no action of its own: the button beside the keyword searches.
        k.searchButton = true;
        k.emptyWarning = QStringLiteral("没有可供选择的商品资料，请您重新设置条件。");
        k.noRowsText = QStringLiteral("没有任何资料！");
        // The only one of these texts that uses %2, the position of the current row; updateStatus
        // fills it in and follows the row as it changes.
        k.rowsText = QStringLiteral("共有%1条记录，当前处在第%2条！");
        return k;
    }();
    return kind;
}

const LookupPickerKind &employeePicker()
{
    static const LookupPickerKind kind = [] {
        LookupPickerKind k;
        k.formName = QStringLiteral("FrmSelectUser");
        k.caption = QStringLiteral("员工资料选择");
        k.view = QStringLiteral("UserTableView");
        k.keyColumn = QStringLiteral("UserNo");
        k.nameColumn = QStringLiteral("UserName");
        k.listCondition = QStringLiteral("EnabledFlag ='在职'");
        k.searchCondition = QStringLiteral("EnabledFlag ='在职'");
        k.order = QStringLiteral("UserTypeNo,UserNo");
        k.searchFields = {{QStringLiteral("员工类别编号"), QStringLiteral("UserTypeNo")},
                          {QStringLiteral("员工类别名称"), QStringLiteral("UserTypeName")},
                          {QStringLiteral("员工编号"), QStringLiteral("UserNo")},
                          {QStringLiteral("员工姓名"), QStringLiteral("UserName")},
                          {QStringLiteral("员工性别"), QStringLiteral("UserSex")},
                          {QStringLiteral("员工职务"), QStringLiteral("UserGrade")},
                          {QStringLiteral("员工籍贯"), QStringLiteral("UserPlace")},
                          {QStringLiteral("员工地址"), QStringLiteral("UserAddress")},
                          {QStringLiteral("邮政编码"), QStringLiteral("UserPostCode")},
                          {QStringLiteral("备注信息"), QStringLiteral("UserNote")}};
        // Index 3 is 员工姓名, counted from 0.
        k.defaultSearchField = 3;
        k.emptyWarning = QStringLiteral("没有可供选择的记录。");
        k.noRowsText = QStringLiteral("当前没有任何记录。");
        k.rowsText = QStringLiteral("当前共有%1条记录。");
        return k;
    }();
    return kind;
}

const LookupPickerKind &warehousePicker()
{
    static const LookupPickerKind kind = [] {
        LookupPickerKind k;
        k.formName = QStringLiteral("FrmSelectWarehouse");
        k.caption = QStringLiteral("仓库资料选择");
        k.view = QStringLiteral("WarehouseView");
        k.keyColumn = QStringLiteral("WarehouseNo");
        k.nameColumn = QStringLiteral("WarehouseName");
        // With no search fields the dialog has no keyword strip, and with no conditions the view
        // is listed whole.
        k.order = QStringLiteral("WarehouseNo");
        // The constructor of TFrmSelectWarehouse connects EditButton, which the base creates only
        // when this is set.
        k.editButton = true;
        k.emptyWarning = QStringLiteral("没有可供选择的仓库资料，您无法进行作业。");
        k.noRowsText = QStringLiteral("没有任何仓库资料。");
        k.rowsText = QStringLiteral("当前共有%1笔仓库资料。");
        return k;
    }();
    return kind;
}

const TreePickerKind &itemTypePicker()
{
    static const TreePickerKind kind = [] {
        TreePickerKind k;
        k.formName = QStringLiteral("frmSelectItemType");
        k.caption = QStringLiteral("商品类别选择");
        k.chooseCaption = QStringLiteral("选择");
        k.treeName = QStringLiteral("DBTreeView1");
        k.table = QStringLiteral("ItemTypeTable");
        // Key, name and parent column describe one self-referencing table: a row's parent field
        // names the type it hangs under.
        k.keyField = QStringLiteral("ItemTypeNo");
        k.nameField = QStringLiteral("ItemTypeName");
        k.parentField = QStringLiteral("ItemTypeParent");
        k.noSelectionWarning = QStringLiteral("没有选中任何类别！");
        return k;
    }();
    return kind;
}

const TreePickerKind &partnerTypePicker()
{
    static const TreePickerKind kind = [] {
        TreePickerKind k;
        k.formName = QStringLiteral("frmSelectCustomerType");
        k.caption = QStringLiteral("单位类别选择");
        k.chooseCaption = QStringLiteral("选择");
        k.treeName = QStringLiteral("DBTreeView1");
        // Same shape as the item types above, on the partner type table; text style, top order and
        // expansion keep the descriptor's defaults.
        k.table = QStringLiteral("CustomerTypeTable");
        k.keyField = QStringLiteral("CustomerTypeNo");
        k.nameField = QStringLiteral("CustomerTypeName");
        k.parentField = QStringLiteral("CustomerTypeParent");
        k.noSelectionWarning = QStringLiteral("没有选中任何类别！");
        return k;
    }();
    return kind;
}

const TreePickerKind &departmentPicker()
{
    // Nodes read "number(name)", the highest number first at the top.
    static const TreePickerKind kind = [] {
        TreePickerKind k;
        k.formName = QStringLiteral("frmSelectDept");
        k.caption = QStringLiteral("部门资料选择");
        k.chooseCaption = QStringLiteral("选    择");
        k.treeName = QStringLiteral("TreeView1");
        k.table = QStringLiteral("UserTypeTable");
        k.keyField = QStringLiteral("UserTypeNo");
        k.nameField = QStringLiteral("UserTypeName");
        k.parentField = QStringLiteral("UserTypeParent");
        // Text style, top order and expansion are set only for this tree, so a change to the
        // descriptor's defaults reaches the other two trees but not this one.
        k.text = kelvo::ui::CategoryText::KeyAndName;
        k.topOrder = Qt::DescendingOrder;
        k.expandOnSelect = false;
        k.noSelectionWarning = QStringLiteral("没有可供选择的资料！");
        return k;
    }();
    return kind;
}

}  // namespace

// ---------------------------------------------------------------- lookup picker

TFrmSelectList::TFrmSelectList(LookupPickerKind kind, QWidget *parent, db::Database *db)
    : QDialog(parent), m_kind(std::move(kind)), m_db(db)
{
    // Set first because the column layout, the grid settings and the grid dialog are looked up
    // under objectName(), and the list may already be read at the end of this constructor.
    setObjectName(m_kind.formName);
    setWindowTitle(m_kind.caption);
    setModal(true);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    SelectButton = ui::barButton(ToolBar1, QStringLiteral("SelectButton"), QStringLiteral("选择"));
    if (m_kind.searchButton)
        SearchAction = ui::barButton(ToolBar1, QStringLiteral("SearchButton"), QStringLiteral("查询"));
    GridSetButton = ui::barButton(ToolBar1, QStringLiteral("GridSetButton"), QStringLiteral("设置栏位"));
    if (m_kind.editButton)
        EditButton = ui::barButton(ToolBar1, QStringLiteral("EditButton"), QStringLiteral("编辑"));
    CloseButton = ui::barButton(ToolBar1, QStringLiteral("CloseButton"), QStringLiteral("关闭"));
    connect(SelectButton, &QAction::triggered, this, &TFrmSelectList::SelectButtonClick);
    connect(GridSetButton, &QAction::triggered, this, &TFrmSelectList::GridSetButtonClick);
    // reject() ends in done(), so closing without a choice still saves the grid layout and the
    // window bounds.
    connect(CloseButton, &QAction::triggered, this, &QDialog::reject);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    lay->addWidget(ToolBar1);
    // Only a kind with search fields gets the strip. Code that uses ComboBox1 tests it for null,
    // and Edit1 exists exactly when ComboBox1 does.
    if (!m_kind.searchFields.isEmpty()) {
        auto *strip = new QWidget(this);
        auto *h = new QHBoxLayout(strip);
        h->setContentsMargins(6, 2, 6, 2);
        h->addWidget(new QLabel(QStringLiteral("查询栏位"), strip));
        ComboBox1 = new QComboBox(strip);
        ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
        ComboBox1->setMinimumWidth(140);
        // Added in descriptor order, so the current index can be used directly on searchFields.
        for (const SearchField &f : m_kind.searchFields)
            ComboBox1->addItem(f.caption);
        ComboBox1->setCurrentIndex(m_kind.defaultSearchField);
        h->addWidget(ComboBox1);
        h->addWidget(new QLabel(QStringLiteral("查询关键字"), strip));
        Edit1 = new QLineEdit(strip);
        Edit1->setObjectName(QStringLiteral("Edit1"));
        h->addWidget(Edit1, 1);
        SpeedButton1 = new QPushButton(strip);
        SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
        SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
        // Push buttons in a QDialog are auto-default, so Enter could also click this one; the
        // keyword box has its own Enter handling and would then search twice.
        SpeedButton1->setAutoDefault(false);
        h->addWidget(SpeedButton1);
        lay->addWidget(strip);
        connect(SpeedButton1, &QPushButton::clicked, this, &TFrmSelectList::SpeedButton1Click);
        ui::onEnter(Edit1, this, [this] { SpeedButton1Click(); });
    }
    DBGridEh1 = new kelvo::ui::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setFormName(m_kind.formName);
    lay->addWidget(DBGridEh1, 1);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    lay->addWidget(StatusBar1);
    resize(760, 460);
    connect(DBGridEh1, &kelvo::ui::DataGrid::rowDoubleClicked, this, &TFrmSelectList::SelectButtonClick);
    connect(DBGridEh1, &kelvo::ui::DataGrid::currentRowChanged, this, &TFrmSelectList::updateStatus);
    // Moving the row and reloading the data both change what the status text says, so both signals
    // lead to updateStatus.
    connect(DBGridEh1, &kelvo::ui::DataGrid::dataReloaded, this, &TFrmSelectList::updateStatus);
    // While this constructor runs, an inputCondition of a derived class is not in effect yet. A
    // kind that depends on it, as the partner picker does through ShowType, must set listWhenShown
    // and leave the first read to showEvent.
    if (!m_kind.listWhenShown)
        reloadList();
}

// A database passed to the constructor wins over the application's own; it is not owned here and
// has to outlive the dialog.
db::Database &TFrmSelectList::database() const { return m_db ? *m_db : appDb(); }

QString TFrmSelectList::selectedColumn() const
{
    // Empty both when there is no combo box and when the chosen entry has no column; search()
    // rules out the first case before it asks.
    const int i = ComboBox1 ? ComboBox1->currentIndex() : -1;
    return (i >= 0 && i < m_kind.searchFields.size()) ? m_kind.searchFields[i].column : QString();
}

QString TFrmSelectList::statement(const QStringList &conditions) const
{
    // Conditions are pasted in as SQL text, so anything the user types must travel as a bound
    // parameter and not through this list. Empty conditions drop out, and with none left there is
    // no Where.
    QString sql = QStringLiteral("Select * From ") + m_kind.view;
    QStringList where;
    for (const QString &c : conditions)
        if (!c.isEmpty())
            where << QLatin1Char('(') + c + QLatin1Char(')');
    if (!where.isEmpty())
        sql += QStringLiteral(" Where ") + where.join(QStringLiteral(" and "));
    if (!m_kind.order.isEmpty())
        sql += QStringLiteral(" Order by ") + m_kind.order;
    return sql;
}

void TFrmSelectList::reloadList()
{
    // Tells showEvent that the list has been read, so that a list read in the constructor or by an
    // earlier show is not read again.
    m_listed = true;
    openList(statement({m_kind.listCondition, inputCondition()}));
}

void TFrmSelectList::search()
{
    const int i = ComboBox1 ? ComboBox1->currentIndex() : -1;
    // A picker without search fields ends here with its list unchanged.
    if (i < 0 || i >= m_kind.searchFields.size())
        return;
    const QString column = selectedColumn();
    // An entry without a column lists everything again, whatever the keyword.
    if (column.isEmpty()) {
        reloadList();
        return;
    }
    // Edit1 may be used without a test, since a valid combo box index means the strip was built.
    const QString keyword = m_kind.trimKeyword ? Edit1->text().trimmed() : Edit1->text();
    // The column name comes from the descriptor and only the keyword from the user. For 单位名称 and
    // "ab" the conditions are "CustomerName like :A1" with the escape clause, the enabled test and
    // the ShowType test, with A1 bound to the contains-pattern of "ab". likeContains and
    // likeEscape belong together: the first escapes wildcards in the keyword, the second names the
    // escape character.
    openList(statement({column + QStringLiteral(" like :A1") + dialect::likeEscape(), m_kind.searchCondition,
                        inputCondition()}),
             {{QStringLiteral("A1"), dialect::likeContains(keyword)}});
}

void TFrmSelectList::openList(const QString &sql, const QList<QPair<QString, QVariant>> &params)
{
    // The columns are set up again after each read, for the first list and for searches alike.
    DBGridEh1->open(sql, params, &database());
    kelvo::ui::BuildGridColumns(objectName(), DBGridEh1, &database());
    updateStatus();
}

void TFrmSelectList::updateStatus()
{
    const int rows = DBGridEh1->rowCount();
    QString text = rows == 0 ? m_kind.noRowsText : m_kind.rowsText;
    // Plain replacement is used because a text may hold neither, one or both marks, which
    // QString::arg would complain about. For the item picker, 25 rows with current row 4 read
    // 共有25条记录，当前处在第5条！
    text.replace(QLatin1String("%1"), QString::number(rows));
    text.replace(QLatin1String("%2"), QString::number(DBGridEh1->currentRow() + 1));
    StatusBar1->showMessage(text);
}

void TFrmSelectList::SelectButtonClick()
{
    // Also reached by a double click. Without a current row the dialog warns and stays open, and
    // the Selected fields keep their values.
    if (DBGridEh1->isEmpty() || DBGridEh1->currentRow() < 0) {
        msgWarning(m_kind.emptyWarning, this);
        return;
    }
    // Copied out before accept() so that the caller can read the choice from the dialog after
    // exec() has returned, without touching the grid.
    SelectedNo = DBGridEh1->currentValue(m_kind.keyColumn).toString();
    SelectedName = DBGridEh1->currentValue(m_kind.nameColumn).toString();
    accept();
}

void TFrmSelectList::SpeedButton1Click()
{
    // This runs as a slot, and Qt does not support exceptions passing through its event loop, so a
    // database error is turned into a message here and the dialog stays usable.
    try {
        search();
    } catch (const db::DbError &e) {
        kelvo::ui::msgFailure(e, this);
    }
}

void TFrmSelectList::GridSetButtonClick() { kelvo::ui::ShowGridSetDialog(objectName(), DBGridEh1, this); }

void TFrmSelectList::showEvent(QShowEvent *e)
{
    // By now the caller has been able to set ShowType, so a delayed first read sees the right
    // inputCondition.
    if (!m_listed)
        reloadList();
    QDialog::showEvent(e);
    // Comes after the base call, because QDialog::showEvent may position the dialog itself and
    // would override restored bounds.
    kelvo::ui::LoadFormBounds(this);
}

void TFrmSelectList::done(int r)
{
    // accept(), reject() and closing the window all pass through done(), so the layout is saved
    // however the dialog ends. It is stored per user and form name.
    kelvo::ui::SaveGridSettings(login().CurrentUserNo, objectName(), DBGridEh1, &database());
    kelvo::ui::SaveFormBounds(this);
    // Last, since this hides the dialog and ends exec().
    QDialog::done(r);
}

TFrmSelectCustomer::TFrmSelectCustomer(QWidget *parent, db::Database *db) : TFrmSelectList(partnerPicker(), parent, db)
{
}

QString TFrmSelectCustomer::inputCondition() const
{
    // 1 lists suppliers and 2 customers, each together with partners that are both; any other
    // value sets no limit. The Or is left bare because statement() puts each condition in
    // parentheses. Without those, "enabled and 厂商 Or 客户/厂商" would let disabled 客户/厂商 partners
    // through.
    switch (ShowType) {
    case 1:
        return QStringLiteral("CustomerType='厂商' Or CustomerType ='客户/厂商'");
    case 2:
        return QStringLiteral("CustomerType='客户' Or CustomerType ='客户/厂商'");
    default:
        return {};
    }
}

TFrmSelectItem::TFrmSelectItem(QWidget *parent, db::Database *db) : TFrmSelectList(itemPicker(), parent, db) {}

TFrmSelectUser::TFrmSelectUser(QWidget *parent, db::Database *db) : TFrmSelectList(employeePicker(), parent, db) {}

TFrmSelectWarehouse::TFrmSelectWarehouse(QWidget *parent, db::Database *db)
    : TFrmSelectList(warehousePicker(), parent, db)
{
    // The base constructor has already created the button, as the warehouse descriptor sets
    // editButton.
    connect(EditButton, &QAction::triggered, this, &TFrmSelectWarehouse::EditButtonClick);
}

void TFrmSelectWarehouse::EditButtonClick()
{
    // The warehouse list opens without a permission test of its own. The
    // picker is modal, so the list is shown as a modal window of its own;
    // the picker reads its list again once that window has closed.
    const kelvo::ui::ScreenInfo *info = kelvo::ui::ScreenRegistry::instance().find(QStringLiteral("FrmWarehouse"));
    // If the screen is not registered or cannot be created, the button does nothing and the list
    // is not read again.
    if (!info || !info->create)
        return;
    // A guarded pointer, because the window deletes itself; it turns null at that moment and can
    // still be tested after show().
    QPointer<QWidget> w = info->create(nullptr);
    if (!w)
        return;
    // The loop below ends on destroyed. Without this attribute closing would merely hide the
    // window, and the loop would go on waiting.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    // Connected before show() so that the signal cannot be missed once the window is up.
    connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
    w->show();
    // If the window is already gone after show(), nothing would be left to end the loop, so it is
    // not entered.
    if (w)
        loop.exec();
    reloadList();
}

// ---------------------------------------------------------------- tree picker

TFrmSelectTree::TFrmSelectTree(TreePickerKind kind, QWidget *parent, db::Database *db)
    : QDialog(parent), m_kind(std::move(kind))
{
    // The database is not kept in this class; it goes straight to the tree below.
    setObjectName(m_kind.formName);
    setWindowTitle(m_kind.caption);
    setModal(true);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    SelectButton = ui::barButton(ToolBar1, QStringLiteral("SelectButton"), m_kind.chooseCaption);
    CloseButton = ui::barButton(ToolBar1, QStringLiteral("CloseButton"), QStringLiteral("关闭"));
    connect(SelectButton, &QAction::triggered, this, &TFrmSelectTree::SelectButtonClick);
    connect(CloseButton, &QAction::triggered, this, &QDialog::reject);
    Tree = new kelvo::ui::TCategoryTree(this, db);
    Tree->setObjectName(m_kind.treeName);
    // Style, order, expansion and source are all set before the single reload(), so that the tree
    // is filled with them in force.
    Tree->setTextStyle(m_kind.text);
    Tree->setTopOrder(m_kind.topOrder);
    Tree->setExpandOnSelect(m_kind.expandOnSelect);
    Tree->setSource(m_kind.table, m_kind.keyField, m_kind.nameField, m_kind.parentField);
    Tree->reload();
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(ToolBar1);
    lay->addWidget(Tree);
    resize(360, 420);
}

void TFrmSelectTree::SelectButtonClick()
{
    // Nothing is preselected on the user's behalf here: without a selected node the dialog warns
    // and stays open.
    if (!Tree->hasSelection()) {
        msgWarning(m_kind.noSelectionWarning, this);
        return;
    }
    // Only the key is handed out; a caller that needs the category's name has to look it up.
    SelectedKey = Tree->currentKey();
    accept();
}

TfrmSelectItemType::TfrmSelectItemType(QWidget *parent, db::Database *db)
    : TFrmSelectTree(itemTypePicker(), parent, db)
{
}

TfrmSelectCustomerType::TfrmSelectCustomerType(QWidget *parent, db::Database *db)
    : TFrmSelectTree(partnerTypePicker(), parent, db)
{
}

TfrmSelectDept::TfrmSelectDept(QWidget *parent, db::Database *db) : TFrmSelectTree(departmentPicker(), parent, db) {}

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

// Each pair is a field name and its heading. No query is made here, and the form name differs from
// that of TFrmSelectItem although both dialogs carry the same title.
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

}  // namespace kelvo::entry

#include "moc_selectpickers.cpp"
