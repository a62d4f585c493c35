#pragma once
// "自定义栏位设置": the captions of the six user-defined fields of items
// (ItemDefine1..6) and of partners (CustomerDefine1..6), in the field
// dictionary and in every saved grid layout. Saving needs EditFlag on
// "frmSetDefine"; it writes everything in one transaction or nothing.

#include "platform/basedialog.h"

#include <QList>

class QLineEdit;

namespace kelvo::db {
class Database;
}

namespace kelvo::admin {

class TfrmSetDefine : public ui::TFrmBaseDialog {
    Q_OBJECT
public:
    explicit TfrmSetDefine(QWidget *parent = nullptr, db::Database *db = nullptr);

    QList<QLineEdit *> ItemEdits;      // edt_ItemDefine1 ... edt_ItemDefine6
    QList<QLineEdit *> CustomerEdits;  // edt_CustomerDefine1 ... edt_CustomerDefine6

    // The twelve field names and their edits, items first.
    QList<QPair<QString, QLineEdit *>> fields() const;

    void FormShow();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *e) override;

private:
    db::Database &database() const;
    db::Database *m_db = nullptr;
    bool m_shown = false;
};

}  // namespace kelvo::admin
