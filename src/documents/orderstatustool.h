#pragma once
// The order status tool of the purchase and the sales orders ("采购单状态维护",
// "销售订单状态维护"): lists orders by number range, date range and partner
// and moves the ticked ones between "已审核" and "已终止" (批次终止 /
// 批改取消终止), each run in one transaction that changes only orders still
// stored with the status being changed. The tool is built on the order
// kind's document description and a few words (OrderStatusToolConfig); each
// side's screen is this tool given its own.

#include "core/documentdesc.h"
#include "db/database.h"

#include <QString>
#include <QWidget>

class QAction;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;

namespace kelvo::ui {
class LineGrid;
class TLookupBox;
}  // namespace kelvo::ui

namespace kelvo::documents {

struct OrderStatusToolConfig {
    QString formName;      // "FrmChangeSpeakforStatus": object name, settings section
    QString caption;       // "采购单状态维护"
    QString documentWord;  // "采购单": the word of the questions and messages
    QString orderKind;     // form name of the order's description: "FrmSpeakfor"
    QString partnerKindCondition;  // fixed SQL text after the partner search (no values)
    int partnerShowType = 1;       // TFrmSelectCustomer.ShowType of the partner picker
};

class OrderStatusTool : public QWidget {
    Q_OBJECT
public:
    explicit OrderStatusTool(OrderStatusToolConfig config, QWidget *parent = nullptr, db::Database *db = nullptr);

    const OrderStatusToolConfig &config() const { return m_config; }
    const DocumentDescription &kind() const { return m_kind; }

    // Component names.
    QToolBar *BarManager = nullptr;
    QAction *dxBarButton1 = nullptr;  // 批次终止
    QAction *dxbrbtn3 = nullptr;      // 批改取消终止
    QAction *dxBarButton3 = nullptr;  // 退出
    QCheckBox *chk_AppNo = nullptr, *chk_AppDate = nullptr, *chk_CustomerNo = nullptr, *chk_Show = nullptr;
    QLineEdit *edt_AppNo1 = nullptr, *edt_AppNo2 = nullptr;
    QDateEdit *edt_AppDate1 = nullptr, *edt_AppDate2 = nullptr;
    ui::TLookupBox *edt_CustomerNo = nullptr;
    QPushButton *BitBtn1 = nullptr;  // 查询
    ui::LineGrid *AGrid = nullptr;
    QCheckBox *CheckBox1 = nullptr;  // 全选/全不选
    QLabel *Label1 = nullptr;        // the note of the bottom band

    void FormShow();
    void ClearGrid();
    void BitBtn1Click();         // 查询
    void dxBarButton1Click();    // 批次终止
    void dxbrbtn3Click();        // 批改取消终止
    void CheckBox1Click();       // 全选/全不选

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void buildUi();
    void conditionToggled();
    db::Database &database() const;
    // Moves the ticked lines listed with `from` to `to`.
    void changeStatus(const QString &from, const QString &to, const QString &nothing, const QString &question,
                      const QString &done, const QString &failure);

    OrderStatusToolConfig m_config;
    const DocumentDescription &m_kind;
    db::Database *m_db = nullptr;
    bool m_shown = false;
};

}  // namespace kelvo::documents
