/*
 * Lists, edits and deletes movement reasons, treating direction and name together as the key of a
 * row. The list and its editor each detach the frame's handler from their button and connect their
 * own, which passes both key parts to the core's write functions inside writeWithRightResult. An
 * empty refusal text from there means success. After a save the editor has the list read again and
 * find the row by both parts. In the editor checkFields has to run before fieldValues, because it
 * fills the prefix that fieldValues returns.
 */
#include "masterdata/frmmovetype.h"

#include "core/mastertexts.h"
#include "core/rightcheck.h"
#include "core/documentkinds.h"
#include "core/masterwrites.h"
#include "db/sql.h"
#include "masterdata/registermasterdata.h"
#include "platform/datagrid.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace kelvo::masterdata {

using kelvo::ui::msgQuestion;
using kelvo::ui::msgWarning;

namespace {

// These texts are data as well as captions: the editor writes the chosen one into MoveType and
// finds a loaded row's direction by comparing with them. Changing one would leave rows stored with
// the former text unmatched.
const QString kIn = QStringLiteral("入库");
const QString kOut = QStringLiteral("出库");

}  // namespace

MasterListConfig moveTypeListConfig()
{
    MasterListConfig c;
    c.formName = QStringLiteral("FrmMoveType");
    c.caption = QStringLiteral("异动方式资料维护");
    c.table = QStringLiteral("MoveTypeTable");
    c.keyField = QStringLiteral("MoveName");
    // UserEditFlag is read along with the visible data because the editor's save takes it from the
    // current record as the version the user saw.
    c.columns = {QStringLiteral("MoveType"), QStringLiteral("MoveName"), QStringLiteral("MoveNote"),
                 QStringLiteral("UserEditFlag")};
    c.openSql = QStringLiteral("Select ") + c.columns.join(QLatin1Char(',')) +
                QStringLiteral(" From MoveTypeTable Order by MoveType,MoveName");
    c.orderBy = QStringLiteral("MoveType,MoveName");
    c.popupMenu = false;
    c.modifyEmptyWarning = QStringLiteral("没有可供修改的记录，您无法进行修改作业。");
    c.deleteEmptyWarning = QStringLiteral("没有可供删除的记录，您无法进行删除作业。");
    c.deleteQuestion = QStringLiteral("您确定要删除当前记录吗？");
    c.createEditor = [](TFrmMasterList *l) -> TFrmMasterEditor * { return new TFrmEditMoveType(l); };
    return c;
}

TFrmMoveType::TFrmMoveType(QWidget *parent, db::Database *db) : TFrmMasterList(moveTypeListConfig(), parent, db)
{
    // With a null slot this removes every connection from the action to this object. A handler
    // left over from the frame would otherwise run in addition to the one connected next.
    disconnect(DeleteButton, &QAction::triggered, this, nullptr);
    connect(DeleteButton, &QAction::triggered, this, &TFrmMoveType::DeleteButtonClick);
}

// Both columns are compared, so with 入库/A and 出库/A in the list, asking for 出库/A passes over the
// first. If no row matches, the current row stays where reopening the grid left it.
void TFrmMoveType::reloadAt(const QString &type, const QString &name)
{
    DBGridEh1->reopen();
    for (int r = 0; r < DBGridEh1->rowCount(); ++r)
        if (DBGridEh1->value(r, QStringLiteral("MoveType")).toString() == type &&
            DBGridEh1->value(r, QStringLiteral("MoveName")).toString() == name) {
            DBGridEh1->setCurrentRow(r);
            break;
        }
    // Runs after the search whether or not a row was found, since the rows were read again in
    // either case.
    DataSource1DataChange();
}

void TFrmMoveType::DeleteButtonClick()
{
    if (DBGridEh1->isEmpty() || DBGridEh1->currentRow() < 0) {
        msgWarning(config().deleteEmptyWarning, this);
        return;
    }
    const QVariantMap row = currentRecord();
    const QString type = row.value(QStringLiteral("MoveType")).toString();
    const QString name = row.value(QStringLiteral("MoveName")).toString();
    db::Database &d = database();
    // The order is direction, then name. Both were taken from the row before the question is
    // shown, so the delete refers to the row the user was asked about.
    const QStringList key{type, name};
    try {
        // The friendly answer first; the delete's transaction asks again.
        if (const QString refusal = masters::masterUsageRefusal(d, masters::Master::MoveType, key); !refusal.isEmpty()) {
            msgWarning(refusal, this);
            return;
        }
        if (!msgQuestion(config().deleteQuestion, this))
            return;
        const QString refusal =
            writeWithRightResult(d, d.actingUser(), config().formName, Command::Delete,
                                 [&] { return masters::deleteMasterRow(d, masters::Master::MoveType, key); });
        if (!refusal.isEmpty()) {
            msgWarning(refusal, this);
            // A row that is already gone falls through to removeCurrentRow after the message,
            // because the list still shows it. After any other refusal the row still exists and
            // has to stay in the list.
            if (refusal != masters::rowGoneText())
                return;
        }
    } catch (const RightRefused &e) {
        msgWarning(e.message(), this);
        return;
    } catch (const db::DbError &e) {
        msgWarning(config().deleteFailure, e, this);
        return;
    }
    removeCurrentRow();
}

