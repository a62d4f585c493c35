/*
 * Adds, changes and deletes the rows of a category tree, with table, columns and texts taken from
 * a CategoryTypeKind. The first show runs FormShow, which fills the boxes according to Tag;
 * BitBtn1Click then checks the input, writes through the functions in masters and emits saved.
 * Adding keeps the dialog open for the next row, while modifying closes it. Deleting needs no
 * dialog and is the free function deleteCategoryType. Writes go through writeChecked together with
 * a check of the acting user's right.
 */
#include "masterdata/frmcategorytype.h"

#include "core/mastertexts.h"
#include "core/appcontext.h"
#include "core/rightcheck.h"
#include "db/database.h"
#include "db/sql.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace kelvo::masterdata {

using kelvo::ui::msgError;
using kelvo::ui::msgQuestion;
using kelvo::ui::msgWarning;

namespace {

// Hands the Enter key to a callback along with the object that received it. When the callback
// returns true the key is swallowed; otherwise it reaches the widget as usual.
class EnterFilter : public QObject {
public:
    EnterFilter(QObject *parent, std::function<bool(QObject *)> fn) : QObject(parent), m_fn(std::move(fn)) {}

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            // Qt reports the main Enter key as Key_Return and the one on the number pad as
            // Key_Enter, so both are tested.
            const int k = static_cast<QKeyEvent *>(e)->key();
            if ((k == Qt::Key_Return || k == Qt::Key_Enter) && m_fn(o))
                return true;
        }
        return false;
    }

private:
    std::function<bool(QObject *)> m_fn;
};

// "Select <what> From <table> Where <key>=:A1"
QString byKey(const CategoryTypeKind &k, const QString &what)
{
    // Table and column names are joined into the text and must therefore be fixed names from the
    // kind. The key value is left to the caller, who binds it as A1.
    return QStringLiteral("Select ") + what + QStringLiteral(" From ") + k.table + QStringLiteral(" Where ") +
           k.keyColumn + QStringLiteral("=:A1");
}

}  // namespace

