#pragma once
// The settings and search-condition dialogs of the purchasing documents,
// as configurations of the two bases, and their installation on the
// forms FrmStockin, FrmSpeakfor and FrmBackOut (单据设置, 查询; the order's
// 选单 takes sales-order lines).

#include "documents/searchdialog.h"
#include "documents/settingsdialog.h"

namespace kelvo::ui {
class ScreenRegistry;
}  // namespace kelvo::ui

namespace kelvo::purchase {

// 单据设置
documents::SettingsDialogKind setStockinKind();   // TfrmSetStockin "采购入库单参数设置"
documents::SettingsDialogKind setSpeakforKind();  // TfrmSetSpeakfor "采购单参数设置"
documents::SettingsDialogKind setBackoutKind();   // TfrmSetBackout "采购退货单参数设置"

class TfrmSetStockin : public documents::TFrmSettingsDialog {
    Q_OBJECT
public:
    explicit TfrmSetStockin(const QString &userNo, QWidget *parent = nullptr, db::Database *db = nullptr)
        : TFrmSettingsDialog(setStockinKind(), userNo, parent, db) {}
};
class TfrmSetSpeakfor : public documents::TFrmSettingsDialog {
    Q_OBJECT
public:
    explicit TfrmSetSpeakfor(const QString &userNo, QWidget *parent = nullptr, db::Database *db = nullptr)
        : TFrmSettingsDialog(setSpeakforKind(), userNo, parent, db) {}
};
class TfrmSetBackout : public documents::TFrmSettingsDialog {
    Q_OBJECT
public:
    explicit TfrmSetBackout(const QString &userNo, QWidget *parent = nullptr, db::Database *db = nullptr)
        : TFrmSettingsDialog(setBackoutKind(), userNo, parent, db) {}
};

// 查询
documents::SearchDialogKind stockinSearchKind();   // TFrmStockinSearchCondition "采购入库单资料查询"
documents::SearchDialogKind speakforSearchKind();  // TFrmSpeakforSearchCondition "采购单资料查询"
documents::SearchDialogKind backoutSearchKind();   // TFrmBackoutSearchCondition "退货单资料查询"

class TFrmStockinSearchCondition : public documents::TFrmSearchDialog {
    Q_OBJECT
public:
    explicit TFrmStockinSearchCondition(QWidget *parent = nullptr, db::Database *db = nullptr)
        : TFrmSearchDialog(stockinSearchKind(), parent, db) {}
};
class TFrmSpeakforSearchCondition : public documents::TFrmSearchDialog {
    Q_OBJECT
public:
    explicit TFrmSpeakforSearchCondition(QWidget *parent = nullptr, db::Database *db = nullptr)
        : TFrmSearchDialog(speakforSearchKind(), parent, db) {}
};
class TFrmBackoutSearchCondition : public documents::TFrmSearchDialog {
    Q_OBJECT
public:
    explicit TFrmBackoutSearchCondition(QWidget *parent = nullptr, db::Database *db = nullptr)
        : TFrmSearchDialog(backoutSearchKind(), parent, db) {}
};

// Installs the dialogs on the three forms (done once at start-up; tests
// may call it again).
void installPurchaseDialogs(ui::ScreenRegistry &screens);

}  // namespace kelvo::purchase
