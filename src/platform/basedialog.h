#pragma once
// TFrmBaseDialog: the base of the program's small modal dialogs: fixed size,
// OK (BitBtn1) at the top right and Cancel (BitBtn2) below it, a line
// across the dialog, and SQLCondition for the result a condition dialog
// hands back.
//
// Lifetime: a dialog used modally lives on the caller's stack (or is freed
// by the caller), so its fields and SQLCondition can be read after exec()
// returns; a dialog shown without blocking is given Qt::WA_DeleteOnClose by
// its creator and frees itself when closed. Cancel (BitBtn2) and the close
// box end it with a result other than Accepted, which callers treat as no
// choice made; descendants connect BitBtn1 to their own handler, which
// validates, stores its results and calls acceptWithOk().

#include <QDialog>

class QPushButton;
class QFrame;
class QLabel;
class QRect;

namespace kelvo::ui {

class TFrmBaseDialog : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QString SQLCondition READ SQLCondition WRITE setSQLCondition)
public:
    explicit TFrmBaseDialog(QWidget *parent = nullptr);

    QString SQLCondition() const { return m_sqlCondition; }
    void setSQLCondition(const QString &c) { m_sqlCondition = c; }

    QPushButton *BitBtn1 = nullptr;  // "确定": descendants connect their own handler
    QPushButton *BitBtn2 = nullptr;  // "取消"
    QFrame *Bevel1 = nullptr;

protected:
    // Validated OK: descendants call this from their BitBtn1 handler. A
    // date half typed or a number typed and not yet taken is taken first
    // (takeTypedEntries); refused, the dialog stays open.
    void acceptWithOk();

private:
    QString m_sqlCondition;
};

// A label with its object name, placed at a fixed place of a dialog laid
// out by coordinates.
QLabel *placedLabel(QWidget *parent, const char *name, const QString &text, const QRect &geometry);

}  // namespace kelvo::ui
