#pragma once
// TFrmEditAccount "银行帐号维护": the editor of one AccountTable row. A new
// account is written with balance 0 and its opening balance then posted as
// the journal row "期初余额" (number "00000000000") in the same transaction,
// which brings the balance to the amount entered; an opening balance of 0
// (or an empty box) posts nothing. A modify writes the number, the bank and
// the note only: the name is the account's key and the balance belongs to
// the journal.

#include "base/money.h"
#include "masterdata/masterlist.h"

#include <optional>

class QLineEdit;

namespace kelvo::masterdata {

// Text of an amount in the balance box: "#,##0." with decimals places.
QString formatBalance(double value, int decimals);

class TFrmEditAccount : public TFrmMasterEditor {
    Q_OBJECT
public:
    explicit TFrmEditAccount(TFrmMasterList *list);

    QLineEdit *Edit1 = nullptr;    // 帐号名称
    QLineEdit *Edit2 = nullptr;    // 帐    号
    QLineEdit *Edit3 = nullptr;    // 开户银行
    QLineEdit *DBEdit1 = nullptr;  // 帐号余额
    QLineEdit *Edit4 = nullptr;    // 备注信息
    QPushButton *&SpeedButton1 = PriorButton;
    QPushButton *&SpeedButton2 = NextButton;

    // The opening balance as entered (empty: 0); false when the box holds
    // no number.
    // The typed opening balance; none (with the message to show) when it
    // is no number or beyond the range of money.
    std::optional<Money> openingBalance(QString *refusal = nullptr) const;

protected:
    void clearFields() override;
    void LoadRecord(const QVariantMap &row) override;
    bool checkFields(bool add) override;
    QVariantMap fieldValues() const override;
    QString keyTakenText(const QString &) const override { return QStringLiteral("当前帐号名称已存在，请您重新录入。"); }
    QWidget *keyField() const override { return Edit1; }
    void afterAdd() override;
    QString addFailure() const override { return QStringLiteral("作业新增过程中发生错误，请您稍候再试。"); }
    QString modifyFailure() const override { return QStringLiteral("作业修改过程中发生错误，请您稍候再试。"); }
    QString modifyDone() const override { return QStringLiteral("帐号资料成功修改！"); }
    void saveInTransaction(db::Database &db, bool add, const QVariant &key) override;

private:
    Money m_opening;
};

}  // namespace kelvo::masterdata
