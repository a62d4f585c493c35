#pragma once
// The condition dialogs of the document lists (documentlists.cpp).
//
// Eighteen are check-box dialogs of the TFrmSearchBase kind, given as
// configurations: which of the base's rows each offers, their captions and
// the column of the list's view each row tests. Three add a row of their
// own: "异动原因" of the other stock-in and stock-out dialogs (the
// movement type, chk_InCase / cbb_InCase) and "调入仓库" of the transfer
// dialog (the warehouse an editor resolves, chk_ToWarehouseNo /
// edt_ToWarehouseNo); their terms follow the base's. The statement is
// "Select * From <view> Where (1=1) " and the ticked rows' terms, values
// bound, with no ordering.
//
// The advance and repayment lists have dialogs of their own,
// TFrmFindQuickJZCase and TFrmFindQuickHKCase: OK (BitBtn1) leaves the
// whole statement over JZView / HKMasterView, ordered by number, in SQL.

#include "querybase/findgobal.h"
#include "querybase/querywindow.h"
#include "querybase/frmsearchbase.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace kelvo::ui {
class TLookupBox;
}

namespace kelvo::query {

// A row of a kind's condition dialog: its box and, where the box does not
// test the column the kind has for it, a column (and a caption) of its own.
struct KindRow {
    const char *box;
    const char *column = nullptr;
    QString caption = {};
};
// The rows of a condition dialog over the kind's view, in the order given.
// A row without a column of its own tests the kind's column for its box:
// the one the kind's entry of columns names (department, related number,
// summary ... where its description names none), else the one its
// description holds (date, number, status, partner, partner's name,
// person, warehouse, the columns by role), or the item's number, name and
// type of a line view.
QList<SearchRow> kindRows(const QString &formName, std::initializer_list<KindRow> rows);

// The twenty document lists (documentlists.cpp), registered at start-up.
const QList<QueryMember> &documentListMembers();

// A check-box dialog of a document list, by its class name
// ("TFrmFindQuickSpeakforCase").
struct DocumentListDialog {
    QString className;
    SearchBaseConfig config;
};
// The eighteen, in the order of the lists.
const QList<DocumentListDialog> &documentListDialogs();
// The configuration of one of them; nullopt for another name.
std::optional<SearchBaseConfig> documentListDialog(const QString &className);

// "查询条件": the employee advances.
class TFrmFindQuickJZCase : public QDialog {
    Q_OBJECT
public:
    explicit TFrmFindQuickJZCase(QWidget *parent = nullptr, db::Database *db = nullptr);

    db::Sql SQL;  // after OK

    QCheckBox *chk_DD = nullptr, *chk_JZNo = nullptr, *chk_AccountName = nullptr, *chk_Person = nullptr,
              *chk_JZOtherNo = nullptr, *chk_JZYT = nullptr, *chk_JZDueDate = nullptr, *chk_NotRepaid = nullptr;
    QDateEdit *DateTimePicker1 = nullptr, *DateTimePicker2 = nullptr, *DateTimePicker3 = nullptr,
              *DateTimePicker4 = nullptr;
    QLineEdit *edt_JZNo = nullptr, *edt_JZOtherNo = nullptr, *edt_JZYT = nullptr;
    QComboBox *cbb_AccountName = nullptr;
    ui::TLookupBox *DBEditEh1 = nullptr;  // the employee
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;

    void FormShow();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *e) override;

private:
    db::Database &database() const;
    db::Database *m_db = nullptr;
    bool m_shown = false;
};

// "员工还款单查询": the employee repayments.
class TFrmFindQuickHKCase : public QDialog {
    Q_OBJECT
public:
    explicit TFrmFindQuickHKCase(QWidget *parent = nullptr, db::Database *db = nullptr);

    db::Sql SQL;  // after OK

    QCheckBox *chk_DD = nullptr, *chk_HKNo = nullptr, *chk_HKAccountName = nullptr, *chk_HKState = nullptr,
              *chk_Person = nullptr, *chk_HKOtherNo = nullptr, *chk_HKSummary = nullptr;
    QDateEdit *DateTimePicker1 = nullptr, *DateTimePicker2 = nullptr;
    QLineEdit *edt_HKNo = nullptr, *edt_HKOtherNo = nullptr, *edt_HKSummary = nullptr;
    QComboBox *cbb_HKAccountName = nullptr, *cbb_HKState = nullptr;
    ui::TLookupBox *DBEditEh2 = nullptr;  // the employee
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;

    void FormShow();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *e) override;

private:
    db::Database &database() const;
    db::Database *m_db = nullptr;
    bool m_shown = false;
};

}  // namespace kelvo::query
