/*
 * Puts up the program's message boxes, or hands each message to an installed sink instead. The msg
 * functions all end in showBox, which settles the icon, counts the message and then chooses
 * between sink and real box. Those given an exception ask msgIfNoFailure first, and a failure it
 * does not claim is logged before it is shown. The sink pointer and the count are globals shared
 * by everything here; recorders nest because each one remembers the sink it replaced.
 */
#include "platform/messagebox.h"

#include "core/log.h"
#include "db/database.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>

namespace kelvo::ui {

namespace {
// Not owned: whoever installs a sink keeps it alive until another, or nullptr, takes its place.
MessageSink *g_sink = nullptr;
// Goes up by one for each message and is never set back, so two readings tell how many messages
// came between them.
int g_shown = 0;

// The same words as the default caption of MessageRecord. showBox compares with this text to tell
// a message with a caption of its own.
const QString kCaption = QStringLiteral("提示信息");

bool showBox(QWidget *parent, const QString &text, MsgIcon icon, bool okCancel, const QString &details = {},
             const QString &caption = kCaption)
{
    // The database's own words of a cancel are no failure, whoever shows them.
    if ((icon == MsgIcon::Warning || icon == MsgIcon::Error) && text == db::DbError::cancelledMessage())
        icon = MsgIcon::Information;
    // Counted before anything is shown, so code that runs while the box is open already finds this
    // message in the count.
    ++g_shown;
    if (g_sink) {
        // A message with another caption takes neither details nor a Cancel button to the sink:
        // showCaptioned has no parameter for them, and msgTransactionFailed, the one caller with a
        // caption, passes none.
        if (caption != kCaption)
            return g_sink->showCaptioned(parent, caption, text, icon);
        return details.isEmpty() ? g_sink->show(parent, text, icon, okCancel)
                                 : g_sink->showDetailed(parent, text, details, icon, okCancel);
    }
    QMessageBox box(parent ? parent : QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setText(text);
    // The reason may hold '<' and the like: always shown as plain text.
    if (!details.isEmpty()) {
        box.setInformativeText(Qt::convertFromPlainText(details, Qt::WhiteSpaceNormal));
        // A long reason gets a readable width instead of a narrow column.
        if (auto *l = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"))) {
            // The label is found by Qt's internal name for it. Were it not found, the text would
            // still show, at the default width.
            int widest = 0;
            for (const QString &line : details.split(QLatin1Char('\n')))
                widest = qMax(widest, l->fontMetrics().horizontalAdvance(line));
            // The widest line sets the width, up to 440 pixels: lines of 120 and 300 give 300,
            // lines of 120 and 700 give 440 and the long one wraps.
            l->setMinimumWidth(qMin(widest, 440));
        }
    }
    switch (icon) {
    case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    }
    if (okCancel) {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        // button() gives null for a button the box does not have, so the standard buttons are set
        // first.
        box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    }
    // Escape or closing the window counts as Cancel where there is one, so the answer is false; in
    // a box with OK alone it counts as that OK.
    return box.exec() == QMessageBox::Ok;
}
}  // namespace

void setMessageSink(MessageSink *sink) { g_sink = sink; }
int messagesShown() { return g_shown; }

// These forms get no exception, so nothing is logged, and the one cancel noticed is a text equal
// to the database's own words for it (see showBox).
void msgWarning(const QString &text, QWidget *parent) { showBox(parent, text, MsgIcon::Warning, false); }
void msgError(const QString &text, QWidget *parent) { showBox(parent, text, MsgIcon::Error, false); }
void msgInfo(const QString &text, QWidget *parent) { showBox(parent, text, MsgIcon::Information, false); }
bool msgQuestion(const QString &text, QWidget *parent) { return showBox(parent, text, MsgIcon::Question, true); }
bool msgConfirm(const QString &text, MsgIcon icon, QWidget *parent) { return showBox(parent, text, icon, true); }

QString fileWriteReason(const FileWriteError &e)
{
    switch (e.failure) {
    case FileWriteFailure::None: return {};
    case FileWriteFailure::DiskFull: return QStringLiteral("磁盘空间不足");
    case FileWriteFailure::NoPermission: return QStringLiteral("没有写入该位置的权限");
    case FileWriteFailure::NoFolder: return QStringLiteral("文件夹不存在");
    case FileWriteFailure::Other: break;
    }
    return e.detail;
}

QString reasonOf(const std::exception &e)
{
    // The pointer form of the cast gives null for any other exception instead of throwing, and
    // what() is used then.
    if (const auto *dbe = dynamic_cast<const db::DbError *>(&e)) {
        // The engine's own words of a full disk stay in the log.
        if (dbe->isDiskFull())
            return QStringLiteral("磁盘空间不足");
        return log::withoutStatementQuote(dbe->message()).trimmed();
    }
    // Trimmed, so that a reason of blanks becomes empty and showBox adds no second line for it.
    return QString::fromUtf8(e.what()).trimmed();
}

bool msgIfNoFailure(const std::exception &e, QWidget *parent, const QString &cancelled)
{
    const auto *dbe = dynamic_cast<const db::DbError *>(&e);
    if (!dbe)
        return false;
    // Neither of the two cases writes to the log: on true the callers return before they reach
    // log::failure.
    if (dbe->isCancelled()) {
        showBox(parent, cancelled.isEmpty() ? dbe->message() : cancelled, MsgIcon::Information, false);
        return true;
    }
    if (dbe->isRestoredElsewhere()) {
        showBox(parent, dbe->message(), MsgIcon::Warning, false);
        return true;
    }
    return false;
}

void msgWarning(const QString &text, const std::exception &reason, QWidget *parent)
{
    if (msgIfNoFailure(reason, parent))
        return;
    // Logged before the box opens, as the box blocks until it is answered; the entry is there even
    // if the program ends meanwhile.
    log::failure(reason);
    showBox(parent, text, MsgIcon::Warning, false, reasonOf(reason));
}

void msgError(const QString &text, const std::exception &reason, QWidget *parent)
{
    if (msgIfNoFailure(reason, parent))
        return;
    log::failure(reason);
    showBox(parent, text, MsgIcon::Error, false, reasonOf(reason));
}

void msgFailure(const std::exception &e, QWidget *parent)
{
    if (msgIfNoFailure(e, parent))
        return;
    log::failure(e);
    showBox(parent, reasonOf(e), MsgIcon::Error, false);
}

void msgTransactionFailed(const QString &text, const std::exception &reason, QWidget *parent)
{
    if (msgIfNoFailure(reason, parent))
        return;
    log::failure(reason);
    showBox(parent, text, MsgIcon::Warning, false, {}, QStringLiteral("提示提示"));
}

bool msgDetailed(const QString &text, const QString &details, MsgIcon icon, bool okCancel, QWidget *parent)
{
    return showBox(parent, text, icon, okCancel, details.trimmed());
}

// The old sink is remembered before this one replaces it. Recorders have to end in the reverse
// order of their making, as locals do, or the sink put back would be the wrong one.
MessageRecorder::MessageRecorder() : m_previous(g_sink) { g_sink = this; }

MessageRecorder::~MessageRecorder() { g_sink = m_previous; }

bool MessageRecorder::show(QWidget *, const QString &text, MsgIcon icon, bool okCancel)
{
    messages.append({text, icon, {}});
    if (!okCancel)
        return true;
    // Only a question uses up an answer. With false and true queued, an information takes none,
    // the next two questions get false and true, and a third gets true.
    return m_answers.isEmpty() ? true : m_answers.takeFirst();
}

bool MessageRecorder::showDetailed(QWidget *parent, const QString &text, const QString &details, MsgIcon icon,
                                   bool okCancel)
{
    const bool ok = show(parent, text, icon, okCancel);
    // show() has just appended the record, so last() is this message's own and the list cannot be
    // empty.
    messages.last().details = details;
    return ok;
}

bool MessageRecorder::showCaptioned(QWidget *parent, const QString &caption, const QString &text, MsgIcon icon)
{
    const bool ok = show(parent, text, icon, false);
    messages.last().caption = caption;
    return ok;
}

// Compares the whole text; a part of a message is not found.
bool MessageRecorder::has(const QString &text) const
{
    for (const auto &m : messages)
        if (m.text == text)
            return true;
    return false;
}

}  // namespace kelvo::ui
