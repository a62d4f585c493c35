// The document screen's commands: saving, deleting, auditing and
// cancelling an audit as one work each, and the tool bar's other commands.
#include "documents/documentform.h"
#include "platform/commandguard.h"
#include "platform/numberbox.h"
#include "platform/datebox.h"

#include <QRegularExpression>

#include "core/appcontext.h"
#include "core/goodsaudit.h"
#include "core/helpers.h"
#include "core/lineamounts.h"
#include "core/moneyposting.h"
#include "platform/session.h"
#include "core/numbering.h"
#include "core/purchasesave.h"
#include "core/rightcheck.h"
#include "core/rowversion.h"
#include "core/stockposting.h"
#include "db/cancellablework.h"
#include "db/dblog.h"
#include "db/sql.h"
#include "platform/gridsettings.h"
#include "platform/linegrid.h"
#include "platform/lookupbox.h"
#include "platform/screenregistry.h"
#include "platform/textentry.h"
#include "platform/formopener.h"
#include "platform/messagebox.h"
#include "platform/typedentry.h"
#include "platform/userdefineclass.h"
#include "report/frmreportselect.h"

#include <exception>
#include <optional>
#include <stdexcept>
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDynamicPropertyChangeEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace kelvo::documents {

namespace {

// Looks up the hook of type F registered under the form's name. SearchButtonClick, SetButtonClick
// and SelectButtonClick test the result before calling it, so a form without such a dialog just
// ignores the button.
template <typename F>
F dialogOf(const QString &formName)
{
    return ui::ScreenRegistry::instance().hook<F>(formName);
}

}  // namespace

// True when the entry can go on. The number box that has the focus is the one checked, because its
// text may still be half typed; a read-only box and calculated fields without the focus are passed
// over. A text that does not parse is selected and keeps the focus.
bool DocumentForm::typedNumberLeft()
{
    for (auto it = m_specs.cbegin(); it != m_specs.cend(); ++it) {
        auto *e = qobject_cast<QLineEdit *>(m_fields.value(it.key()));
        if (it->kind == FieldKind::CalcNumber && e && e->hasFocus() && !e->isReadOnly() &&
            !parseTypedNumber(e->text()))
            return refuse(ui::badNumberText(it->caption), e, true);
    }
    return true;
}

// Returns false in every case, so that a check can end with "return refuse(...)". The message
// comes first and the focus is set after it is closed, so the user lands in the box to correct.
bool DocumentForm::refuse(const QString &message, QWidget *focus, bool selectText)
{
    ui::msgWarning(message, this);
    if (focus) {
        if (auto *e = qobject_cast<QLineEdit *>(focus); e && selectText)
            e->selectAll();
        focus->setFocus();
    }
    return false;
}

// Runs on the document already reopened as stored. Despite its name, isNew is also true for a
// change when the kind has printAfterChange, as finishSave passes it. Printing comes before the
// automatic audit, which is a work of its own: if it is refused, the document stays saved.
void DocumentForm::afterSave(bool isNew)
{
    if (isNew && m_config.printAfterSave && m_settings.flag(QStringLiteral("AutoPrint")) && m_rights.print &&
        ui::msgQuestion(QStringLiteral("单据成功新增，是否立即将单据打印出来？"), this))
        PrintButtonClick();
    if (m_settings.flag(QStringLiteral("AutoCheck")) && m_rights.check)
        CheckButtonClick();
}

// True means the document has moved on, the user was told and it was reopened, so the caller must
// stop. The number is taken first, since reopening may change what currentNumber() gives.
bool DocumentForm::changedElsewhere(const QString &message, MissingShows missing)
{
    const QString no = currentNumber();
    if (!storedVersionMoved(no))
        return false;
    ui::msgError(message, this);
    reopenOn(no, missing);
    return true;
}

// Looks at the grid as shown, not at the database. A kind without lines or without a statement
// link column gives -1 for the column and so false; otherwise one non-blank cell in that column is
// enough.
bool DocumentForm::anyStatementLine() const
{
    DocumentLines *l = lines();
    const int col = l ? l->config().statementLinkColumn : -1;
    if (!AGrid || col < 0)
        return false;
    for (int r = 0; r < AGrid->rowCount(); ++r)
        if (!AGrid->text(r, col).trimmed().isEmpty())
            return true;
    return false;
}

// The word for the work is put into the messages, for example "反审". The month is tested when the
// caller asks for it and the kind has a date field; an open entry refuses in either case.
bool DocumentForm::mayAudit(const QString &work, bool checkMonth)
{
    QDateEdit *date = m_config.dateField.isEmpty() ? nullptr : dateEdit(m_config.dateField);
    if (checkMonth && date && !IsMonthOpen(database(), date->date())) {
        ui::msgWarning(QStringLiteral("当前月份帐务已被锁定，您无法进行%1作业。").arg(work), this);
        return false;
    }
    if (inEntry()) {
        ui::msgWarning(QStringLiteral("当前单据处在新增或修改的状态，您无法进行%1作业。").arg(work), this);
        return false;
    }
    return true;
}

// The row counts from 0. A row outside the grid, such as -1 for a failure that names no line,
// still shows the message but leaves the cell where it was.
void DocumentForm::refuseAt(const QString &message, int row, int col)
{
    ui::msgWarning(message, this);
    if (AGrid && row >= 0 && row < AGrid->rowCount()) {
        AGrid->setFocus();
        AGrid->moveToCell(row, col);
    }
}

// Save, delete, audit and cancel audit all write through here. The right goes by the database's
// acting user and the rights form of the kind, not by m_rights, which was read for the buttons and
// may have aged.
void DocumentForm::checkedWrite(Command command, const std::function<void()> &write)
{
    const QString form = kindRightsForm(m_kind);
    writeWithRight(database(), database().actingUser(), form, command, write);
}

// Depends on the state at the moment of the message: with an entry open the typed data is still in
// the window, otherwise the stored document is what is shown.
QString DocumentForm::cancelledText() const
{
    return inEntry() ? QStringLiteral("作业已取消，单据未保存，您录入的资料仍保留在窗口中。")
                     : QStringLiteral("作业已取消，单据未作任何改动。");
}

// False stands both for a check that refused and for a cancelled work, so callers need not tell
// them apart. Failures other than a cancel go up unchanged. The work object is gone before the
// handler runs, which lets the message be shown outside the work.
bool DocumentForm::asOneWork(const std::function<bool()> &work)
{
    try {
        db::CancellableWork cancellable;
        return work();
    } catch (const db::DbError &e) {
        if (!e.isCancelled())
            throw;
        // Shown once the work has ended: nothing of it was stored, the
        // entry (if any) goes on.
        log::dbError(e);
        ui::msgIfNoFailure(e, this, cancelledText());
        return false;
    }
}

// True only when the commit is known to be stored; the caller then goes on as after a normal
// write. Used for delete, audit and cancel audit, while a save has settleLostSave, as it must also
// keep the entry and find the new number.
bool DocumentForm::settleLostWrite(const QString &work)
{
    db::Database &db = database();
    const db::Database::CommitOutcome outcome = db.lostCommitOutcome();
    // Forgotten after the outcome was read, since the question needs what the database remembers
    // of the lost commit.
    db.forgetLostCommit();
    switch (outcome) {
    case db::Database::CommitOutcome::Stored:
        ui::msgInfo(QStringLiteral("与数据库服务器的连接在%1时中断，经查核，%1作业已经完成。").arg(work), this);
        return true;
    case db::Database::CommitOutcome::NotStored:
        ui::msgWarning(QStringLiteral("与数据库服务器的连接在%1时中断，经查核，%1作业没有完成，单据未作任何改动。")
                           .arg(work),
                       this);
        return false;
    case db::Database::CommitOutcome::None:  // its transaction's number never came: nothing to ask by
    case db::Database::CommitOutcome::Unknown:
        break;
    }
    ui::msgWarning(QStringLiteral("与数据库服务器的连接在%1时中断，暂时无法确认%1作业是否已经完成。"
                                  "连接恢复后请重新打开单据查看，切勿重复操作。")
                       .arg(work),
                   this);
    return false;
}

// Runs a write and turns its failures into messages; true means it is done. The order of the tests
// matters: a cancel goes up to asOneWork, then come a lost commit and failures that are not the
// document's own, then the command's own handler, and last the general refusals. What nobody
// claims is thrown again.
bool DocumentForm::runWrite(const std::function<void()> &write, const WriteHandling &handling)
{
    try {
        // One 取消 for the whole write, whichever of its statements' waits
        // it is pressed in (joining the work of the command, see asOneWork).
        db::CancellableWork work;
        // The name of the work also switches on settleLostWrite below. save() passes an empty one
        // because it catches the lost commit itself.
        if (!handling.work.isEmpty())
            work.setStores(handling.work);
        // A commit whose answer is lost is found again by its transaction's
        // number.
        db::Database::CommitCheck check(database());
        write();
        return true;
    } catch (const std::exception &e) {
        const auto *dbe = dynamic_cast<const db::DbError *>(&e);
        // 取消: the command's work ends (asOneWork says so).
        if (dbe && dbe->isCancelled())
            throw;
        // The connection went while the commit was on its way: whether it
        // was stored is found out and said.
        if (dbe && dbe->isOutcomeUnknown() && !handling.work.isEmpty()) {
            log::dbError(*dbe);
            return settleLostWrite(handling.work);
        }
        // The database restored at another workstation: no failure of the
        // document's own.
        if (ui::msgIfNoFailure(e, this))
            return false;
        // A true answer means the handler has already shown the failure, so nothing below may show
        // it a second time.
        if (handling.own && handling.own(e))
            return false;
        if (const auto *conflict = dynamic_cast<const RowVersionConflict *>(&e)) {
            ui::msgError(conflict->message(), this);
            if (handling.reload)
                handling.reload();
        } else if (const auto *line = dynamic_cast<const LineRefused *>(&e)) {
            refuseAt(line->message(), line->itm() - 1, line->column());
        } else if (const auto *refused = dynamic_cast<const posting::PostingRefused *>(&e)) {
            ui::msgWarning(refused->message(), this);
        } else if (handling.failed) {
            // The last resort given by the command. It may throw again itself, see passOn, and
            // then this function does not return.
            handling.failed(e);
        } else {
            throw;
        }
        return false;
    }
}

namespace {

// The failure's text: the reason in %1 (none: the text as it stands).
// databaseOnly: the whole text of a database failure, and no text for any
// other failure.
std::optional<QString> failureText(const QString &text, const std::exception &e, bool databaseOnly)
{
    QString reason;
    if (databaseOnly) {
        const auto *dbe = dynamic_cast<const db::DbError *>(&e);
        // No text tells the calling handler to pass the failure on instead of showing it.
        if (!dbe)
            return std::nullopt;
        reason = dbe->message();
    } else {
        reason = ui::reasonOf(e);
    }
    return text.contains(QLatin1String("%1")) ? text.arg(reason) : text;
}

// A failure the handler does not show goes on up. Inside the handler that
// caught it that is the failure itself, thrown again; called anywhere else
// there is nothing to throw again, and its text goes up as a plain error.
[[noreturn]] void passOn(const std::exception &e)
{
    // Thrown again without a copy, so the failure keeps its real type and a handler further up can
    // still recognise a DbError.
    if (std::current_exception())
        throw;
    // Only the text survives here; a handler for a particular exception type will not match it.
    throw std::runtime_error(e.what());
}

}  // namespace

// Builds the handler for the "failed" place of a WriteHandling. The texts are copied into it but
// the form is held by pointer, so it must not be kept longer than the form. runWrite calls it
// inside its catch block, which is what lets passOn throw the original failure again.
std::function<void(const std::exception &)> DocumentForm::transactionFailed(const QString &text, bool databaseOnly)
{
    return [this, text, databaseOnly](const std::exception &e) {
        const std::optional<QString> shown = failureText(text, e, databaseOnly);
        if (!shown)
            passOn(e);
        ui::msgTransactionFailed(*shown, e, this);
    };
}

// The same as transactionFailed, but shown as a plain warning without handing the exception to the
// message box. DeleteButtonClick uses it.
std::function<void(const std::exception &)> DocumentForm::warningFailed(const QString &text, bool databaseOnly)
{
    return [this, text, databaseOnly](const std::exception &e) {
        const std::optional<QString> shown = failureText(text, e, databaseOnly);
        if (!shown)
            passOn(e);
        ui::msgWarning(*shown, this);
    };
}

// The checks run from the cheapest to the question: the status shown, the stored version, the
// statement links, then the user. The question comes last so that nobody confirms a deletion that
// would be refused anyway.
bool DocumentForm::mayDeleteShown(const QString &auditedRefusal, const QString &changedText, const QString &question,
                                  MissingShows missing)
{
    // The audited status is not written out here: it is the status a cancel of the audit starts
    // from, as the kind's states define it.
    if (currentStatus() == documentStates(m_kind).claimedBy(StateCommand::CancelAudit)) {
        ui::msgWarning(auditedRefusal, this);
        return false;
    }
    if (changedElsewhere(changedText, missing))
        return false;
    if (anyStatementLine()) {
        ui::msgWarning(QStringLiteral("当前单据已产生过对帐单，无法进行删除作业！"), this);
        return false;
    }
    return ui::msgQuestion(question, this);
}

// Mind the sense: true means refused, the opposite of mayAudit and mayDeleteShown.
bool DocumentForm::refuseCancelOnStatement()
{
    if (!anyStatementLine())
        return false;
    ui::msgWarning(cancelAuditOnStatementText(), this);
    return true;
}

// ---------------------------------------------------------------- commands

void DocumentForm::setCommands(const DocumentService &service, CommandWords words)
{
    // Kept as a pointer, so the service must outlive the form. Until it is set, save, delete,
    // audit and cancel audit return without doing anything.
    m_service = &service;
    m_words = std::move(words);
}

// Brings a cell still being edited to its end before the lines are read. Two moves are made
// because a single move to (0, 1) would change nothing if the cell were already there; with two,
// at least one is a real change of cell.
void DocumentForm::endEditing()
{
    if (!AGrid)
        return;
    AGrid->finishEditing();
    AGrid->moveToCell(0, 2);
    AGrid->moveToCell(0, 1);
    AGrid->setFocus();
}

// The form goes back to browsing before the document is read again, so the reload is not taken for
// part of an entry.
void DocumentForm::showStored(const QString &number)
{
    BrowseActive = true;
    reopenOn(number);
}

// Compares the version stored now with LoadedEditFlag, the one the shown document was loaded with.
// Any difference counts, not just a later version. It reads the database, so it can fail or be
// cancelled like any other statement.
bool DocumentForm::storedVersionMoved(const QString &number)
{
    return currentRowVersion(database(), m_kind.masterTable, m_kind.keyColumn, number) != LoadedEditFlag;
}

bool DocumentForm::refuseShortage(const std::exception &e, const QString &message)
{
    const auto *shortage = dynamic_cast<const posting::StockShortage *>(&e);
    if (shortage)
        refuseAt(message.isEmpty() ? shortage->message() : message.arg(shortage->itemNo()),
                 std::max(0, shortage->itm() - 1), 1);
    return shortage;
}

// Chooses between two texts: a number that is not in ItemTable is reported as missing; one that is
// there, or a blank one, as wrongly entered or perhaps disabled. A blank number is not looked up.
QString unusableItemText(db::Database &db, const QString &itemNo)
{
    const QString no = itemNo.trimmed();
    if (!no.isEmpty() &&
        !db.scalar(QStringLiteral("Select ItemNo From ItemTable Where ItemNo = :i"), {{QStringLiteral("i"), no}})
             .isValid())
        return QStringLiteral("编号为【%1】的商品资料不存在，可能已被删除，请您重新录入。").arg(no);
    return QStringLiteral("编号为【%1】的商品资料录入有误，可能是已被停用。").arg(no);
}

// True once the document is stored and shown again. The checks and the write run inside asOneWork;
// a commit whose answer was lost is settled after it, and finishSave follows only on a known
// success. In the other cases the entry stays open, except that a version conflict goes to
// reloadAfterSaveConflict.
bool DocumentForm::save()
{
    if (!m_service || !inEntry())
        return false;
    // The last save lost its connection while committing: it is found out
    // first whether it was stored (then this click is done).
    if (m_saveInDoubt) {
        // A blind second save could store the same document twice. Found stored, this click is
        // finished; still unknown, it does nothing; found not stored, it goes on as an ordinary
        // save.
        switch (settleLostSave()) {
        case LostSave::Stored:
            return true;
        case LostSave::Unknown:
            return false;
        case LostSave::NotStored:
            break;
        }
    }
    const bool isNew = AddMode == 1;
    // Empty for a new document, whose number is drawn during the write. For a change it is the key
    // used for the version check and for the reload after a conflict.
    const QString shown = isNew ? QString() : currentNumber();
    QString number = shown;
    bool inDoubt = false;
    // The save is one work from its first check to its commit: 取消 in the
    // wait of any of their statements stops all of it.
    const bool written = asOneWork([&] {
        // A date half typed is taken (or refused) before anything is read,
        // and a number box being typed in is left as if the user had gone on.
        if (!ui::takeTypedEntries(this) || !typedNumberLeft())
            return false;
        // Must come before prepareSave, or the cell being edited would be missing from what is
        // saved.
        endEditing();
        // Prepared outside the transaction: an empty result means a check has refused, and nothing
        // has been written yet.
        const SaveWrite write = prepareSave(isNew);
        if (!write)
            return false;
        // A change of a document that moved on meanwhile: nothing is written.
        if (!isNew && storedVersionMoved(shown)) {
            ui::msgError(m_words.changedElsewhere, this);
            reloadAfterSaveConflict(shown);
            return false;
        }
        return runWrite(
            [&] {
                db::Database &db = database();
                // The server is asked for the transaction's number, so that a
                // commit whose answer is lost can be found again.
                db::Database::CommitCheck check(db);
                try {
                    QString drawn;
                    checkedWrite(isNew ? Command::Add : Command::Edit, [&] { drawn = write(db); });
                    // An empty answer keeps the number already known, which is the normal case for
                    // a change.
                    if (!drawn.isEmpty())
                        number = drawn;
                } catch (const db::DbError &e) {
                    // Only the lost commit is held back here. It is noted in inDoubt and the write
                    // counts as passed, so the code after asOneWork can settle it; other failures
                    // go on to the handlers of runWrite.
                    if (!e.isOutcomeUnknown())
                        throw;
                    log::dbError(e);
                    inDoubt = true;
                }
            },
            {[this](const std::exception &e) { return ownSaveRefusal(e); },
             [&] { reloadAfterSaveConflict(shown); },
             transactionFailed(isNew ? m_words.addFailed : m_words.changeFailed), QString()});
    });
    if (!written)
        return false;
    if (inDoubt) {
        // Remembered in the form, not just here, because the outcome may stay unknown and the next
        // save must then ask again.
        m_saveInDoubt = SaveInDoubt{isNew, shown};
        switch (settleLostSave()) {
        case LostSave::Stored:
            return true;
        case LostSave::NotStored:
            ui::msgWarning(QStringLiteral("与数据库服务器的连接在保存时中断，经查核，刚才的单据没有保存。"
                                          "录入的内容仍保留在窗口中，请再按保存。"),
                           this);
            return false;
        case LostSave::Unknown:
            return false;
        }
    }
    // A change offers printing only where the kind says so; a new document passes true, and
    // afterSave still looks at the settings and the print right.
    finishSave(isNew || m_config.printAfterChange, number);
    return true;
}

// Needs m_saveInDoubt to be set. It works on a copy, since the member is cleared before finishSave
// uses the values.
DocumentForm::LostSave DocumentForm::settleLostSave()
{
    db::Database &db = database();
    const SaveInDoubt doubt = *m_saveInDoubt;
    switch (db.lostCommitOutcome()) {
    case db::Database::CommitOutcome::Stored: {
        QString number = doubt.number;
        if (doubt.isNew) {
            try {
                // Asked before forgetLostCommit, while the lost commit is still known. If this
                // fails the save is still a success: the number stays empty and the message leaves
                // it out.
                number = db.keyWrittenByLostCommit(m_kind.masterTable, m_kind.keyColumn);
            } catch (const db::DbError &e) {
                log::dbError(e);
            }
        }
        db.forgetLostCommit();
        m_saveInDoubt.reset();
        ui::msgInfo(number.isEmpty() ? QStringLiteral("与数据库服务器的连接在保存时中断，经查核，刚才的单据已经保存。")
                                     : QStringLiteral("与数据库服务器的连接在保存时中断，经查核，刚才的单据已经保存，"
                                                      "单据编号为【%1】。")
                                           .arg(number),
                    this);
        finishSave(doubt.isNew || m_config.printAfterChange, number);
        return LostSave::Stored;
    }
    case db::Database::CommitOutcome::NotStored:
    case db::Database::CommitOutcome::None:
        db.forgetLostCommit();
        m_saveInDoubt.reset();
        return LostSave::NotStored;
    // Neither the doubt nor the lost commit is forgotten, so pressing save again comes back here
    // before anything is written.
    case db::Database::CommitOutcome::Unknown:
        break;
    }
    ui::msgWarning(QStringLiteral("与数据库服务器的连接在保存时中断，暂时无法确认刚才的单据是否已经保存。"
                                  "录入的内容仍保留在窗口中；连接恢复后请再按保存，系统会先查核，不会重复保存。"),
                   this);
    return LostSave::Unknown;
}

// Shared by the normal save and the one found stored later. stored() runs while the entry is still
// in the form; then the document is read again, and printing and the automatic audit come last, on
// the stored document.
void DocumentForm::finishSave(bool offerPrint, const QString &number)
{
    if (QLineEdit *e = m_config.numberField.isEmpty() ? nullptr : lineEdit(m_config.numberField))
        e->setText(number);
    stored();
    AddMode = 1;
    showStored(number);
    afterSave(offerPrint);
}

// A save that was refused, cancelled or left in doubt starts no new document, so the typed entry
// is not cleared away.
void DocumentForm::SaveAndNewButtonClick()
{
    m_savingAndNew = true;
    const bool saved = save();
    m_savingAndNew = false;
    if (saved)
        AddButtonClick();
}

// An empty text from the service means there is no objection. The service is used without a test,
// so callers must have checked that it is set.
bool DocumentForm::refuseDelete(const QString &number)
{
    const QString refusal = m_service->deleteRefusal(database(), number);
    if (refusal.isEmpty())
        return false;
    ui::msgWarning(refusal, this);
    return true;
}

// The checks on what is shown come first and need no database. The version, the statement links,
// the service's refusal, the question and the delete then form one work that a single cancel
// stops.
void DocumentForm::DeleteButtonClick()
{
    if (!m_service)
        return;
    // A kind that gives no text for this case is silent; the command ends all the same.
    if (listCount() == 0 || currentNumber().isEmpty()) {
        if (!m_words.nothingToDelete.isEmpty())
            ui::msgWarning(m_words.nothingToDelete, this);
        return;
    }
    if (inEntry())
        return;
    const QString no = currentNumber();
    const QString status = currentStatus();
    if (!m_words.closedDelete.isEmpty() && m_config.closedStatuses.contains(status)) {
        ui::msgWarning(m_words.closedDelete, this);
        return;
    }
    if (m_config.auditedStatuses.contains(status)) {
        ui::msgWarning(m_words.auditedDelete, this);
        return;
    }
    // The position is noted before the delete, as the list may look different when the next
    // document has to be chosen.
    const int row = listPosition();
    bool asked = false;
    // One work from its first check to its commit (see save()).
    const bool deleted = asOneWork([&] {
        if (storedVersionMoved(no)) {
            ui::msgError(m_words.changedElsewhere, this);
            showStored(no);
            return false;
        }
        if (anyStatementLine()) {
            ui::msgWarning(QStringLiteral("当前单据已产生过对帐单，无法进行删除作业！"), this);
            return false;
        }
        if (refuseDelete(no))
            return false;
        const QString &question = m_words.deleteQuestion;
        if (!ui::msgQuestion(question.contains(QLatin1String("%1")) ? question.arg(no) : question, this))
            return false;
        // Set once the user has agreed. A refusal before this point leaves the form as its check
        // left it, while a failure after it goes through afterFailedDelete.
        asked = true;
        // The version the user saw goes along with the delete. If the service answers with a
        // RowVersionConflict, runWrite tells it and the document is shown again as stored.
        const QString seen = LoadedEditFlag;
        return runWrite([&] { checkedWrite(Command::Delete, [&] { m_service->remove(database(), no, seen); }); },
                        {[this](const std::exception &e) { return ownDeleteRefusal(e); }, [&] { showStored(no); },
                         warningFailed(m_words.deleteFailed), QStringLiteral("删除")});
    });
    if (!deleted) {
        if (asked)
            afterFailedDelete(no, row);
        return;
    }
    showAfterDelete(no, row);
}

// Takes number and version now, at the time of the checks, so the later write refers to the
// document the user was looking at. An override may return an empty Write to refuse, which
// CheckButtonClick tests.
DocumentForm::Write DocumentForm::prepareAudit(const QString &number)
{
    const DocumentService *service = m_service;
    const QString seen = LoadedEditFlag;
    return [service, number, seen](db::Database &db) { service->audit(db, number, seen); };
}

// Also called by afterSave, so its checks must hold for a document just saved. Kinds without a
// status column have no audit. Texts left empty in m_words switch off the matching check, except
// that an empty nothingToAudit only silences the message.
void DocumentForm::CheckButtonClick()
{
    if (!m_service || m_kind.statusColumn.isEmpty())
        return;
    QString no;
    // One work from its first check to its commit (see save()).
    if (!asOneWork([&] {
        // A date half typed is taken first; refused, nothing is audited.
        if (!ui::takeTypedEntries(this))
            return false;
        QDateEdit *date = m_config.dateField.isEmpty() ? nullptr : dateEdit(m_config.dateField);
        // Uses the date in the form, which is why the half typed entries are taken first.
        if (m_words.auditChecksMonth && date && !IsMonthOpen(database(), date->date())) {
            ui::msgWarning(QStringLiteral("当前月份帐务已被锁定，您无法进行审核作业。"), this);
            return false;
        }
        if (inEntry()) {
            ui::msgWarning(m_words.auditInEntry, this);
            return false;
        }
        if (listCount() == 0 || currentNumber().isEmpty()) {
            if (!m_words.nothingToAudit.isEmpty())
                ui::msgWarning(m_words.nothingToAudit, this);
            return false;
        }
        no = currentNumber();
        const QString status = currentStatus();
        if (!m_words.alreadyAudited.isEmpty() && m_config.auditedStatuses.contains(status)) {
            ui::msgWarning(m_words.alreadyAudited, this);
            return false;
        }
        if (!m_words.closedAudit.isEmpty() && m_config.closedStatuses.contains(status)) {
            ui::msgWarning(m_words.closedAudit, this);
            return false;
        }
        if (!m_words.auditChanged.isEmpty() && storedVersionMoved(no)) {
            ui::msgError(m_words.auditChanged, this);
            showStored(no);
            return false;
        }
        const Write write = prepareAudit(no);
        if (!write)
            return false;
        // A shortage goes to its line in the grid, a conflict reloads the document, and anything
        // else reaches the transaction message.
        return runWrite([&] { checkedWrite(Command::Audit, [&] { write(database()); }); },
                        {[this](const std::exception &e) { return refuseShortage(e, m_words.auditShortage); },
                         [&] { showStored(no); },
                         transactionFailed(m_words.auditFailed), QStringLiteral("审核")});
        }))
        return;
    // Outside the work, so a cancel can no longer touch the audit. It is also reached when a lost
    // commit turned out to be stored.
    showAudited(no);
}

// Works like refuseDelete: an empty text from the service lets the command go on, and true means
// it was refused and told.
bool DocumentForm::refuseCancelAudit(const QString &number)
{
    const QString refusal = m_service->cancelAuditRefusal(database(), number);
    if (refusal.isEmpty())
        return false;
    ui::msgWarning(refusal, this);
    return true;
}

// The service gets the number alone, without the version that prepareAudit hands over.
DocumentForm::Write DocumentForm::prepareCancelAudit(const QString &number)
{
    const DocumentService *service = m_service;
    return [service, number](db::Database &db) { service->cancelAudit(db, number); };
}

// Follows the order of the audit, but asks the user before writing. Nothing to cancel ends
// silently, as there is no text for it.
void DocumentForm::CancelCheckButtonClick()
{
    if (!m_service || m_kind.statusColumn.isEmpty())
        return;
    QString no;
    // One work from its first check to its commit (see save()).
    if (!asOneWork([&] {
        if (!mayAudit(QStringLiteral("反审"), m_words.auditChecksMonth))
            return false;
        if (listCount() == 0 || currentNumber().isEmpty())
            return false;
        no = currentNumber();
        const QString status = currentStatus();
        if (!m_words.closedCancel.isEmpty() && m_config.closedStatuses.contains(status)) {
            ui::msgWarning(m_words.closedCancel, this);
            return false;
        }
        if (!m_config.auditedStatuses.contains(status)) {
            ui::msgWarning(m_words.notAudited, this);
            return false;
        }
        // The service is asked first; the links to statements in the grid are looked at only if it
        // has no objection, so the user sees one message.
        if (refuseCancelAudit(no) || refuseCancelOnStatement())
            return false;
        if (!ui::msgQuestion(m_words.cancelQuestion, this))
            return false;
        const Write write = prepareCancelAudit(no);
        if (!write)
            return false;
        // A refusal of the stored document (cancel-audited, changed or written
        // off at another workstation meanwhile) shows it again as stored.
        return runWrite([&] { checkedWrite(Command::CancelAudit, [&] { write(database()); }); },
                        {[&](const std::exception &e) {
                             if (refuseShortage(e, m_words.cancelShortage))
                                 return true;
                             const auto *refused = dynamic_cast<const posting::PostingRefused *>(&e);
                             // A refusal that names a line is left to runWrite, which moves to
                             // that line; reloading the document here would lose the place.
                             if (!refused || dynamic_cast<const LineRefused *>(&e))
                                 return false;
                             ui::msgWarning(refused->message(), this);
                             showStored(no);
                             return true;
                         },
                         [&] { showStored(no); },
                         transactionFailed(m_words.cancelFailed), QStringLiteral("反审")});
        }))
        return;
    showAudited(no);
}

// ---------------------------------------------------------------- commands

struct DocumentForm::ShownDocument {
    // One record serves all kinds of widget, and only the members that fit the widget are filled.
    // The pointer turns null if the widget is deleted meanwhile, and showAgain then skips it.
    struct Field {
        QPointer<QWidget> widget;
        QString text;
        // The dynamic property "Hint" of a line edit. For a lookup box it is given back as the
        // record, next to the text shown.
        QVariant hint;
        QStringList items;
        int index = -1;
        QDate date;
        bool checked = false;
    };
    struct Grid {
        int minimumRows = 0;
        QList<QStringList> rows;
    };
    QList<Field> fields;
    QList<Grid> grids;
    QString state;
    QString editFlag;
    double partnerTax = 0;
    int addMode = 1;
    bool browseActive = true;
};

// Copies what is on the screen out of the widgets without asking the database, so it also works
// when the connection is gone. Widgets of other types are left out.
DocumentForm::ShownDocument DocumentForm::shownDocument() const
{
    ShownDocument shown;
    for (QWidget *w : m_fields) {
        ShownDocument::Field f;
        f.widget = w;
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            f.text = e->text();
            f.hint = e->property("Hint");
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            // The entries are kept along with the index, because showAgain empties the list and
            // fills it again.
            for (int i = 0; i < c->count(); ++i)
                f.items << c->itemText(i);
            f.index = c->currentIndex();
            f.text = c->currentText();
        } else if (auto *d = qobject_cast<QDateEdit *>(w)) {
            f.date = d->date();
        } else if (auto *b = qobject_cast<QCheckBox *>(w)) {
            f.checked = b->isChecked();
        } else if (auto *l = qobject_cast<QLabel *>(w)) {
            f.text = l->text();
        } else {
            continue;
        }
        shown.fields << f;
    }
    // Grids are stored in the order of m_grids and matched by position in showAgain, so that order
    // must not change in between.
    for (const ui::LineGrid *g : m_grids) {
        ShownDocument::Grid grid;
        grid.minimumRows = g->minimumRows();
        for (int r = 0; r < g->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < g->columnCount(); ++c)
                cells << g->text(r, c);
            grid.rows << cells;
        }
        shown.grids << grid;
    }
    shown.state = Label19->text();
    shown.editFlag = LoadedEditFlag;
    shown.partnerTax = m_partnerTax;
    shown.addMode = AddMode;
    shown.browseActive = BrowseActive;
    return shown;
}

