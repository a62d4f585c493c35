/*
 * Maintains simple lists, such as units or payment types, in one dialog that works on the first
 * column of whichever table it is given. runPublicFirstField checks the permission, finds the
 * table's entry and sets the dialog's public fields before showing it, as FormShow reads them on
 * the first show event. Mode then steers everything: 0 is browsing, 1 adding and 2 editing. While
 * it is not 0, the grid is disabled and its signals leave the edit field alone. Writes go through
 * the firm functions with the acting user, and a successful one reloads the grid.
 */
#include "admin/frmpublicfirstfield.h"

#include "core/appcontext.h"
#include "core/firmsettings.h"
#include "core/helpers.h"
#include "core/mastertexts.h"
#include "core/rights.h"
#include "platform/barbutton.h"
#include "platform/datagrid.h"
#include "platform/messagebox.h"
#include "platform/session.h"

#include <QAction>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace kelvo::admin {

namespace {


}  // namespace

// The tables this dialog may open, each with its title and the longest text allowed. A table that
// is not listed cannot be reached through runPublicFirstField.
const QList<PublicFirstFieldConfig> &publicFirstFieldConfigs()
{
    static const QList<PublicFirstFieldConfig> configs = {
        {QStringLiteral("商品单位资料"), QStringLiteral("ItemUnitTable"), 10},
        {QStringLiteral("商品存放区域"), QStringLiteral("ItemAreaTable"), 10},
        {QStringLiteral("商品包装方式"), QStringLiteral("ItemPackTable"), 30},
        {QStringLiteral("商品规格资料"), QStringLiteral("ItemSpecTable"), 30},
        {QStringLiteral("付款方式资料"), QStringLiteral("PaymentTypeTable"), 20},
        {QStringLiteral("发票类型资料"), QStringLiteral("InvoiceTypeTable"), 20},
        {QStringLiteral("货币类型资料"), QStringLiteral("MoneyTypeTable"), 20},
        {QStringLiteral("员工职务资料"), QStringLiteral("UserGradeTable"), 20},
        {QStringLiteral("费用类型资料"), QStringLiteral("OtherPaymentTypeTable"), 30},
        {QStringLiteral("收入类型资料"), QStringLiteral("OtherAcceptTypeTable"), 30},
        {QStringLiteral("客户厂商等级"), QStringLiteral("CustomerGradeTable"), 30},
        {QStringLiteral("客户厂商区域"), QStringLiteral("CustomerAreaTable"), 30},
    };
    return configs;
}

// Returns false both without permission, after a warning, and for an unknown table, without one.
// True means only that the dialog was shown, not that anything was changed.
bool runPublicFirstField(QWidget *parent, const QString &tableName)
{
    if (!HasPermission(QStringLiteral("FrmPublicFirstField"))) {
        ui::msgWarning(QStringLiteral("您不具备使用本程式的权限！"), parent);
        return false;
    }
    for (const PublicFirstFieldConfig &c : publicFirstFieldConfigs()) {
        // Upper and lower case do not matter: "itemunittable" finds ItemUnitTable and its limit of
        // 10 characters. The name from the list is the one passed on.
        if (c.tableName.compare(tableName, Qt::CaseInsensitive) != 0)
            continue;
        TFrmPublicFirstField dlg(parent);
        dlg.Title = c.title;
        dlg.TableName = c.tableName;
        dlg.MaxLength = c.maxLength;
        dlg.exec();
        return true;
    }
    return false;
}

