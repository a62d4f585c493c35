#pragma once
// TfrmSelectDate: asks for the business date once per run.

#include "platform/basedialog.h"

#include <QDate>

class QDateEdit;

namespace kelvo::app {

class TfrmSelectDate : public ui::TFrmBaseDialog {
    Q_OBJECT
public:
    explicit TfrmSelectDate(QWidget *parent = nullptr);
    QDateEdit *DateTimePicker1 = nullptr;
    QDate date() const;

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void reject() override {}  // there is no way out without a date

private slots:
    void BitBtn1Click();
};

}  // namespace kelvo::app