// The counterpart of shownDocument: a field added to one has to be added to the other, or it is
// lost when a new document cannot be started.
void DocumentForm::showAgain(const ShownDocument &shown)
{
    // Put back as it was, without the reactions of a user's change (they
    // would read the database again).
    for (const ShownDocument::Field &f : shown.fields) {
        QWidget *w = f.widget;
        if (!w)
            continue;
        const QSignalBlocker quiet(w);
        // Tested before the plain line edit, because a lookup box needs its record and text set
        // together.
        if (auto *lookup = qobject_cast<ui::TLookupBox *>(w)) {
            lookup->setRecord(f.hint.toString(), f.text);
        } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
            e->setText(f.text);
            e->setProperty("Hint", f.hint);
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            // The order counts: choosing the index overwrites the text of an editable box, so text
            // typed by the user is put back last.
            c->clear();
            c->addItems(f.items);
            c->setCurrentIndex(f.index);
            if (c->isEditable())
                c->setEditText(f.text);
        } else if (auto *d = qobject_cast<QDateEdit *>(w)) {
            d->setDate(f.date);
        } else if (auto *b = qobject_cast<QCheckBox *>(w)) {
            b->setChecked(f.checked);
        } else if (auto *l = qobject_cast<QLabel *>(w)) {
            l->setText(f.text);
        }
    }
    for (int i = 0; i < m_grids.size() && i < shown.grids.size(); ++i) {
        ui::LineGrid *g = m_grids[i];
        const ShownDocument::Grid &grid = shown.grids[i];
        g->fillQuietly([&] {
            g->clearRows();
            g->setMinimumRows(grid.minimumRows);
            g->ensureRows(int(grid.rows.size()));
            // Cells are written from column 1 on; column 0 is saved with the rest but left as the
            // grid has it.
            for (int r = 0; r < grid.rows.size(); ++r)
                for (int c = 1; c < grid.rows[r].size(); ++c)
                    g->setText(r, c, grid.rows[r][c]);
        });
    }
    Label19->setText(shown.state);
    // The version goes back with the contents, otherwise the next check would compare the old
    // document with a wrong version and report a change.
    LoadedEditFlag = shown.editFlag;
    m_partnerTax = shown.partnerTax;
    AddMode = shown.addMode;
    BrowseActive = shown.browseActive;
}

