/*
 * Asks for the business date and passes it to the rest of the program. Showing the dialog sets the
 * picker to today. The button, Return and Enter all end in BitBtn1Click(), which stores the date
 * in the session, passes the session to workOnAppDb(), gives the date to the database layer and
 * closes the dialog as accepted.
 */
#include "app/frmselectdate.h"
#include "platform/commandguard.h"
#include "platform/datebox.h"

#include "platform/session.h"
#include "db/database.h"

#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace kelvo::app {

TfrmSelectDate::TfrmSelectDate(QWidget *parent) : ui::TFrmBaseDialog(parent)
{
    // Keys its own key handling runs as commands (keyPressEvent).
    ui::declareCommandKeys(this, {QKeySequence(Qt::Key_Return)});
    setObjectName(QStringLiteral("frmSelectDate"));
    setWindowTitle(QStringLiteral("业务日期"));
    // CustomizeWindowHint drops the default title bar controls, so the title shows without a close
    // button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *head = new QLabel(QStringLiteral("指定业务单据发生日期"), this);
    head->setGeometry(24, 20, 400, 30);
    QFont f = head->font();
    f.setPixelSize(18);
    f.setBold(true);
    head->setFont(f);
    auto *label = new QLabel(QStringLiteral("业务日期"), this);
    label->setGeometry(60, 80, 70, 22);
    DateTimePicker1 = ui::newDateBox(this, QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setGeometry(140, 80, 160, 22);
    BitBtn2->hide();
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmSelectDate::BitBtn1Click);
}

QDate TfrmSelectDate::date() const { return DateTimePicker1->date(); }

void TfrmSelectDate::showEvent(QShowEvent *e)
{
    ui::TFrmBaseDialog::showEvent(e);
    // Runs at every show, so a date picked earlier is replaced by today.
    DateTimePicker1->setDate(QDate::currentDate());
}

void TfrmSelectDate::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        ui::runCommand(this, [this] { BitBtn1Click(); });
        return;
    }
    // Swallowed here, because QDialog answers Escape with reject().
    if (e->key() == Qt::Key_Escape)
        return;
    ui::TFrmBaseDialog::keyPressEvent(e);
}

void TfrmSelectDate::BitBtn1Click()
{
    // Stored first, since the next call takes the session.
    login().BusinessDate = DateTimePicker1->date();
    workOnAppDb(login());
    // Ages and overdue days are counted from it.
    db::Database::setBusinessDate(login().BusinessDate);
    accept();
}

}  // namespace kelvo::app

#include "moc_frmselectdate.cpp"
