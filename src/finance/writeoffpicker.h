#pragma once
// The write-off picker of the money documents: which prepayments of a
// supplier (预付帐款冲销选择, TfrmCXSelect) or advance receipts of a customer
// (预收帐款冲销选择, TfrmSelectAcceptCX), and how much of each, a document
// of the write-off type consumes. It writes nothing: the document's save
// turns the handed-back rows into write-off rows and checks them again.
//
// Set before showing: PickerMode (1 a new document, 2 a stored one being
// changed), PartnerNo, PartnerName and WriteOffRows (the document's current
// write-offs, "number|amount" each). On OK: WriteOffRows (one entry per
// line with an amount, in grid order) and WriteOffTotal.
//
// Mode 1 lists the partner's prepayments with something left, ordered by
// number, the entries' amounts on their lines. Mode 2 counts the
// document's own write-offs back as left (冲销金额 less, 未冲金额 more), so
// a prepayment this document consumed completely is listed too.

#include "core/moneyposting.h"

#include <QDialog>
#include <QStringList>

class QAction;
class QLineEdit;
class QMenu;
class QToolBar;

namespace kelvo::db {
class Database;
}
namespace kelvo::ui {
class LineGrid;
}

namespace kelvo::finance {

class WriteOffPicker : public QDialog {
    Q_OBJECT
public:
    WriteOffPicker(posting::Side side, QWidget *parent = nullptr, db::Database *db = nullptr);

    int PickerMode = 1;
    QString PartnerNo;
    QString PartnerName;
    QStringList WriteOffRows;
    double WriteOffTotal = 0;

    QToolBar *BarManager = nullptr;
    QAction *dxBarButton1 = nullptr;  // 选择
    QAction *dxBarButton3 = nullptr;  // 关闭
    QAction *dxBarButton2 = nullptr;  // 查询 (payments; does nothing)
    QLineEdit *Edit1 = nullptr;       // partner name
    ui::LineGrid *AGrid = nullptr;
    QLineEdit *DBNumberEditEh1 = nullptr;  // 本次冲销合计
    QMenu *PopupMenu1 = nullptr;
    QAction *N1 = nullptr, *N2 = nullptr;  // 全部冲销, 明细删除

    // Fills the grid from the inputs (showing does it once).
    void FormShow();
    double total() const;
    void N1Click();  // 全部冲销
    void N2Click();  // 明细删除 (asks first)
    // 选择: checks the lines, hands back the list and closes with OK;
    // false when refused.
    bool SelectClick();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    db::Database &database() const;
    void refreshTotal();
    int usedLines() const;
    // One line from a query row (number, date, note, amount, written off, left).
    void fillLine(int row, const QList<QVariant> &values, double amount);

    posting::Side m_side;
    db::Database *m_db = nullptr;
    bool m_shown = false;
};

// The two pickers by the names their documents know.
class TfrmCXSelect : public WriteOffPicker {
public:
    explicit TfrmCXSelect(QWidget *parent = nullptr, db::Database *db = nullptr)
        : WriteOffPicker(posting::Side::Payable, parent, db) {}
};

class TfrmSelectAcceptCX : public WriteOffPicker {
public:
    explicit TfrmSelectAcceptCX(QWidget *parent = nullptr, db::Database *db = nullptr)
        : WriteOffPicker(posting::Side::Receivable, parent, db) {}
};

}  // namespace kelvo::finance