void DocumentForm::AddButtonClick()
{
    // A doubt about an earlier save belongs to that entry, not this one.
    m_saveInDoubt.reset();
    // Taken before AddMode and BrowseActive change, so that these two are put back as well.
    const ShownDocument shown = shownDocument();
    AddMode = 1;
    BrowseActive = false;
    try {
        ClearDocument();
        presetNewDocument();
    } catch (...) {
        // What a new document starts from could not be read (the
        // connection lost): the document shown stays as it is stored,
        // every field of it, and the failure is told as any other.
        showAgain(shown);
        throw;
    }
    // The buttons and editors switch only after the reads have succeeded. A failure above
    // therefore leaves them as they were and needs no undoing here.
    SetCommandState(CommandState::Entry);
    LockEditors(false);
    setStateLabel();
    for (DocumentLines *l : m_lines)
        if (QAction *a = l->action(QStringLiteral("ImportAction")))
            a->setEnabled(true);
    if (QWidget *w = field(m_config.firstFocus))
        w->setFocus();
}

// Looks only at the status shown, where a status without a refusal text may be changed. Whether
// the document has moved on elsewhere is found out by save().
void DocumentForm::EditButtonClick()
{
    if (m_state != CommandState::Browse)
        return;
    const QString refusal = m_config.editRefusals.value(currentStatus());
    if (!refusal.isEmpty()) {
        ui::msgWarning(refusal, this);
        return;
    }
    m_saveInDoubt.reset();
    // 0 makes save() treat the entry as a change: it keeps the number and checks the stored
    // version first.
    AddMode = 0;
    BrowseActive = false;
    LockEditors(false);
    // Import is open for every new document, but on a change only for lines configured with
    // importOnChange.
    for (DocumentLines *l : m_lines)
        if (QAction *a = l->action(QStringLiteral("ImportAction")))
            a->setEnabled(l->config().importOnChange);
    SetCommandState(CommandState::Entry);
    setStateLabel();
}