TFrmPublicFirstField::TFrmPublicFirstField(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmPublicFirstField"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    BarManager = new QToolBar(this);
    BarManager->setObjectName(QStringLiteral("BarManager"));
    BarManager->setToolButtonStyle(Qt::ToolButtonTextOnly);
    BarManager->setMovable(false);
    AddButton = ui::barButton(BarManager, QStringLiteral("AddButton"), QStringLiteral("新增"));
    EditButton = ui::barButton(BarManager, QStringLiteral("EditButton"), QStringLiteral("修改"));
    DeleteButton = ui::barButton(BarManager, QStringLiteral("DeleteButton"), QStringLiteral("删除"));
    BarManager->addSeparator();
    SaveButton = ui::barButton(BarManager, QStringLiteral("SaveButton"), QStringLiteral("保存"));
    CancelButton = ui::barButton(BarManager, QStringLiteral("CancelButton"), QStringLiteral("取消"));
    BarManager->addSeparator();
    ExportButton = ui::barButton(BarManager, QStringLiteral("ExportButton"), QStringLiteral("导出"));
    CloseButton = ui::barButton(BarManager, QStringLiteral("CloseButton"), QStringLiteral("退出"));

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    DBGridEh1 = new kelvo::ui::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));

    auto *row = new QHBoxLayout;
    row->setContentsMargins(8, 6, 8, 6);
    row->addWidget(Label1);
    row->addWidget(Edit1, 1);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(BarManager);
    lay->addLayout(row);
    lay->addWidget(DBGridEh1, 1);
    resize(420, 420);

    connect(AddButton, &QAction::triggered, this, &TFrmPublicFirstField::AddButtonClick);
    connect(EditButton, &QAction::triggered, this, &TFrmPublicFirstField::EditButtonClick);
    connect(DeleteButton, &QAction::triggered, this, &TFrmPublicFirstField::DeleteButtonClick);
    connect(SaveButton, &QAction::triggered, this, &TFrmPublicFirstField::SaveButtonClick);
    connect(CancelButton, &QAction::triggered, this, &TFrmPublicFirstField::CancelButtonClick);
    connect(ExportButton, &QAction::triggered, this, &TFrmPublicFirstField::ExportButtonClick);
    connect(CloseButton, &QAction::triggered, this, &QDialog::reject);
    // Both signals lead to the same slot, since a reload can change the current value without the
    // row number changing.
    connect(DBGridEh1, &kelvo::ui::DataGrid::currentRowChanged, this, &TFrmPublicFirstField::DataSource1DataChange);
    connect(DBGridEh1, &kelvo::ui::DataGrid::dataReloaded, this, &TFrmPublicFirstField::DataSource1DataChange);
}

TFrmPublicFirstField::~TFrmPublicFirstField() = default;

void TFrmPublicFirstField::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Runs the set-up once, at the first showing. It cannot be done in the constructor, because
    // Title, TableName and MaxLength are set after that.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// Reads the rights, then finds the real table and column names and opens the grid on them. The
// flags must be set before the closing DataSource1DataChange, which enables the buttons by them.
void TFrmPublicFirstField::FormShow()
{
    const FormRights r = ReadFormRights(QStringLiteral("FrmPublicFirstField"));
    AddFlag = r.add;
    EditFlag = r.edit;
    DeleteFlag = r.remove;
    ExportFlag = r.exportData;
    setWindowTitle(Title + QStringLiteral("维护"));
    Label1->setText(Title);
    // A limit of 0 or less means none is set; 32767 is QLineEdit's own default.
    Edit1->setMaxLength(MaxLength > 0 ? MaxLength : 32767);
    Mode = 0;
    try {
        db::Database &db = appDb();
        m_table = db.canonicalTable(TableName);
        const QStringList cols = db.columns(m_table);
        // The list is held in the table's first column, whatever its name; value(0) gives an empty
        // string instead of failing when there are no columns.
        m_field = cols.value(0);
        const bool hasSeq = cols.contains(QStringLiteral("SEQ"), Qt::CaseInsensitive);
        // Tables with a SEQ column are sorted by it first and by the text within equal numbers;
        // the others by the text alone. The names are put into the statement as they are, so they
        // have to come from the database's own catalogue and not from input.
        DBGridEh1->open(QStringLiteral("Select %1 From %2 Order by %3").arg(m_field, m_table,
                        hasSeq ? QStringLiteral("SEQ, ") + m_field : m_field));
        kelvo::ui::GridColumn c;
        c.fieldName = m_field;
        c.title = Title;
        c.width = qMax(60, DBGridEh1->width() - 30);
        DBGridEh1->setColumns({c});
    } catch (const std::exception &e) {
        // An empty m_table marks the dialog as not opened: setBrowse then keeps the add button off
        // and AddButtonClick returns at once.
        m_table.clear();
        ui::msgFailure(e, this);
    }
    DataSource1DataChange();
}

// Switches between browsing and entering text. Save and cancel are on exactly when the other
// actions are off, and the grid is locked during entry so that the row being edited stays the
// current one.
void TFrmPublicFirstField::setBrowse(bool browse)
{
    const bool empty = DBGridEh1->isEmpty();
    const bool open = !m_table.isEmpty();
    AddButton->setEnabled(browse && open && AddFlag);
    EditButton->setEnabled(browse && !empty && EditFlag);
    DeleteButton->setEnabled(browse && !empty && DeleteFlag);
    ExportButton->setEnabled(browse && !empty && ExportFlag);
    SaveButton->setEnabled(!browse);
    CancelButton->setEnabled(!browse);
    DBGridEh1->setEnabled(browse);
}

// Shows the current row in the edit field and returns to browsing. While text is being entered it
// does nothing, as a grid signal would otherwise overwrite what the user has typed.
void TFrmPublicFirstField::DataSource1DataChange()
{
    if (Mode != 0)
        return;
    Edit1->setText(DBGridEh1->currentRow() >= 0 ? DBGridEh1->currentValue(m_field).toString() : QString());
    Edit1->setEnabled(false);
    setBrowse(true);
}