// The kind is kept by reference, not copied, so it has to outlive the dialog.
TFrmCategoryType::TFrmCategoryType(const CategoryTypeKind &kind, QWidget *parent, db::Database *db)
    : QDialog(parent), m_kind(kind), m_db(db)
{
    setObjectName(kind.objectName);
    setWindowTitle(kind.title);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // Closing leaves the object alive, so its fields can still be read afterwards and its parent
    // or creator has to delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(20);
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setMaxLength(30);
    ParentBox = new kelvo::ui::TLookupBox(this);
    ParentBox->setObjectName(kind.parentBoxName);
    ParentBox->setLookup(
        kelvo::ui::TLookupBox::sqlLookup(byKey(kind, QStringLiteral("*")), kind.keyColumn, kind.nameColumn, m_db));
    // pickParent is called without a test for null, so each kind used with this dialog must supply
    // one.
    ParentBox->setPicker([this]() -> QString { return m_kind.pickParent(this, m_db); });

    auto *form = new QFormLayout;
    form->addRow(kind.numberLabel, Edit1);
    form->addRow(kind.nameLabel, Edit2);
    form->addRow(kind.parentLabel, ParentBox);

    BitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("取消"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a line edit
    // would then press one. Here Enter moves the focus instead.
    BitBtn1->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(buttons);
    setMinimumWidth(340);

    connect(BitBtn1, &QPushButton::clicked, this, &TFrmCategoryType::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // Enter walks from number to name to parent, and on to the OK button when the kind asks for
    // it.
    auto *enter = new EnterFilter(this, [this](QObject *o) {
        if (o == Edit1) {
            Edit2->setFocus();
            return true;
        }
        if (o == Edit2) {
            ParentBox->setFocus();
            return true;
        }
        if (o == ParentBox && m_kind.enterInParentGoesToOk) {
            BitBtn1->setFocus();
            return true;
        }
        return false;
    });
    Edit1->installEventFilter(enter);
    Edit2->installEventFilter(enter);
    // Without the filter, Enter in the parent box is left to the box itself.
    if (kind.enterInParentGoesToOk)
        ParentBox->installEventFilter(enter);
}

db::Database &TFrmCategoryType::database() const { return m_db ? *m_db : appDb(); }

void TFrmCategoryType::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The flag keeps a later show from overwriting what the user has typed; it is set before
    // FormShow runs.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// Tag, CurrentTypeNo and ParentPreset must be set before this runs. It either empties the boxes
// for a new row or loads the row to be changed.
void TFrmCategoryType::FormShow()
{
    const QString nameSql = byKey(m_kind, m_kind.nameColumn);
    if (Tag == 1) {
        Edit1->clear();
        Edit2->clear();
        ParentBox->clearRecord();
        if (!ParentPreset.isEmpty()) {
            const QVariant name = database().scalar(nameSql, {{QStringLiteral("A1"), ParentPreset}});
            // A preset number that finds no row leaves the parent box empty.
            if (name.isValid())
                ParentBox->setRecord(ParentPreset, name.toString());
        }
        Edit1->setFocus();
        return;
    }
    // The number is the key by which the row is found and saved, so it is locked while modifying.
    Edit1->setEnabled(false);
    const std::optional<QSqlRecord> q =
        db::firstRow(database(), byKey(m_kind, QStringLiteral("*")), {{QStringLiteral("A1"), CurrentTypeNo}});
    // If the row no longer exists the boxes are left as they are.
    if (q) {
        Edit1->setText(q->value(m_kind.keyColumn).toString());
        Edit2->setText(q->value(m_kind.nameColumn).toString());
        const QString parent = q->value(m_kind.parentColumn).toString();
        const QVariant name = database().scalar(nameSql, {{QStringLiteral("A1"), parent}});
        // A top-level category has an empty parent, and a parent number may find no row; in both
        // cases the box is cleared.
        if (!parent.isEmpty() && name.isValid())
            ParentBox->setRecord(parent, name.toString());
        else
            ParentBox->clearRecord();
    }
    Edit2->setFocus();
}

bool TFrmCategoryType::isInSubtree(db::Database &db, const CategoryTypeKind &kind, const QString &typeNo,
                                   const QString &candidate)
{
    // The kind contributes just its master value here; the walk through the tree belongs to
    // masters.
    return masters::isInCategorySubtree(db, kind.master, typeNo, candidate);
}

void TFrmCategoryType::BitBtn1Click()
{
    // A parent being typed is looked up first, as leaving the box would.
    if (ParentBox->hasFocus())
        ParentBox->leave();
    // The parent's number is in the box's Hint, since its text shows the name. Comparing the text
    // would test the wrong value.
    const QString number = Edit1->text();
    const QString parent = ParentBox->Hint();
    if (number == parent) {
        msgError(m_kind.sameAsParent, this);
        return;
    }
    db::Database &d = database();
    if (Tag == 1) {
        if (number.trimmed().isEmpty() || Edit2->text().trimmed().isEmpty()) {
            msgWarning(m_kind.emptyOnNew, this);
            Edit1->setFocus();
            return;
        }
        // Selected before the write, so that after a refusal that returns from a catch block the
        // user can type a new number straight away.
        Edit1->selectAll();
        Edit1->setFocus();
        masters::CategoryWriteRefusal refusal;
        try {
            // The first function checks the right to add, the second does the write and hands its
            // result out through refusal. A missing right arrives as RightRefused.
            writeChecked(d, [&] { requireCategoryRight(d, d.actingUser(), m_kind.master, Command::Add); },
                         [&] { refusal = masters::addCategory(d, m_kind.master, number, Edit2->text(), parent); });
        } catch (const RightRefused &e) {
            msgWarning(e.message(), this);
            return;
        } catch (const masters::MasterTextRefused &e) {
            msgWarning(e.message(), this);
            return;
        } catch (const db::DbError &e) {
            // Refused by the database after the check: taken by a category
            // another workstation added meanwhile (the write is rolled back).
            bool taken = false;
            // This second query can fail too, for instance when the connection is lost. Its error
            // is dropped so that the original one in e is reported.
            try {
                taken = masters::categoryTaken(d, m_kind.master, number);
            } catch (const db::DbError &) {
            }
            if (!taken) {
                msgWarning(QStringLiteral("作业新增过程中发生错误，请检查此编号是否已存在。"), e, this);
                return;
            }
            refusal = masters::CategoryWriteRefusal::Taken;
        }
        if (refusal == masters::CategoryWriteRefusal::Taken) {
            // The kind's suffix has to close the bracket opened here: number A01 starts the
            // message with 编号为【A01.
            msgWarning(QStringLiteral("编号为【") + number + m_kind.existsSuffix, this);
            Edit1->selectAll();
            Edit1->setFocus();
            return;
        }
        // Emitted for each added row while the dialog stays open, so a listener may be called
        // several times before it closes.
        emit saved(number);
        // Stays open with its values for the next type, the number
        // selected.
        Edit1->selectAll();
        Edit1->setFocus();
        return;
    }
    if (Edit2->text().trimmed().isEmpty()) {
        msgWarning(m_kind.emptyName, this);
        Edit2->selectAll();
        Edit2->setFocus();
        return;
    }
    // The parent must not lie inside the type's own subtree.
    if (isInSubtree(d, m_kind, CurrentTypeNo, parent)) {
        msgWarning(m_kind.parentInSubtree, this);
        ParentBox->setFocus();
        return;
    }
    masters::CategoryWriteRefusal refusal;
    try {
        writeChecked(d, [&] { requireCategoryRight(d, d.actingUser(), m_kind.master, Command::Edit); },
                     [&] { refusal = masters::modifyCategory(d, m_kind.master, CurrentTypeNo, Edit2->text(), parent); });
    } catch (const RightRefused &e) {
        msgWarning(e.message(), this);
        return;
    } catch (const masters::MasterTextRefused &e) {
        msgWarning(e.message(), this);
        return;
    } catch (const db::DbError &e) {
        msgWarning(QStringLiteral("作业修改过程中发生错误，请您稍候再试。"), e, this);
        return;
    }
    // modifyCategory can still report this after the check above has passed, for example when
    // another user moved a category in between. The dialog stays open for another choice.
    if (refusal == masters::CategoryWriteRefusal::ParentInSubtree) {
        msgWarning(m_kind.parentInSubtree, this);
        ParentBox->setFocus();
        return;
    }
    // Listeners run before the dialog closes. They receive CurrentTypeNo, which is the key the
    // write used.
    emit saved(CurrentTypeNo);
    accept();
}

// Runs from the cheapest test to the write: a number must be given, the category must be free to
// delete, and the user must agree. Message boxes are shown here, so the caller needs just the
// result.
bool deleteCategoryType(db::Database &d, const CategoryTypeKind &kind, const QString &typeNo, QWidget *parent)
{
    if (typeNo.isEmpty()) {
        msgWarning(kind.deleteNone, parent);
        return false;
    }
    // Turns a refusal into its message and returns true; None shows nothing and returns false.
    auto refused = [&](masters::CategoryRefusal r) {
        switch (r) {
        case masters::CategoryRefusal::None: return false;
        case masters::CategoryRefusal::HasChildren: msgWarning(kind.deleteHasChildren, parent); break;
        case masters::CategoryRefusal::HasMembers: msgWarning(kind.deleteHasMembers, parent); break;
        case masters::CategoryRefusal::Gone: msgWarning(masters::rowGoneText(), parent); break;
        }
        return true;
    };
    try {
        // The friendly answer first; the delete's transaction asks again.
        if (refused(masters::categoryRefusal(d, kind.master, typeNo)))
            return false;
        // No transaction of this function is open while the question waits, so the state may
        // change before the answer; the result of deleteCategory is therefore looked at again
        // below.
        if (!msgQuestion(kind.deleteQuestion, parent))
            return false;
        masters::CategoryRefusal r = masters::CategoryRefusal::None;
        writeChecked(d, [&] { requireCategoryRight(d, d.actingUser(), kind.master, Command::Delete); },
                     [&] { r = masters::deleteCategory(d, kind.master, typeNo); });
        // Gone meanwhile: the tree is read again all the same.
        return refused(r) ? r == masters::CategoryRefusal::Gone : true;
    } catch (const RightRefused &e) {
        msgWarning(e.message(), parent);
        return false;
    } catch (const db::DbError &e) {
        msgWarning(kind.deleteFailed, e, parent);
        return false;
    }
}

}  // namespace kelvo::masterdata

#include "moc_frmcategorytype.cpp"