void DocumentForm::CancelButtonClick()
{
    m_saveInDoubt.reset();
    // Worked out before AddMode is set back below. With cancelShowsChanged, cancelling a change in
    // row 4 stays on row 4; cancelling a new document goes to row 0.
    const bool keepRow = m_config.cancelShowsChanged && m_entry && AddMode == 0;
    if (QWidget *w = field(m_config.cancelFocus))
        w->setFocus();
    AddMode = 1;
    BrowseActive = true;
    // Without a document to go back to, the form is emptied and locked; otherwise moveTo reloads
    // one and so drops what was typed.
    if (m_list.isEmpty()) {
        LockEditors(true);
        ClearDocument();
        SetCommandState(CommandState::Empty);
        setStateLabel();
    } else {
        moveTo(keepRow ? m_row : 0);
    }
}

// A dialog left without OK changes neither the list nor the browsing state. The statement and its
// parameters stay separate up to openList.
void DocumentForm::SearchButtonClick()
{
    const SearchDialog dialog = dialogOf<SearchDialog>(m_kind.formName);
    if (!dialog)
        return;
    QString sql;
    db::Params params;
    if (!dialog(*this, sql, params))
        return;
    BrowseActive = true;
    openList(sql, params);
}

// Without the print right it ends silently, which also covers the call from afterSave.
void DocumentForm::PrintButtonClick()
{
    if (!m_rights.print)
        return;
    report::TFrmReportSelect dlg(this);
    dlg.ReportType = m_kind.reportGroup;
    dlg.EditFlag = 1;
    dlg.TableName = reportView();
    dlg.AppFieldName = m_kind.keyColumn;
    QLineEdit *no = lineEdit(m_config.numberField);
    // The number in the form's box goes first; kinds without such a box use the number of the
    // current list row.
    dlg.AppNo = no ? no->text().trimmed() : currentNumber();
    dlg.SortField = reportSort();
    dlg.exec();
}

