#pragma once
// The condition dialogs of the payables, receivables, expense and income
// totals. Each hands back in SQLCondition zero or more terms, each
// beginning " and ", with their values bound; the total puts them behind
// " where 1=1 ". A name typed for "单位名称" matches anywhere in the name,
// its quotes and wildcard characters as themselves.
//
// - TFrmFindPaymentTotalCase "条件设置": document date range, supplier
//   (picker of suppliers), supplier name.
// - TFrmFindAcceptTotalCase "应收帐款资料汇总条件": document date range
//   with the period presets, customer (picker of customers), customer name.
// - TFrmFindOtherPaymentTotalCase "收入/费用资料汇总条件设置": a date
//   range with the period presets, on the expense date (Hint "1") or the
//   other-income date (any other Hint).

#include "platform/basedialog.h"
#include "querybase/findgobal.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;

namespace kelvo::query {

class TFrmFindPaymentTotalCase : public ui::TFrmBaseDialog {
    Q_OBJECT
public:
    explicit TFrmFindPaymentTotalCase(QWidget *parent = nullptr, db::Database *db = nullptr);

    db::Sql SQLCondition;  // after OK

    QCheckBox *chk_DD = nullptr, *chk_CustomerNo = nullptr, *chk_CustomerName = nullptr;
    QDateEdit *DateTimePicker1 = nullptr, *DateTimePicker2 = nullptr;
    QLineEdit *DBEditEh1 = nullptr, *edt_CustomerName = nullptr;

    void FormShow();
    void BitBtn1Click();
    void DBEditEh1EditButtonsClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    db::Database *m_db = nullptr;
    bool m_shown = false;
};

class TFrmFindAcceptTotalCase : public ui::TFrmBaseDialog {
    Q_OBJECT
public:
    explicit TFrmFindAcceptTotalCase(QWidget *parent = nullptr, db::Database *db = nullptr);

    db::Sql SQLCondition;  // after OK

    QCheckBox *chk_DD = nullptr, *chk_Customer = nullptr, *chk_CustomerName = nullptr;
    QDateEdit *DateTimePicker1 = nullptr, *DateTimePicker2 = nullptr;
    QComboBox *Combobox1 = nullptr;
    QLineEdit *DBEditEh1 = nullptr, *edt_CustomerName = nullptr;

    void FormShow();
    void Combobox1Change();
    void BitBtn1Click();
    void DBEditEh1EditButtonsClick();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    db::Database *m_db = nullptr;
    QAction *m_ellipsis = nullptr;
    bool m_shown = false;
};

class TFrmFindOtherPaymentTotalCase : public ui::TFrmBaseDialog {
    Q_OBJECT
public:
    explicit TFrmFindOtherPaymentTotalCase(QWidget *parent = nullptr);

    QString Hint;           // "1": expenses; otherwise other income
    db::Sql SQLCondition;   // after OK

    QCheckBox *chk1 = nullptr;
    QDateEdit *DateTimePicker1 = nullptr, *DateTimePicker2 = nullptr;
    QComboBox *Combobox1 = nullptr;

    void FormShow();
    void Combobox1Change();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *e) override;

private:
    bool m_shown = false;
};

}  // namespace kelvo::query
