#pragma once
// TFrmInputSalesInvoice "发票号码补入" (form "FrmInputSalesInvoice"): lists
// sales deliveries or sales returns by number range, date range and
// customer (by default only audited ones without invoice number), lets the
// user mark rows, give the marked rows one invoice number
// (TfrmChangeInvoiceNo "批次更改发票号码") and one settlement date
// (TfrmChangeEndDate "批次更改结帐日期") in the list, and writes them with
// 批次变更 into the documents and the settlement date of their open
// receivables in one transaction (core/salesinvoice.h). A double-click on a
// document number opens the document in its own form.

#include "platform/basedialog.h"

#include <QDate>
#include <QString>
#include <QWidget>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QToolBar;

namespace kelvo::db {
class Database;
}

namespace kelvo::ui {
class LineGrid;
class TLookupBox;
}  // namespace kelvo::ui

namespace kelvo::sales {

// "批次更改发票号码": the invoice number for the marked rows.
class TfrmChangeInvoiceNo : public ui::TFrmBaseDialog {
    Q_OBJECT
public:
    explicit TfrmChangeInvoiceNo(QWidget *parent = nullptr);
    QLineEdit *edt_InvoiceNo = nullptr;
    QString InvoiceNo;  // set by OK
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *e) override;
};

// "批次更改结帐日期": the settlement date for the marked rows.
class TfrmChangeEndDate : public ui::TFrmBaseDialog {
    Q_OBJECT
public:
    explicit TfrmChangeEndDate(QWidget *parent = nullptr);
    QDateEdit *edt_EndDate = nullptr;
    QDate EndDate;  // set by OK
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *e) override;
};

class TFrmInputSalesInvoice : public QWidget {
    Q_OBJECT
public:
    explicit TFrmInputSalesInvoice(QWidget *parent = nullptr, db::Database *db = nullptr);

    // Grid columns (0 holds the row numbers).
    enum Column {
        ColMark = 1, ColNo, ColDate, ColCustomerNo, ColCustomerName, ColTotalTax, ColTotal, ColDiscount, ColInvoiceNo,
        ColEndDate, ColOtherNo
    };

    // Component names.
    QToolBar *BarManager = nullptr;
    QAction *dxBarButton1 = nullptr;  // 批次变更
    QAction *dxbrbtn3 = nullptr;      // 批改发票号码
    QAction *dxbrbtn4 = nullptr;      // 批改结帐日期
    QAction *dxbrbtn1 = nullptr;      // 表头设置 (no action)
    QAction *dxbrbtn2 = nullptr;      // 表身设置 (no action)
    QAction *dxBarButton3 = nullptr;  // 退出
    QComboBox *edt_AppType = nullptr;
    QCheckBox *chk_AppNo = nullptr, *chk_AppDate = nullptr, *chk_CustomerNo = nullptr;
    QCheckBox *chk_Show = nullptr, *chk_Invoice = nullptr;
    QLineEdit *edt_AppNo1 = nullptr, *edt_AppNo2 = nullptr;
    QDateEdit *edt_AppDate1 = nullptr, *edt_AppDate2 = nullptr;
    ui::TLookupBox *edt_CustomerNo = nullptr;
    QPushButton *BitBtn1 = nullptr;  // 查询
    ui::LineGrid *AGrid = nullptr;
    QCheckBox *CheckBox4 = nullptr;         // 全选/全不选
    QLineEdit *DBNumberEditEh3 = nullptr;   // 本单税额
    QLineEdit *DBNumberEditEh2 = nullptr;   // 本单总额

    void FormShow();
    void ClearInvoiceGrid();
    void BitBtn1Click();        // 查询
    void CheckBox4Click();      // 全选/全不选
    void dxbrbtn3Click();       // 批改发票号码
    void dxbrbtn4Click();       // 批改结帐日期
    void dxBarButton1Click();   // 批次变更
    void AGridDblClickCell(int row, int col);

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void buildUi();
    void conditionToggled();
    db::Database &database() const;
    bool hasDocuments() const;
    bool isMarked(int row) const;
    void showTotals(double tax, double total);

    db::Database *m_db = nullptr;
    bool m_shown = false;
};

}  // namespace kelvo::sales