void DocumentForm::SetButtonClick()
{
    const SettingsDialog dialog = dialogOf<SettingsDialog>(m_kind.formName);
    if (!dialog)
        return;
    dialog(*this);
    // Read again however the dialog was closed, since the hook does not report whether anything
    // was stored.
    readSettings();
}

// Works only during an entry, as it changes the lines. The totals are refreshed when the picker
// reports that it took something.
void DocumentForm::SelectButtonClick()
{
    const SourcePicker picker = dialogOf<SourcePicker>(m_kind.formName);
    if (!picker || !m_entry)
        return;
    if (picker(*this))
        refreshTotals();
}

// The rights are read from the database at each click, for the user logged in, so a right changed
// since the form was opened already counts.
bool DocumentForm::quickAddAllowed(const QString &formName, const QString &refusal)
{
    if (ReadFormRights(database(), login().CurrentUserNo, formName).add)
        return true;
    ui::msgWarning(refusal, this);
    return false;
}

// The right belongs to the list form FrmItem, while the form opened is FrmEditItem. The customer
// and user commands below pair their names the same way.
void DocumentForm::NewItemClick()
{
    if (!quickAddAllowed(QStringLiteral("FrmItem"), QStringLiteral("您不具备新增商品的权限！")))
        return;
    ui::showModalForm(QStringLiteral("FrmEditItem"), this);
}

void DocumentForm::NewCustomerClick()
{
    if (!quickAddAllowed(QStringLiteral("FrmCustomer"), QStringLiteral("您不具备新增客户的权限！")))
        return;
    ui::showModalForm(QStringLiteral("FrmEditCustomer"), this);
}

// What was added is not read back here: the document's own fields stay as they are until the user
// picks the new person.
void DocumentForm::NewUserClick()
{
    if (!quickAddAllowed(QStringLiteral("FrmUser"), QStringLiteral("您不具备新增员工的权限！")))
        return;
    ui::showModalForm(QStringLiteral("FrmEditUser"), this);
}

}  // namespace kelvo::documents
