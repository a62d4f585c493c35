#pragma once
// The settings and search-condition dialogs of the four stock documents
// (other stock-in, other stock-out, transfer, stock count), as
// configurations of the two bases. Each kind's screen names its two
// (StockScreen), and they are installed with it on its form (单据设置, 查询).

#include "documents/dialogmembers.h"
#include "documents/searchdialog.h"
#include "documents/settingsdialog.h"

class QKeyEvent;

namespace kelvo {
struct DocumentDescription;
}  // namespace kelvo

namespace kelvo::stock {

// The settings of a kind of reasons (the other stock-in and stock-out) on
// its description's form; warnsShortage: 库存不足提醒 and the longer
// 存盘后自动审核 of the stock-out.
documents::SettingsDialogKind reasonSettingsKind(const DocumentDescription &kind, const QString &dialogName,
                                                 const QString &caption, bool warnsShortage);
// The search of a kind of reasons over the columns its description names,
// the check boxes named after them; `word` ("入库") heads its captions
// (入库单号, 入库类型); statusFirst: 审核状态 before the number.
documents::SearchDialogKind reasonSearchKind(const DocumentDescription &kind, const QString &caption,
                                             const QString &word, bool statusFirst);

// 单据设置
documents::SettingsDialogKind setInStocksKind();   // TfrmSetInStocks "其它入库单参数设置"
documents::SettingsDialogKind setOutStocksKind();  // TfrmSetOutStocks "其它出库单参数设置"
documents::SettingsDialogKind setMoveKind();       // TfrmSetMove "库存调拨单参数设置"
documents::SettingsDialogKind setCheckKind();      // TfrmSetCheck "库存盘点单参数设置"

// The reasons offered: the movement types of one direction ("入库" for
// stock-in, "出库" for stock-out) by name; the settings put an empty entry
// first, the search none.
QString moveNameListSql(bool stockIn);

class TfrmSetInStocks : public documents::TFrmSettingsDialog {
    Q_OBJECT
public:
    explicit TfrmSetInStocks(const QString &userNo, QWidget *parent = nullptr, db::Database *db = nullptr)
        : TFrmSettingsDialog(setInStocksKind(), userNo, parent, db) {}
};

// A settings dialog left by its buttons or the close box only: Esc does not
// cancel it (the stock-out's and the transfer's).
class StockSettingsNoEscape : public documents::TFrmSettingsDialog {
    Q_OBJECT
public:
    using TFrmSettingsDialog::TFrmSettingsDialog;

protected:
    void keyPressEvent(QKeyEvent *e) override;
};

class TfrmSetOutStocks : public StockSettingsNoEscape {
    Q_OBJECT
public:
    explicit TfrmSetOutStocks(const QString &userNo, QWidget *parent = nullptr, db::Database *db = nullptr)
        : StockSettingsNoEscape(setOutStocksKind(), userNo, parent, db) {}
};

// Two default warehouses: the one goods leave and the one they enter (the
// same one is accepted for both).
class TfrmSetMove : public StockSettingsNoEscape {
    Q_OBJECT
public:
    explicit TfrmSetMove(const QString &userNo, QWidget *parent = nullptr, db::Database *db = nullptr)
        : StockSettingsNoEscape(setMoveKind(), userNo, parent, db) {}
};

class TfrmSetCheck : public documents::TFrmSettingsDialog {
    Q_OBJECT
public:
    explicit TfrmSetCheck(const QString &userNo, QWidget *parent = nullptr, db::Database *db = nullptr)
        : TFrmSettingsDialog(setCheckKind(), userNo, parent, db) {}
};

// 查询
documents::SearchDialogKind inStocksSearchKind();     // TFrmInStocksSearchCondition "其它入库单查询"
documents::SearchDialogKind outStocksSearchKind();    // TFrmOutStocksSearchCondition "其它出库单查询"
documents::SearchDialogKind moveStocksSearchKind();   // TFrmMoveStocksSearchCondition "库存调拨单查询"
documents::SearchDialogKind checkStocksSearchKind();  // TFrmCheckStocksSearchCondition "盘点单资料查询"

class TFrmInStocksSearchCondition : public documents::TFrmSearchDialog {
    Q_OBJECT
public:
    explicit TFrmInStocksSearchCondition(QWidget *parent = nullptr, db::Database *db = nullptr)
        : TFrmSearchDialog(inStocksSearchKind(), parent, db) {}
};
class TFrmOutStocksSearchCondition : public documents::TFrmSearchDialog {
    Q_OBJECT
public:
    explicit TFrmOutStocksSearchCondition(QWidget *parent = nullptr, db::Database *db = nullptr)
        : TFrmSearchDialog(outStocksSearchKind(), parent, db) {}
};
class TFrmMoveStocksSearchCondition : public documents::TFrmSearchDialog {
    Q_OBJECT
public:
    explicit TFrmMoveStocksSearchCondition(QWidget *parent = nullptr, db::Database *db = nullptr)
        : TFrmSearchDialog(moveStocksSearchKind(), parent, db) {}
};
class TFrmCheckStocksSearchCondition : public documents::TFrmSearchDialog {
    Q_OBJECT
public:
    explicit TFrmCheckStocksSearchCondition(QWidget *parent = nullptr, db::Database *db = nullptr)
        : TFrmSearchDialog(checkStocksSearchKind(), parent, db) {}
};

// 单据设置 of a stock document form: a Dialog(userNo, form, db) for the
// user logged in.
template <class Dialog>
void openSettings(documents::DocumentForm &form)
{
    Dialog dlg(login().CurrentUserNo, &form, &form.database());
    dlg.exec();
}

}  // namespace kelvo::stock
