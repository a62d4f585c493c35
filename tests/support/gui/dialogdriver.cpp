/*
 * Answers modal windows from a timer, so a test can queue its answers and then call code that
 * blocks in a dialog. The timer also fires inside the dialog's own event loop, where poll finds
 * the active modal window and give records it and takes the oldest answer. Answers are used in the
 * order queued, one per window, and must be queued before their window is found: with none left
 * the window is dismissed and counted as unexpected.
 */
#include "dialogdriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

namespace kelvo::test {

namespace {
// Qt marks mnemonics with '&'; dropping it on both sides lets "&Save" match "Save".
QString plain(QString text) { return text.remove(QLatin1Char('&')); }

QAbstractButton *buttonByText(QWidget *window, const QString &text)
{
    const QString wanted = plain(text);
    if (auto *box = qobject_cast<QMessageBox *>(window)) {
        for (QAbstractButton *b : box->buttons())
            if (plain(b->text()) == wanted)
                return b;
        return nullptr;
    }
    // Hidden buttons are passed over, so one on a page not shown cannot be taken for the visible
    // one.
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
        if (b->isVisible() && plain(b->text()) == wanted)
            return b;
    return nullptr;
}

QAbstractButton *standardButton(QWidget *window, QDialogButtonBox::StandardButton which)
{
    // The two StandardButton enums share their values, so the cast keeps the meaning.
    if (auto *box = qobject_cast<QMessageBox *>(window))
        return box->button(QMessageBox::StandardButton(int(which)));
    for (QDialogButtonBox *bb : window->findChildren<QDialogButtonBox *>())
        if (QPushButton *b = bb->button(which))
            return b;
    return nullptr;
}
}  // namespace

DialogDriver::DialogDriver(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &DialogDriver::poll);
    m_timer.start();
}

DialogDriver::~DialogDriver() = default;

DialogDriver &DialogDriver::clickButton(const QString &text)
{
    m_answers.append({text, QDialogButtonBox::NoButton, {}});
    return *this;
}

DialogDriver &DialogDriver::press(QDialogButtonBox::StandardButton button)
{
    m_answers.append({QString(), button, {}});
    return *this;
}

DialogDriver &DialogDriver::accept()
{
    // Calls the dialog's slot directly, so a disabled button does not hold it back.
    return onDialog([](QDialog *d) { d->accept(); });
}

DialogDriver &DialogDriver::reject()
{
    return onDialog([](QDialog *d) { d->reject(); });
}

DialogDriver &DialogDriver::onDialog(Handler handler)
{
    m_answers.append({QString(), QDialogButtonBox::NoButton, std::move(handler)});
    return *this;
}

bool DialogDriver::waitForAnswers(int timeoutMs)
{
    // An answer leaves the queue before it is carried out, so true means all were handed out, not
    // that they succeeded.
    return QTest::qWaitFor([this] { return m_answers.isEmpty(); }, timeoutMs);
}

void DialogDriver::poll()
{
    // Forgetting closed windows lets the same dialog object be answered again when it is shown
    // once more.
    m_handled.removeIf([](const QPointer<QWidget> &w) { return w.isNull() || !w->isVisible(); });
    QWidget *window = QApplication::activeModalWidget();
    if (!window || !window->isVisible())
        return;
    for (const auto &w : std::as_const(m_handled))
        if (w == window)
            return;
    m_handled.append(window);
    // The answer runs from a timer of its own: when it opens another modal
    // window, this poll has returned and can answer that one too.
    QPointer<QWidget> target(window);
    QTimer::singleShot(0, this, [this, target] {
        if (target)
            give(target);
    });
}

void DialogDriver::give(QWidget *window)
{
    SeenDialog seen{QString::fromLatin1(window->metaObject()->className()), window->windowTitle(), QString()};
    if (auto *box = qobject_cast<QMessageBox *>(window)) {
        seen.text = box->text();
        QString more = box->informativeText();
        // Rich text is reduced to its words, so a test need not compare markup.
        if (Qt::mightBeRichText(more)) {
            QTextDocument doc;
            doc.setHtml(more);
            more = doc.toPlainText();
        }
        if (!more.isEmpty())
            seen.text += QLatin1Char('\n') + more;
    }
    m_seen.append(seen);

    auto *dialog = qobject_cast<QDialog *>(window);
    // The window is dismissed even without an answer, or the code that opened it would go on
    // waiting.
    if (m_answers.isEmpty() || !dialog) {
        if (m_answers.isEmpty())
            ++m_unexpected;
        else
            m_errors.append(QStringLiteral("a modal window that is no dialog: %1").arg(seen.className));
        if (dialog)
            dialog->reject();
        else
            window->close();
        return;
    }
    // Taken and copied first, because carrying it out may open another window that takes the next
    // answer.
    const Answer a = m_answers.takeFirst();
    giveAnswer(dialog, a, m_errors);
}

void DialogDriver::giveAnswer(QDialog *dialog, const Answer &a, QStringList &errors)
{
    // A handler must close the dialog itself; while it stays visible it gets no second answer.
    if (a.handler) {
        a.handler(dialog);
        return;
    }
    QAbstractButton *b = a.buttonText.isEmpty() ? standardButton(dialog, a.button) : buttonByText(dialog, a.buttonText);
    const QString name = a.buttonText.isEmpty() ? QString::number(int(a.button)) : a.buttonText;
    const QString cls = QString::fromLatin1(dialog->metaObject()->className());
    if (!b || !b->isEnabled()) {
        errors.append(b ? QStringLiteral("%1: button %2 is disabled").arg(cls, name)
                        : QStringLiteral("%1 has no button %2").arg(cls, name));
        // Rejecting after the error lets the blocked caller return.
        dialog->reject();
        return;
    }
    b->click();
}

}  // namespace kelvo::test

#include "moc_dialogdriver.cpp"
