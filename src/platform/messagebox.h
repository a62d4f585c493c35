#pragma once
// Message boxes of the program: caption "提示信息", the icon each message
// names, questions with OK and Cancel that go on only on OK. A message about
// a failure can carry the reason (the database's own words) as a second
// line below the message. Tests install a MessageRecorder that answers
// scripted replies.

#include <QList>
#include <QString>
#include "base/privatefile.h"

#include <exception>

class QWidget;

namespace kelvo::ui {

enum class MsgIcon { Warning, Error, Information, Question };

struct MessageRecord {
    QString text;
    MsgIcon icon;
    QString details;  // the reason shown below the message; empty for most
    QString caption = QStringLiteral("提示信息");
};

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Returns true for OK.
    virtual bool show(QWidget *parent, const QString &text, MsgIcon icon, bool okCancel) = 0;
    // A message with a reason below it; sinks that do not care about the
    // reason get the message alone.
    virtual bool showDetailed(QWidget *parent, const QString &text, const QString &details, MsgIcon icon,
                              bool okCancel)
    {
        Q_UNUSED(details);
        return show(parent, text, icon, okCancel);
    }
    // A message under another caption than "提示信息".
    virtual bool showCaptioned(QWidget *parent, const QString &caption, const QString &text, MsgIcon icon)
    {
        Q_UNUSED(caption);
        return show(parent, text, icon, false);
    }
};

// Replaces the real boxes (nullptr puts them back).
// How many messages were shown (to a user or to the sink) since the start.
int messagesShown();
void setMessageSink(MessageSink *sink);

void msgWarning(const QString &text, QWidget *parent = nullptr);
void msgError(const QString &text, QWidget *parent = nullptr);
void msgInfo(const QString &text, QWidget *parent = nullptr);
// Question icon, OK and Cancel; true only on OK.
bool msgQuestion(const QString &text, QWidget *parent = nullptr);
// A question with the warning icon (some refusals ask to go on).
bool msgConfirm(const QString &text, MsgIcon icon, QWidget *parent = nullptr);

// The reason of a failure in words a user can pass on: the database's text
// of a DbError, otherwise the exception's own text.
QString reasonOf(const std::exception &e);
// Why a file could not be written, in a few words (disk full, no
// permission, ...).
QString fileWriteReason(const FileWriteError &e);
// The message as it always reads, with the reason of the failure below it;
// the failure goes to the log (once, when it was logged where it happened).
void msgWarning(const QString &text, const std::exception &reason, QWidget *parent = nullptr);
void msgError(const QString &text, const std::exception &reason, QWidget *parent = nullptr);
// A failure of a command that has no message of its own: its reason is the
// message (error icon); logged as above.
void msgFailure(const std::exception &e, QWidget *parent = nullptr);
// The failure of a document's save or audit transaction: warning icon and
// the caption "提示提示", the text as the screen composes it (with the
// reason in it); logged as above.
void msgTransactionFailed(const QString &text, const std::exception &reason, QWidget *parent = nullptr);

// A failure that is none: the user's own 取消 of a database wait
// (DbError::isCancelled) is shown as information, with cancelled when given
// (what was kept), else the database's words of the cancel; another
// workstation's restore of the database (DbError::isRestoredElsewhere) is
// shown in its own words. True when e was one of them (and was shown). The
// failure messages above (those given the exception) do this first, so
// that a cancel never shows as an error.
bool msgIfNoFailure(const std::exception &e, QWidget *parent = nullptr, const QString &cancelled = {});

// Any message with a second line (nothing is added when it is empty).
bool msgDetailed(const QString &text, const QString &details, MsgIcon icon, bool okCancel,
                 QWidget *parent = nullptr);

// Records every message; questions take their answers from a queue
// (OK when the queue is empty), installed for its lifetime.
class MessageRecorder : public MessageSink {
public:
    MessageRecorder();
    ~MessageRecorder() override;
    bool show(QWidget *parent, const QString &text, MsgIcon icon, bool okCancel) override;
    bool showDetailed(QWidget *parent, const QString &text, const QString &details, MsgIcon icon,
                      bool okCancel) override;
    bool showCaptioned(QWidget *parent, const QString &caption, const QString &text, MsgIcon icon) override;
    QString lastCaption() const { return messages.isEmpty() ? QString() : messages.last().caption; }
    void answer(bool ok) { m_answers.append(ok); }
    QList<MessageRecord> messages;
    bool has(const QString &text) const;
    QString last() const { return messages.isEmpty() ? QString() : messages.last().text; }
    MsgIcon lastIcon() const { return messages.isEmpty() ? MsgIcon::Information : messages.last().icon; }
    QString lastDetails() const { return messages.isEmpty() ? QString() : messages.last().details; }
    void clear() { messages.clear(); }

private:
    QList<bool> m_answers;
    MessageSink *m_previous = nullptr;
};

}  // namespace kelvo::ui
