#pragma once
// Condition dialogs of the line detail screens (linedetails.cpp).
//
// - The check-box dialogs are TFrmSearchBase configurations: which of the
//   base's rows each offers, the view column each row tests and the caption
//   where it differs ("付款类型", "发票号码", "来源单号" ...). A renamed row
//   keeps the base's kind of term (退货原因, 相关号码 and 摘要 always match
//   the typed text anywhere). Three add a row of their own: "异动原因" (the
//   movement types of one direction) on the other stock-in and stock-out
//   lines, "调入仓库" (a warehouse looked up by number) on the transfer lines.
// - TfrmFindSalesForBackoutCase: the terms of the sales-lines-with-returns
//   screen, to be applied to both halves of its union (SQLCondition, terms
//   only, each starting with " and ").
// - TFrmFindQuickHKDetailCase1 / 2: the employee repayment lines (advances
//   settled, expense claims); they return the whole statement (SQL).
//
// Every typed or chosen value is bound; '%' and '_' typed match themselves.

#include "querybase/frmsearchbase.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace kelvo::query {

// The check-box dialogs by class name ("TFrmQuickSpeakforDetailCase" ...):
// every one of them, in the order of the line screens.
const QList<QPair<QString, SearchBaseConfig>> &lineDialogConfigs();
// One of them (an empty configuration when the name is unknown).
SearchBaseConfig lineDialogConfig(const QString &className);

// An editor that keeps a number apart from the name it shows: an employee
// ("在职" only; not found empties it), a warehouse (not found: a message,
// the focus back, emptied), or a partner and an item (picker only, the
// number typed is the number). Entering shows the kept number and the
// picker button; leaving looks the text up; typing forgets the number.
class LookupEditor : public QObject {
    Q_OBJECT
public:
    enum class Kind { Employee, Warehouse, Partner, Item };
    LookupEditor(QLineEdit *edit, Kind kind, std::function<db::Database &()> database, QWidget *dialog);

    QLineEdit *edit() const { return m_edit; }
    // The number kept (employee, warehouse); the text itself for the others.
    QString number() const;
    void enter();
    // False when the text was refused (the warehouse message).
    bool leave();
    void pick();
    void clear();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QLineEdit *m_edit;
    Kind m_kind;
    std::function<db::Database &()> m_database;
    QWidget *m_dialog;
    QString m_kept;
    bool m_leaving = false;
};

// "销售出库单明细查询(含退货)".
class TfrmFindSalesForBackoutCase : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFindSalesForBackoutCase(QWidget *parent = nullptr, db::Database *db = nullptr);

    // After OK: the terms (" and AppDate between ... and ..."), empty when
    // nothing is ticked.
    db::Sql SQLCondition;

    QCheckBox *chk_DD = nullptr, *chk_Customer = nullptr, *chk_CustomerName = nullptr, *chk_WarehouseNo = nullptr,
              *chk_Person = nullptr, *chk_ItemNo = nullptr, *chk_ItemName = nullptr;
    QDateEdit *DateTimePicker1 = nullptr, *DateTimePicker2 = nullptr;
    QComboBox *Combobox1 = nullptr;
    QLineEdit *edt_Customer = nullptr, *edt_CustomerName = nullptr, *edt_WarehouseNo = nullptr, *edt_Person = nullptr,
              *edt_ItemNo = nullptr, *edt_ItemName = nullptr;
    LookupEditor *warehouseEditor = nullptr, *personEditor = nullptr, *customerEditor = nullptr,
                 *itemEditor = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;

    void FormShow();
    void BitBtn1Click();
    db::Database &database() const;

protected:
    void showEvent(QShowEvent *e) override;

private:
    db::Database *m_db = nullptr;
    bool m_shown = false;
};

// The two repayment lines dialogs share their rows; the second adds the
// expense type and the invoice number.
class TFrmFindQuickHKDetailCaseBase : public QDialog {
    Q_OBJECT
public:
    // After OK: the whole statement, ordered by repayment number and line.
    db::Sql SQL;

    QCheckBox *chk_DD = nullptr, *chk_HKNo = nullptr, *chk_HKAccountName = nullptr, *chk_HKState = nullptr,
              *chk_HKPerson = nullptr, *chk_HKOtherNo = nullptr, *chk_HKSummary = nullptr;
    QDateEdit *edt_DD1 = nullptr, *edt_DD2 = nullptr;
    QLineEdit *edt_HKNo = nullptr, *DBEditEh2 = nullptr, *edt_HKOtherNo = nullptr, *edt_HKSummary = nullptr;
    QComboBox *cob_HKAccountName = nullptr, *cob_HKState = nullptr;
    LookupEditor *personEditor = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;

    virtual void FormShow();
    void BitBtn1Click();
    db::Database &database() const;

protected:
    TFrmFindQuickHKDetailCaseBase(const QString &view, QWidget *parent, db::Database *db);
    void showEvent(QShowEvent *e) override;
    // Adds a row: the check box enables its editors while ticked.
    void addRow(QCheckBox *&chk, const char *name, const QString &caption, const QList<QWidget *> &editors);
    virtual void appendOwnTerms(db::Sql &s) const { (void)s; }
    class QGridLayout *m_grid = nullptr;
    QHash<QCheckBox *, QList<QWidget *>> m_editors;
    QString m_view;

private:
    db::Database *m_db = nullptr;
    bool m_shown = false;
};

// "查询设置": lines that settle advances (HKDetailView1).
class TFrmFindQuickHKDetailCase1 : public TFrmFindQuickHKDetailCaseBase {
    Q_OBJECT
public:
    explicit TFrmFindQuickHKDetailCase1(QWidget *parent = nullptr, db::Database *db = nullptr);
    QCheckBox *chk_JZDD = nullptr, *chk_JZNo = nullptr;
    QDateEdit *edt_JZDD1 = nullptr, *edt_JZDD2 = nullptr;
    QLineEdit *edt_JZNo = nullptr;
    void FormShow() override;

protected:
    void appendOwnTerms(db::Sql &s) const override;
};

// "查询条件": expense-claim lines (HKDetailView2).
class TFrmFindQuickHKDetailCase2 : public TFrmFindQuickHKDetailCaseBase {
    Q_OBJECT
public:
    explicit TFrmFindQuickHKDetailCase2(QWidget *parent = nullptr, db::Database *db = nullptr);
    QCheckBox *chk_MoneyType = nullptr, *chk_HKInvoiceNo = nullptr;
    QComboBox *cob_MoneyType = nullptr;
    QLineEdit *edt_HKInvoiceNo = nullptr;
    void FormShow() override;

protected:
    void appendOwnTerms(db::Sql &s) const override;
};

}  // namespace kelvo::query
