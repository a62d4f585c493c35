#pragma once
// "月份结帐作业": closes one locked month by the company's cost method (the
// month's stock rows, averages and sales costs under the averages, the
// profit row under every method). It proposes the month after the last one
// closed; "确定" needs the edit right on frmStartProcess. The dialog stays
// open after a run.

#include "platform/basedialog.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace kelvo::db {
class Database;
}

namespace kelvo::stock {

class TfrmStartProcess : public ui::TFrmBaseDialog {
    Q_OBJECT
public:
    explicit TfrmStartProcess(QWidget *parent = nullptr, db::Database *db = nullptr);

    QComboBox *cob_Year = nullptr;   // "2005" ... "2050"
    QComboBox *cob_Month = nullptr;  // "一月" ... "十二月": month = index + 1
    QCheckBox *chk_TZ = nullptr;     // 结帐时自动调整尾差, ticked at creation
    QCheckBox *chk_Tax = nullptr;    // 未税计算, cleared at every show
    QLabel *Label3 = nullptr;        // the two boxes count under the monthly average only
    QLabel *Label4 = nullptr;        // the warning line

    void FormCreate();
    void FormShow();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *e) override;

private:
    db::Database &database() const;
    // Whether the year has its lock row with the month's flag cleared.
    bool monthLocked(const QString &year, int month);
    db::Database *m_db = nullptr;
    bool m_centred = false;
};

}  // namespace kelvo::stock
