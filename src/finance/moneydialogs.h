#pragma once
// The settings and search-condition dialogs of the money documents and the
// statements: payments to suppliers (付款单), receipts from customers (收款单),
// purchase statements (采购对帐单) and sales statements (销售对帐单), as
// configurations of the two bases, installed on the forms FrmDue, FrmAccept,
// FrmAP and FrmAR (单据设置, 查询).

#include "documents/searchdialog.h"
#include "documents/settingsdialog.h"

class QKeyEvent;

namespace kelvo::ui {
class ScreenRegistry;
}  // namespace kelvo::ui

namespace kelvo::finance {

// ---------------------------------------------------------------- settings

documents::SettingsDialogKind setDueKind();     // TfrmSetDue "付款单参数设置"
documents::SettingsDialogKind setAcceptKind();  // TFrmSetAccept "收款单参数设置"
documents::SettingsDialogKind setAPKind();      // TfrmSetAP "采购对帐单参数设置"
documents::SettingsDialogKind setARKind();      // TfrmSetAR "对帐单设置"

// The payment amount computed from the lines unless turned off, a default
// method, account and handler. Esc does not cancel: the button must be used.
class TfrmSetDue : public documents::TFrmSettingsDialog {
    Q_OBJECT
public:
    explicit TfrmSetDue(const QString &userNo, QWidget *parent = nullptr, db::Database *db = nullptr)
        : TFrmSettingsDialog(setDueKind(), userNo, parent, db) {}

protected:
    void keyPressEvent(QKeyEvent *e) override;
};

class TFrmSetAccept : public documents::TFrmSettingsDialog {
    Q_OBJECT
public:
    explicit TFrmSetAccept(const QString &userNo, QWidget *parent = nullptr, db::Database *db = nullptr)
        : TFrmSettingsDialog(setAcceptKind(), userNo, parent, db) {}
};

// The two statements keep the same eight values; only the texts differ.
class TfrmSetAP : public documents::TFrmSettingsDialog {
    Q_OBJECT
public:
    explicit TfrmSetAP(const QString &userNo, QWidget *parent = nullptr, db::Database *db = nullptr)
        : TFrmSettingsDialog(setAPKind(), userNo, parent, db) {}
};

class TfrmSetAR : public documents::TFrmSettingsDialog {
    Q_OBJECT
public:
    explicit TfrmSetAR(const QString &userNo, QWidget *parent = nullptr, db::Database *db = nullptr)
        : TFrmSettingsDialog(setARKind(), userNo, parent, db) {}
};

// ---------------------------------------------------------------- search

documents::SearchDialogKind dueSearchKind();     // TFrmDueSearchCondition "付款单查询"
documents::SearchDialogKind acceptSearchKind();  // TFrmAcceptSearchCondition "收款资料查询"
documents::SearchDialogKind apSearchKind();      // TfrmAPSearchCondition "采购对帐单查询"
documents::SearchDialogKind arSearchKind();      // TfrmARSearchCondition "销售对帐单查询"

// The entry "预付转应付" finds the payments stored as "预付转应付款".
class TFrmDueSearchCondition : public documents::TFrmSearchDialog {
    Q_OBJECT
public:
    explicit TFrmDueSearchCondition(QWidget *parent = nullptr, db::Database *db = nullptr)
        : TFrmSearchDialog(dueSearchKind(), parent, db) {}
};

class TFrmAcceptSearchCondition : public documents::TFrmSearchDialog {
    Q_OBJECT
public:
    explicit TFrmAcceptSearchCondition(QWidget *parent = nullptr, db::Database *db = nullptr)
        : TFrmSearchDialog(acceptSearchKind(), parent, db) {}
};

// The status "所有" finds statements of every status.
class TfrmAPSearchCondition : public documents::TFrmSearchDialog {
    Q_OBJECT
public:
    explicit TfrmAPSearchCondition(QWidget *parent = nullptr, db::Database *db = nullptr)
        : TFrmSearchDialog(apSearchKind(), parent, db) {}
};

class TfrmARSearchCondition : public documents::TFrmSearchDialog {
    Q_OBJECT
public:
    explicit TfrmARSearchCondition(QWidget *parent = nullptr, db::Database *db = nullptr)
        : TFrmSearchDialog(arSearchKind(), parent, db) {}
};

// Installs the dialogs on the four forms (done once at start-up; tests may
// call it again).
void installMoneyDialogs(ui::ScreenRegistry &screens);

}  // namespace kelvo::finance
