#pragma once
// Statement status of the audited goods documents, line by line:
// "采购对帐状态资料查询" (FrmFindAPStatus: purchase receipts and returns) and
// "销售对帐状态查询" (FrmFindARStatus: sales deliveries and returns). Each
// list is one statement of two parts joined by UNION ALL, the documents'
// lines first and their returns' lines negated after them, with the
// quantity on statements, the remainder and the statement numbers.
//
// The parts read the master as M, partner C, person U, warehouse W,
// department D (left join), line F and item G; a dialog's condition
// fragments use these aliases (F.ItemNo, G.ItemName ...).

#include "platform/basedialog.h"
#include "querybase/querywindow.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;

namespace kelvo::ui {
class TLookupBox;
}

namespace kelvo::query {

enum class StatusSide { Purchase, Sales };

// The whole statement: the first part with its audited status and
// `firstTerms`, UNION ALL, the return part with its audited status and
// `secondTerms` (each empty or terms beginning with " and").
db::Sql statusStatement(StatusSide side, const db::Sql &firstTerms, const db::Sql &secondTerms);
// The opening statement: documents dated on the business date.
db::Sql statusOpeningStatement(StatusSide side);

class TFrmFindStatementStatus : public QueryWindow {
    Q_OBJECT
public:
    explicit TFrmFindStatementStatus(StatusSide side, QWidget *parent = nullptr, db::Database *db = nullptr);
    static QueryMember member(StatusSide side);
    StatusSide side() const { return m_side; }
    // The condition button (dxBarButton6): the dialog, then the statement.
    void dxBarButton6Click();

protected:
    void showEvent(QShowEvent *e) override;

private:
    StatusSide m_side;
};

// The condition dialogs ("条件设置"): each ticked row adds its term to both
// fragments (the documents' part and the returns' part).
class TfrmStatusCaseBase : public ui::TFrmBaseDialog {
    Q_OBJECT
public:
    db::Sql firstCondition, secondCondition;  // after OK

    QCheckBox *chk_DD = nullptr, *chk_AppNo = nullptr, *chk_Customer = nullptr, *chk_CustomerName = nullptr,
              *chk_WarehouseNo = nullptr, *chk_Person = nullptr, *chk_Dept = nullptr, *chk_ItemNo = nullptr,
              *chk_ItemName = nullptr, *chk_Status = nullptr;
    QDateEdit *DateTimePicker1 = nullptr, *DateTimePicker2 = nullptr;
    QComboBox *Combobox1 = nullptr;  // date presets (sales only)
    QLineEdit *edt_AppNo = nullptr, *edt_Customer = nullptr, *edt_CustomerName = nullptr, *edt_ItemNo = nullptr,
              *edt_ItemName = nullptr;
    ui::TLookupBox *edt_WarehouseNo = nullptr, *edt_Person = nullptr, *edt_Dept = nullptr;
    QComboBox *cbb_Status = nullptr;  // "仅显示未对帐资料", "仅显示已对帐资料"

    void FormShow();
    void BitBtn1Click();

protected:
    TfrmStatusCaseBase(StatusSide side, QWidget *parent, db::Database *db);
    void showEvent(QShowEvent *e) override;
    db::Database &database() const;

private:
    StatusSide m_side;
    db::Database *m_db = nullptr;
    bool m_shown = false;
    QList<QPair<QCheckBox *, QList<QWidget *>>> m_rows;
};

class TfrmFindApStatusCase : public TfrmStatusCaseBase {
    Q_OBJECT
public:
    explicit TfrmFindApStatusCase(QWidget *parent = nullptr, db::Database *db = nullptr);
    const db::Sql &StockinCondition = firstCondition;
    const db::Sql &BackoutCondition = secondCondition;
};

class TfrmFindARStatusCase : public TfrmStatusCaseBase {
    Q_OBJECT
public:
    explicit TfrmFindARStatusCase(QWidget *parent = nullptr, db::Database *db = nullptr);
    const db::Sql &SalesCondition = firstCondition;
    const db::Sql &SalesBackoutCondition = secondCondition;
};

}  // namespace kelvo::query