TFrmEditMoveType::TFrmEditMoveType(TFrmMasterList *list)
    : TFrmMasterEditor(list, QStringLiteral("FrmEditMoveType"), QStringLiteral("异动方式编辑"), QStringLiteral("前一条"),
                       QStringLiteral("后一条"))
{
    ComboBox1 = new QComboBox(Body);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    Edit1 = new QLineEdit(Body);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(20);
    Edit2 = new QLineEdit(Body);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setMaxLength(2);
    Edit2->setMaximumWidth(60);
    Label4 = new QLabel(QStringLiteral(" 【可用于定义单据编码】"), Body);
    Label4->setObjectName(QStringLiteral("Label4"));
    // SpeedButton1 and SpeedButton2 are references to the frame's PriorButton and NextButton, so
    // these lines rename existing buttons and create none.
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));

    auto *grid = new QGridLayout(Body);
    grid->addWidget(new QLabel(QStringLiteral("异动方式"), Body), 0, 0);
    grid->addWidget(ComboBox1, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("异动名称"), Body), 1, 0);
    grid->addWidget(Edit1, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("异动说明"), Body), 2, 0);
    grid->addWidget(Edit2, 2, 1);
    grid->addWidget(Label4, 2, 2);
    grid->setColumnStretch(2, 1);
    setMinimumWidth(360);

    setEnterNext(ComboBox1, Edit1);
    setEnterNext(Edit1, Edit2);
    setEnterNext(Edit2, BitBtn1);
    // OK must lead to save alone, which writes by the old direction and name. The frame's own
    // handler is therefore detached before save is connected.
    disconnect(BitBtn1, &QPushButton::clicked, this, nullptr);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmEditMoveType::save);
}

void TFrmEditMoveType::clearFields()
{
    ComboBox1->clear();
    ComboBox1->addItems({kIn, kOut});
    // A new entry starts with 入库, the first of the two items.
    ComboBox1->setCurrentIndex(0);
    Edit1->clear();
    Edit2->clear();
}

void TFrmEditMoveType::LoadRecord(const QVariantMap &row)
{
    ComboBox1->clear();
    ComboBox1->addItems({kIn, kOut});
    // findText gives -1 for a direction that is neither of the two texts. The box then shows no
    // choice, and checkFields refuses the save until one is picked.
    ComboBox1->setCurrentIndex(ComboBox1->findText(row.value(QStringLiteral("MoveType")).toString()));
    Edit1->setText(row.value(QStringLiteral("MoveName")).toString());
    Edit2->setText(row.value(QStringLiteral("MoveNote")).toString());
}

// The argument is unnamed because adding and modifying are checked alike. The first failing check
// shows its message, puts the focus on its field and ends the method.
bool TFrmEditMoveType::checkFields(bool)
{
    if (Edit1->text().trimmed().isEmpty()) {
        msgWarning(QStringLiteral("异动名称不可为空，请您重新录入。"), this);
        Edit1->setFocus();
        return false;
    }
    if (ComboBox1->currentText() != kIn && ComboBox1->currentText() != kOut) {
        msgWarning(QStringLiteral("异动方式必需是入库或出库，请您重新选择。"), this);
        ComboBox1->setFocus();
        return false;
    }
    bool ok = false;
    // The prefix is checked against the chosen direction, so the direction has to be validated
    // first. The returned form is kept in m_prefix, and it is this, not the text in Edit2, that
    // gets written. When ok stays false, save stops before m_prefix is used.
    m_prefix = checkMoveTypePrefix(database(),
                                   ComboBox1->currentText() == kIn ? StockDirection::In : StockDirection::Out,
                                   Edit2->text(), &ok);
    if (!ok) {
        msgWarning(moveTypePrefixRefusal(), this);
        Edit2->selectAll();
        Edit2->setFocus();
        return false;
    }
    return true;
}

// Valid only after a successful checkFields, since m_prefix would otherwise still hold the result
// of an earlier check. The name is trimmed here just as in the check for an empty one.
QVariantMap TFrmEditMoveType::fieldValues() const
{
    return {{QStringLiteral("MoveType"), ComboBox1->currentText()},
            {QStringLiteral("MoveName"), Edit1->text().trimmed()},
            {QStringLiteral("MoveNote"), m_prefix}};
}

