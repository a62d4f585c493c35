#pragma once
// Sales statistics of a period, one row per customer ("客户销售统计表",
// FrmFindSalesAndBackoutTotalByCustomer) or per clerk ("营业员销售统计表",
// FrmFindSalesAndBackoutTotalByUser), from proc::GetSalesTotalByCustomer /
// GetSalesTotalByUser. They open on today by the system clock; "条件设置"
// asks a period and optionally one customer or clerk. "查看明细" (or a
// double-click) shows the audited deliveries of the row's customer or clerk
// in the period on show in "销售毛利分析", open or not.

#include "platform/basedialog.h"
#include "querybase/querywindow.h"

class QComboBox;
class QDateEdit;

namespace kelvo::ui {
class TLookupBox;
}

namespace kelvo::query {

class TFrmFindSalesAndBackoutTotal : public QueryWindow {
    Q_OBJECT
public:
    enum class Kind { Customer, User };
    explicit TFrmFindSalesAndBackoutTotal(Kind kind, QWidget *parent = nullptr, db::Database *db = nullptr);
    static QueryMember member(Kind kind);
    // The statement of a key (empty: all) and a period ("yyyy-MM-dd").
    static db::Sql statement(Kind kind, const QString &key, const QString &from, const QString &to);

    Kind kind() const { return m_kind; }
    // The period of the statistic on show.
    QString DateFrom, DateTo;

    // "条件设置": the dialog; nullopt when cancelled.
    std::optional<db::Sql> askCondition();
    // "查看明细" / double-click: the gross profit of the row's customer or clerk.
    void DrillDown();

protected:
    void showEvent(QShowEvent *e) override;

private:
    Kind m_kind;
};

// The two condition dialogs: a period (the date-range presets) and a key
// editor that shows the name and keeps the number.
class TfrmSalesTotalCaseBase : public ui::TFrmBaseDialog {
    Q_OBJECT
public:
    QString DateFrom, DateTo;  // after OK
    QDateEdit *DateTimePicker1 = nullptr, *DateTimePicker2 = nullptr;
    QComboBox *Combobox1 = nullptr;
    ui::TLookupBox *keyEditor() const { return m_key; }

    void FormShow();
    void Combobox1Change();
    virtual void BitBtn1Click();

protected:
    TfrmSalesTotalCaseBase(const QString &objectName, const QString &caption, const QString &keyCaption,
                           const QString &editorName, QWidget *parent, db::Database *db);
    void showEvent(QShowEvent *e) override;
    db::Database &database() const;
    ui::TLookupBox *m_key = nullptr;

private:
    db::Database *m_db = nullptr;
    bool m_shown = false;
};

// "客户销售单条件设置": a customer typed as part of its number or quick code;
// several matches offer the match list.
class TfrmFindSalesAndBackoutTotalByCustomerCase : public TfrmSalesTotalCaseBase {
    Q_OBJECT
public:
    explicit TfrmFindSalesAndBackoutTotalByCustomerCase(QWidget *parent = nullptr, db::Database *db = nullptr);
    QString CustomerKey;  // after OK: the customer's number or empty
    ui::TLookupBox *DBEditEh1 = nullptr;
    void BitBtn1Click() override;
};

// "营业员销售统计表设置": a clerk by the exact number of an employee at work.
class TfrmSalesAndBackoutTotalByUserCase : public TfrmSalesTotalCaseBase {
    Q_OBJECT
public:
    explicit TfrmSalesAndBackoutTotalByUserCase(QWidget *parent = nullptr, db::Database *db = nullptr);
    QString UserKey;
    ui::TLookupBox *DBEditEh2 = nullptr;
    void BitBtn1Click() override;
};

}  // namespace kelvo::query
