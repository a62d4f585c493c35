#pragma once
// Message boxes of the program: caption "提示信息", the icon each message
// names, questions with OK and Cancel that go on only on OK. Tests install
// a MessageRecorder that answers scripted replies.

#include <QList>
#include <QString>

class QWidget;

namespace kelvo::ui {

enum class MsgIcon { Warning, Error, Information, Question };

struct MessageRecord {
    QString text;
    MsgIcon icon;
};

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Returns true for OK.
    virtual bool show(QWidget *parent, const QString &text, MsgIcon icon, bool okCancel) = 0;
};

// Replaces the real boxes (nullptr puts them back).
void setMessageSink(MessageSink *sink);

void msgWarning(const QString &text, QWidget *parent = nullptr);
void msgError(const QString &text, QWidget *parent = nullptr);
void msgInfo(const QString &text, QWidget *parent = nullptr);
// Question icon, OK and Cancel; true only on OK.
bool msgQuestion(const QString &text, QWidget *parent = nullptr);
// A question with the warning icon (some refusals ask to go on).
bool msgConfirm(const QString &text, MsgIcon icon, QWidget *parent = nullptr);

// Records every message; questions take their answers from a queue
// (OK when the queue is empty), installed for its lifetime.
class MessageRecorder : public MessageSink {
public:
    MessageRecorder();
    ~MessageRecorder() override;
    bool show(QWidget *parent, const QString &text, MsgIcon icon, bool okCancel) override;
    void answer(bool ok) { m_answers.append(ok); }
    QList<MessageRecord> messages;
    bool has(const QString &text) const;
    QString last() const { return messages.isEmpty() ? QString() : messages.last().text; }
    MsgIcon lastIcon() const { return messages.isEmpty() ? MsgIcon::Information : messages.last().icon; }
    void clear() { messages.clear(); }

private:
    QList<bool> m_answers;
    MessageSink *m_previous = nullptr;
};

}  // namespace kelvo::ui