void TFrmEditMoveType::save()
{
    auto *l = qobject_cast<TFrmMoveType *>(list());
    // If the owner is not a TFrmMoveType, l is null and the save counts as an add. The modify
    // paths below can therefore use l without testing it.
    const bool add = Tag == 1 || !l;
    if (!checkFields(add))
        return;
    const QVariantMap v = fieldValues();
    const QString type = v.value(QStringLiteral("MoveType")).toString();
    const QString name = v.value(QStringLiteral("MoveName")).toString();
    db::Database &d = database();
    QVariantMap old;
    // The old key and version come from the list's current row, not from the fields, which may
    // already hold a new name. Renaming 入库/A to 入库/B gives oldName A and name B, so the write can
    // find the row under its former key.
    if (!add)
        old = l->currentRecord();
    bool changedMeanwhile = false;
    try {
        masters::MoveTypeWrite w;
        w.type = type;
        w.name = name;
        w.note = m_prefix;
        w.add = add;
        if (!add) {
            w.oldType = old.value(QStringLiteral("MoveType")).toString();
            w.oldName = old.value(QStringLiteral("MoveName")).toString();
            w.seenVersion = old.value(QStringLiteral("UserEditFlag"));
        }
        const QString refusal =
            writeWithRightResult(d, d.actingUser(), QStringLiteral("FrmMoveType"), add ? Command::Add : Command::Edit,
                                 [&] { return masters::writeMoveType(d, w); });
        if (!refusal.isEmpty()) {
            // Two kinds of refusal part here: a changed row goes on to the throw below, while any
            // other one is shown at once and leaves the typed values in place for correction.
            if (refusal != masters::rowChangedText()) {
                // The name is taken: the failure's text, with the reason in
                // words of its own (not the database's), the typed name kept.
                Edit1->selectAll();
                Edit1->setFocus();
                ui::msgDetailed(add ? QStringLiteral("作业新增过程中发生错误，请您检查录入之项目是否有误。")
                                    : QStringLiteral("作业修改过程中发生错误，请检查录入之项目是否有误。"),
                                refusal, ui::MsgIcon::Warning, false, this);
                return;
            }
            // The flag tells the handler below that this failure came from another change to the
            // row, so that only this case reloads the list and the fields.
            changedMeanwhile = true;
            throw db::DbError(refusal);
        }
    } catch (const RightRefused &e) {
        msgWarning(e.message(), this);
        return;
    } catch (const masters::MasterTextRefused &e) {
        msgWarning(e.message(), this);
        // The most general handler has to stay last, as handlers are tried in order and it would
        // otherwise take the refusals above.
        return;
    } catch (const std::exception &e) {
        if (add) {
            Edit1->selectAll();
            Edit1->setFocus();
            msgWarning(QStringLiteral("作业新增过程中发生错误，请您检查录入之项目是否有误。"), e, this);
        } else {
            msgWarning(QStringLiteral("作业修改过程中发生错误，请检查录入之项目是否有误。"), e, this);
            Edit1->selectAll();
            Edit1->setFocus();
            if (changedMeanwhile) {
                // Reads the list again at the old key and loads the current row, replacing what
                // was typed. The next save then takes its version from the newly read record. With
                // an empty list the fields are left alone.
                l->reloadAt(old.value(QStringLiteral("MoveType")).toString(), old.value(QStringLiteral("MoveName")).toString());
                if (l->rowCount() > 0)
                    LoadRecord(l->currentRecord());
            }
        }
        return;
    }
    if (add) {
        // Without a matching list there is nothing to reposition, but rowAdded is still emitted.
        // It carries the name only, not the direction.
        if (l)
            l->reloadAt(type, name);
        emit rowAdded(name);
        // The fields keep their values for the next entry.
        ComboBox1->setFocus();
    } else {
        // Searches by the new key, since the row may have been renamed and sorted elsewhere.
        // Reading again also fetches the stored version, which a second save from this window
        // needs.
        l->reloadAt(type, name);
        kelvo::ui::msgInfo(QStringLiteral("资料成功修改。"), this);
    }
}

void registerFrmMoveType(ui::ScreenRegistry &screens)
{
    // The factory passes only the parent, so the database argument keeps its default of null.
    screens.add({QStringLiteral("FrmMoveType"), QStringLiteral("TFrmMoveType"),
                 kelvo::ui::ScreenKind::MdiChild,
                 [](QWidget *parent) -> QWidget * { return new TFrmMoveType(parent); }});
}

}  // namespace kelvo::masterdata

#include "moc_frmmovetype.cpp"