void TFrmPublicFirstField::AddButtonClick()
{
    if (!AddFlag || m_table.isEmpty())
        return;
    // Set before the widgets change, so that a signal from the grid during the switch is already
    // ignored.
    Mode = 1;
    setBrowse(false);
    Edit1->setEnabled(true);
    Edit1->clear();
    Edit1->setFocus();
}

void TFrmPublicFirstField::EditButtonClick()
{
    // Without a current row there is no old value for SaveButtonClick to pass to changeFirstField.
    if (!EditFlag || DBGridEh1->currentRow() < 0)
        return;
    Mode = 2;
    Edit1->setEnabled(true);
    Edit1->selectAll();
    Edit1->setFocus();
    setBrowse(false);
}

// Saves according to Mode. After an error Mode stays as it is, so the text remains and can be
// corrected and saved again; refused or failing text is also selected for retyping.
void TFrmPublicFirstField::SaveButtonClick()
{
    if (Mode == 0)
        return;
    const QString value = Edit1->text().trimmed();
    db::Database &db = appDb();
    try {
        if (Mode == 1)
            firm::addFirstField(db, db.actingUser(), m_table, value);
        else
            firm::changeFirstField(db, db.actingUser(), m_table, DBGridEh1->currentValue(m_field), value);
    } catch (const RightRefused &e) {
        ui::msgWarning(e.message(), this);
        return;
    } catch (const masters::MasterTextRefused &e) {
        ui::msgWarning(e.message(), this);
        Edit1->selectAll();
        Edit1->setFocus();
        return;
    } catch (const std::exception &e) {
        ui::msgWarning(QStringLiteral("资料录入不合法可能是资料项目重复，请重新录入。"), e, this);
        Edit1->selectAll();
        Edit1->setFocus();
        return;
    }
    // Must come before reopen, which ends in DataSource1DataChange; with another mode that would
    // return early and leave the dialog in entry state.
    Mode = 0;
    reopen(value);
}

// Reloads the grid and moves to the row with the given text. A failed reload is reported, and the
// buttons are still brought up to date afterwards. If no row matches, the position is left to the
// grid.
void TFrmPublicFirstField::reopen(const QString &selectValue)
{
    try {
        DBGridEh1->reopen();
    } catch (const std::exception &e) {
        ui::msgFailure(e, this);
    }
    for (int i = 0; i < DBGridEh1->rowCount(); ++i)
        if (DBGridEh1->value(i, m_field).toString() == selectValue)
            DBGridEh1->setCurrentRow(i);
    DataSource1DataChange();
}

void TFrmPublicFirstField::DeleteButtonClick()
{
    // Besides the right, it needs a current row and browsing mode, since deleting during an edit
    // would remove the entry being edited.
    if (!DeleteFlag || DBGridEh1->currentRow() < 0 || Mode != 0)
        return;
    if (!ui::msgQuestion(QStringLiteral("确定要删除当前记录吗？"), this))
        return;
    db::Database &db = appDb();
    try {
        firm::deleteFirstField(db, db.actingUser(), m_table, DBGridEh1->currentValue(m_field));
    } catch (const RightRefused &e) {
        ui::msgWarning(e.message(), this);
        return;
    } catch (const std::exception &e) {
        ui::msgWarning(QStringLiteral("作业删除过程中发生错误，请您稍候再试。"), e, this);
        return;
    }
    // There is no entry to return to after a deletion, so an empty text is passed.
    reopen(QString());
}

// Nothing has been written yet, so going back to mode 0 and showing the current row again discards
// the input.
void TFrmPublicFirstField::CancelButtonClick()
{
    Mode = 0;
    DataSource1DataChange();
}

void TFrmPublicFirstField::ExportButtonClick()
{
    if (!ExportFlag)
        return;
    const auto &types = kelvo::ui::DataGrid::exportTypes();
    QStringList filters;
    for (const auto &t : types)
        filters << t.filter;
    QString selected = filters.first();
    QString name = QFileDialog::getSaveFileName(this, QString(), QString(), filters.join(QStringLiteral(";;")), &selected);
    if (name.isEmpty())
        return;
    // The chosen filter decides the format. If the file dialog returns a filter text that is not
    // in the list, indexOf gives -1 and qMax turns it into 0, the first type.
    const int i = qMax(0, int(filters.indexOf(selected)));
    name = ui::DataGrid::exportFileName(name, types.at(i).suffix);
    if (!DBGridEh1->exportTo(name, types.at(i).format))
        ui::msgError(DBGridEh1->errorString(), this);
}

}  // namespace kelvo::admin

#include "moc_frmpublicfirstfield.cpp"
