#pragma once
// The settings and search-condition dialogs of the assembly document (商品拆组单)
// and the cost adjustment (成本调整单), as configurations of the two bases,
// installed on the forms FrmInOutStocks and FrmCost (单据设置, 查询).

#include "documents/searchdialog.h"
#include "documents/settingsdialog.h"

namespace kelvo::ui {
class ScreenRegistry;
}  // namespace kelvo::ui

namespace kelvo::stock {

// 单据设置
documents::SettingsDialogKind setInOutStocksKind();  // TfrmSetInOutStocks "拆组单参数设置"
documents::SettingsDialogKind setCostKind();         // TfrmSetCost "成本调整单设置"

// The products' warehouse and the parts' warehouse, and a row count for
// each of the two grids; short stock is reminded of unless turned off.
class TfrmSetInOutStocks : public documents::TFrmSettingsDialog {
    Q_OBJECT
public:
    explicit TfrmSetInOutStocks(const QString &userNo, QWidget *parent = nullptr, db::Database *db = nullptr)
        : TFrmSettingsDialog(setInOutStocksKind(), userNo, parent, db) {}
};

class TfrmSetCost : public documents::TFrmSettingsDialog {
    Q_OBJECT
public:
    explicit TfrmSetCost(const QString &userNo, QWidget *parent = nullptr, db::Database *db = nullptr)
        : TFrmSettingsDialog(setCostKind(), userNo, parent, db) {}
};

// 查询
documents::SearchDialogKind inOutStocksSearchKind();  // TfrmSearchInOutStocksCondition "商品拆组单查询"
documents::SearchDialogKind costSearchKind();         // TfrmCostSearchCondition "成本调整单查询"

// An unknown warehouse number is refused with a message.
class TfrmSearchInOutStocksCondition : public documents::TFrmSearchDialog {
    Q_OBJECT
public:
    explicit TfrmSearchInOutStocksCondition(QWidget *parent = nullptr, db::Database *db = nullptr)
        : TFrmSearchDialog(inOutStocksSearchKind(), parent, db) {}
};

// The dates open at today's date; an unknown warehouse number empties its
// box without a message.
class TfrmCostSearchCondition : public documents::TFrmSearchDialog {
    Q_OBJECT
public:
    explicit TfrmCostSearchCondition(QWidget *parent = nullptr, db::Database *db = nullptr);
};

// Installs the dialogs on the two forms (done once at start-up; tests may
// call it again).
void installAssemblyDialogs(ui::ScreenRegistry &screens);

}  // namespace kelvo::stock
