/*
 * Swaps the text of an edit box between a record's name and its number. enter() shows the number;
 * leave() looks the text up and shows the name again, or refuses it. Focus events, the picker and
 * takeTyped() all go through these steps, sharing m_entered for an open entry and m_warned for a
 * refusal.
 */
#include "platform/lookupbox.h"

#include "core/appcontext.h"
#include "db/database.h"
#include "platform/messagebox.h"

#include <QAction>
#include <QFocusEvent>
#include <QStyle>
#include <QTimer>

namespace kelvo::ui {

TLookupBox::TLookupBox(QWidget *parent) : QLineEdit(parent)
{
    m_ellipsis = addAction(QIcon(), QLineEdit::TrailingPosition);
    m_ellipsis->setText(QStringLiteral("..."));
    m_ellipsis->setObjectName(QStringLiteral("EllipsisButton"));
    m_ellipsis->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    m_ellipsis->setVisible(false);
    connect(m_ellipsis, &QAction::triggered, this, &TLookupBox::runPicker);
    // Typing makes the chosen number stale at once. Text set under m_settingText is exempt, or
    // enter() would erase the Hint it is showing.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!m_settingText)
            m_hint.clear();
    });
}

void TLookupBox::setRecord(const QString &number, const QString &name)
{
    m_settingText = true;
    setText(name);
    m_settingText = false;
    m_hint = number;
}

void TLookupBox::clearRecord()
{
    m_settingText = true;
    clear();
    m_settingText = false;
    m_hint.clear();
}

TLookupBox::Lookup TLookupBox::sqlLookup(const QString &sql, const QString &numberField, const QString &nameField,
                                         db::Database *db)
{
    // Captures by value, as the lookup outlives this call. A given db is held as a bare pointer
    // and must live as long as the lookup; with null, appDb() is asked at each lookup.
    return [=](const QString &number) -> std::optional<Record> {
        db::Database &d = db ? *db : appDb();
        QSqlQuery q = d.exec(sql, {{QStringLiteral("A1"), number}});
        if (!q.next())
            return std::nullopt;
        return Record{q.value(numberField).toString(), q.value(nameField).toString()};
    };
}

void TLookupBox::enter()
{
    // The number comes back into the text; Hint stays valid.
    const QString number = m_hint;
    // Taken before setText() replaces the name: Hint W01 with text Main is held as that pair while
    // the box shows W01.
    m_held = number.isEmpty() ? Record{} : Record{number, text()};
    m_settingText = true;
    setText(number);
    m_settingText = false;
    m_ellipsis->setVisible(true);
    m_entered = true;
}

// After enter() text and Hint match. Typing W02 clears Hint, so the two differ; erasing everything
// leaves both empty, which counts as nothing typed.
bool TLookupBox::hasTypedText() const { return m_entered && isEnabled() && text().trimmed() != m_hint; }

bool TLookupBox::takeTyped()
{
    if (!hasTypedText())
        return true;
    leave();
    if (m_warned)
        return false;
    // leave() ended the entry, and with the focus still here no focus event would begin a new one.
    if (hasFocus() && !m_entered)
        enter();
    return true;
}

void TLookupBox::leave()
{
    m_entered = false;
    m_warned = false;
    m_ellipsis->setVisible(false);
    if (!isEnabled() || text().isEmpty())
        return;
    const QString number = text().trimmed();
    std::optional<Record> rec;
    // An unchanged number is looked up too, which is what brings its name back. Blanks alone skip
    // the lookup and count as not found.
    if (m_lookup && !number.isEmpty())
        rec = m_lookup(number);
    if (rec) {
        setRecord(rec->number, rec->name);
        emit resolved(true);
        return;
    }
    if (!m_keepWarning.isEmpty() && !m_held.number.isEmpty()) {
        m_warned = true;
        msgWarning(m_keepWarning, window());
        setRecord(m_held.number, m_held.name);
        // Back into the box, showing the kept number.
        enter();
        selectAll();
        setFocus();
        return;
    }
    if (!m_notFoundWarning.isEmpty()) {
        m_warned = true;
        msgWarning(m_notFoundWarning, window());
        clearRecord();
        // The focus goes back into the box (an entry with an empty number).
        m_entered = true;
        m_ellipsis->setVisible(true);
        setFocus();
    } else {
        clearRecord();
    }
    // Reached only with the record emptied; the branch that keeps the old record returns without a
    // signal.
    emit resolved(false);
}

void TLookupBox::runPicker()
{
    if (!m_picker || m_inPicker)
        return;
    m_inPicker = true;
    const QString number = m_picker();
    m_inPicker = false;
    if (number.isEmpty())
        return;
    setText(number);  // clears Hint
    leave();
}

void TLookupBox::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    // Coming back from a message box, a picker or another window is no new entry.
    if (!m_inPicker && !m_entered)
        enter();
}

void TLookupBox::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    // A modal picker, a message box, a menu or another window takes the
    // focus for a moment: that is no leave.
    if (!m_inPicker && e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason &&
        e->reason() != Qt::MenuBarFocusReason)
        leave();
}

}  // namespace kelvo::ui

#include "moc_lookupbox.cpp"
