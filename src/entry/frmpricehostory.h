#pragma once
// TfrmPriceHostory "历史单价": the earlier lines of one item in documents of
// the caller's kind, with every partner or with the document's own partner
// only, newest document first. The two statements come from the kind's
// description (priceHistoryStatement), the item and the partner bound.
//
// "显示所有单位" chooses the list; it is kept as ShowAllCustomer in the
// section frmPriceHostory of the settings file (ticked when missing).
// Ticking or clearing it alone does not run the statement again: "刷新[F2]"
// (and the key F2) does. The grid's columns are the user's grid settings of
// frmPriceHostory, shared by every caller; "表格设置" edits them. The window
// keeps its place and size. A database error while the window opens is
// shown and the window does not appear (exec() returns Rejected); one on
// refresh leaves the window open with an empty grid.

#include "core/documentdesc.h"
#include "platform/basedialog.h"

#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;
class QKeyEvent;

namespace kelvo::db {
class Database;
}
namespace kelvo::ui {
class DataGrid;
}

namespace kelvo::entry {

class TfrmPriceHostory : public kelvo::ui::TFrmBaseDialog {
    Q_OBJECT
public:
    TfrmPriceHostory(const DocumentDescription &kind, const QString &itemNo, const QString &itemName,
                     const QString &partnerNo, QWidget *parent = nullptr, db::Database *db = nullptr);

    static QString formName() { return QStringLiteral("frmPriceHostory"); }

    // Reads the settings, runs the chosen statement and shows the window
    // modally; Rejected without showing when the statement fails.
    int exec() override;

    const QString ItemNo;
    const QString ItemName;
    const QString PartnerNo;
    const QString AllPartnersSQL;  // item bound as :A1
    const QString PartnerSQL;      // item :A1, partner :A2

    QLabel *Label1 = nullptr;         // "商品编号：" + ItemNo
    QLabel *Label2 = nullptr;         // "商品名称：" + ItemName
    // BitBtn1 "刷新[F2]", BitBtn2 "取消" (Esc) come from the base dialog.
    QPushButton *BitBtn3 = nullptr;   // "表格设置"
    QCheckBox *CheckBox1 = nullptr;   // "显示所有单位"
    kelvo::ui::DataGrid *DBGridEh1 = nullptr;

    // "刷新[F2]": runs the statement the check box chooses now. Throws
    // db::DbError (the grid is then empty).
    void refresh();
    void BitBtn1Click();  // refresh, a failure shown
    void BitBtn3Click();  // grid column settings

protected:
    void done(int r) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    db::Database &database() const;

    db::Database *m_db = nullptr;
    bool m_opened = false;
    bool m_columnsBuilt = false;
};

}  // namespace kelvo::entry
