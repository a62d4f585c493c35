#include "platform/messagebox.h"

#include <QApplication>
#include <QMessageBox>

namespace kelvo::ui {

namespace {
MessageSink *g_sink = nullptr;

bool showBox(QWidget *parent, const QString &text, MsgIcon icon, bool okCancel)
{
    if (g_sink)
        return g_sink->show(parent, text, icon, okCancel);
    QMessageBox box(parent ? parent : QApplication::activeWindow());
    box.setWindowTitle(QStringLiteral("提示信息"));
    box.setText(text);
    switch (icon) {
    case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    }
    if (okCancel) {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    }
    return box.exec() == QMessageBox::Ok;
}
}  // namespace

void setMessageSink(MessageSink *sink) { g_sink = sink; }

void msgWarning(const QString &text, QWidget *parent) { showBox(parent, text, MsgIcon::Warning, false); }
void msgError(const QString &text, QWidget *parent) { showBox(parent, text, MsgIcon::Error, false); }
void msgInfo(const QString &text, QWidget *parent) { showBox(parent, text, MsgIcon::Information, false); }
bool msgQuestion(const QString &text, QWidget *parent) { return showBox(parent, text, MsgIcon::Question, true); }
bool msgConfirm(const QString &text, MsgIcon icon, QWidget *parent) { return showBox(parent, text, icon, true); }

MessageRecorder::MessageRecorder() : m_previous(g_sink) { g_sink = this; }

MessageRecorder::~MessageRecorder() { g_sink = m_previous; }

bool MessageRecorder::show(QWidget *, const QString &text, MsgIcon icon, bool okCancel)
{
    messages.append({text, icon});
    if (!okCancel)
        return true;
    return m_answers.isEmpty() ? true : m_answers.takeFirst();
}

bool MessageRecorder::has(const QString &text) const
{
    for (const auto &m : messages)
        if (m.text == text)
            return true;
    return false;
}

}  // namespace kelvo::ui
