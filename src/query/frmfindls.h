#pragma once
// TFrmFindLS "经营历程" (form "FrmFindLS"): every document of a period in one
// list (GetLS, core/businesshistory.h), first the business date's.
//
// - "单据类型" narrows the rows held to one kind (LSType) and "所有单据"
//   shows them all again; nothing is asked of the database. The kind stays
//   for the rows of a new period. The kind buttons but "商品拆组单" are one
//   group of check buttons (the pressed one stays down); "商品拆组单"
//   filters the same way and leaves the group as it is.
// - "条件设置" asks for a period ("日期条件"); Cancel changes nothing.
// - "查看明细" and a double click open the row's document by its number:
//   "CR", "CT", "XC", "ST"; then "RK" or an in movement type's prefix
//   (FrmInStocks); "CK" or an out one's (FrmOutStocks); then the other
//   kinds' prefixes ("BJ" and "SB" the quotation form). Advances "JZ",
//   repayments "HK" and other numbers open nothing, an empty list too.
// - LSPrice is what each document booked (core/businesshistory.h); the
//   footer shows its sum only while the rows shown are of one kind.
// - CheckBox1 (StarShow in the form's section of the settings file): the
//   screen opens when the program starts (given the right).

#include "platform/rowstore.h"
#include "querybase/querywindow.h"

#include <QList>
#include <QVariant>

class QActionGroup;
class QCheckBox;

namespace kelvo::query {

class TFrmFindLS : public QueryWindow {
    Q_OBJECT
public:
    explicit TFrmFindLS(QWidget *parent = nullptr, db::Database *db = nullptr);

    static const QString &starShowText();
    // The kind buttons' captions, in the menu's order ("所有单据" first).
    static const QStringList &kindCaptions();

    QAction *dxBarSubItem1 = nullptr;  // "单据类型"
    QMenu *KindMenu = nullptr;
    QList<QAction *> kindButtons;      // dxBarButton8 ... dxBarButton26
    QActionGroup *kindGroup = nullptr;
    QCheckBox *CheckBox1 = nullptr;

    // A kind button: its caption filters the rows held.
    void kindButtonClick(const QString &caption);
    QString kindFilter() const { return m_kind; }
    // "条件设置": a period from the date dialog; false when cancelled.
    bool dxBarButton7Click();
    // The rows of a period (replaces the rows held, keeps the kind).
    void setPeriod(const QString &from, const QString &to);
    // "查看明细": false when nothing opened.
    bool openDocument();
    // The form that opens a number (empty: none).
    static QString targetForm(db::Database &db, const QString &number);
    // Every row held, whatever the kind.
    int heldRowCount() const { return m_rows.rowCount(); }

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    static QueryMember makeMember(TFrmFindLS *self);
    void hideQuickSearch();
    void fetch(db::Database &db);
    // The rows of the kind chosen (all without one).
    ui::RowStore shownRows() const;
    void showRows();

    QStringList m_fields;
    // Read straight from the row reader into columns: no record and no
    // list of values per row.
    ui::RowStore m_rows;
    QString m_kind;
    bool m_starRead = false;
};

}  // namespace kelvo::query
