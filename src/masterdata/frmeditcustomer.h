#pragma once
// TFrmEditCustomer "往来单位资料编辑": the editor of one CustomerTable row, on
// the master-data editor frame. Two pages (基本资料, 辅助资料); the type and
// the salesperson are look-up boxes holding their numbers in Hint; "自动编码"
// proposes the next number of the type; a name that already exists is asked
// about before anything is written.
//
// Opened by the partner list (Tag 1 with the type preset, Tag 2 on the
// list's current row) or, without a list, by a document's "新增单位" (quick
// add: Tag 1, no type preset, rowAdded tells the new partner's number).

#include "platform/numberbox.h"
#include "masterdata/masterlist.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;

namespace kelvo::ui {
class TLookupBox;
}

namespace kelvo {
class THzSpell;
}

namespace kelvo::masterdata {

// The next number of a partner type: the type's own partners numbered type +
// four digits give their largest serial plus one. Empty with *error set when
// the serials are used up (9999).
QString ProposeCustomerNo(db::Database &db, const QString &typeNo, QString *error = nullptr);

class TFrmEditCustomer : public TFrmMasterEditor {
    Q_OBJECT
public:
    explicit TFrmEditCustomer(TFrmMasterList *list);
    // Quick add without a partner list.
    explicit TFrmEditCustomer(QWidget *parent, db::Database *db = nullptr);

    QString &CustomerTypeNo = CategoryPreset;  // Tag 1: the type preset

    QLineEdit *Edit3 = nullptr;            // 编    号
    QPushButton *btn2 = nullptr;           // 自动编码
    QLineEdit *Edit4 = nullptr;            // 名    称
    QTabWidget *cxPageControl1 = nullptr;
    // 基本资料
    kelvo::ui::TLookupBox *Edit1 = nullptr;  // 类别编号
    QComboBox *ComboBox1 = nullptr;          // 类    型
    QComboBox *cbb_CustomerArea = nullptr, *cbb_CustomerGrade = nullptr;
    QLineEdit *edt_Quick = nullptr;
    QPushButton *btn1 = nullptr;             // 更新
    QLineEdit *Edit5 = nullptr, *Edit6 = nullptr, *Edit7 = nullptr, *Edit8 = nullptr, *Edit9 = nullptr,
              *Edit10 = nullptr, *Edit11 = nullptr, *Edit12 = nullptr;
    QLineEdit *edt_CustomerDiscount = nullptr, *edt_CustomerTax = nullptr;
    QComboBox *edt_CustomerSource = nullptr;
    // 辅助资料
    QLineEdit *edt_CustomerSalesArea = nullptr, *edt_CustomerEmployees = nullptr;
    QLineEdit *Edit13 = nullptr, *Edit14 = nullptr, *Edit15 = nullptr;
    ui::CountBox *edt_PaymentDay = nullptr, *edt_PaymentDay1 = nullptr;
    QLineEdit *edt_CustomerAccountType = nullptr, *edt_CustomerGivePrice = nullptr, *Edit16 = nullptr;
    kelvo::ui::TLookupBox *edt_Person = nullptr;  // 业务员
    QLineEdit *Edit17 = nullptr, *Edit18 = nullptr, *Edit19 = nullptr, *edt_CustomerDefine4 = nullptr,
              *edt_CustomerDefine5 = nullptr, *edt_CustomerDefine6 = nullptr;
    QLabel *lbl_Define1 = nullptr, *lbl_Define2 = nullptr, *lbl_Define3 = nullptr, *lbl_Define4 = nullptr,
           *lbl_Define5 = nullptr, *lbl_Define6 = nullptr;
    QCheckBox *CheckBox1 = nullptr;  // 是否停用
    THzSpell *hzspl = nullptr;

    void btn2Click();        // 自动编码
    void btn1Click();        // 更新 (mnemonic code)
    void Edit4Exit();
    void ComboBox1Change();  // grade default of the kind

protected:
    void clearFields() override;
    void LoadRecord(const QVariantMap &row) override;
    bool checkFields(bool add) override;
    QVariantMap fieldValues() const override;
    QString keyTakenText(const QString &) const override { return QStringLiteral("当前单位编号已存在，请您重新录入。"); }
    QWidget *keyField() const override { return Edit3; }
    void afterAdd() override;
    QString addFailure() const override { return QStringLiteral("作业新增过程中发生错误，错误原因为【%1】。"); }
    QString modifyFailure() const override { return QStringLiteral("作业修改过程中发生错误，错误原因为【%1】。"); }
    QString modifyDone() const override { return QStringLiteral("单位资料成功修改！"); }
    void showEvent(QShowEvent *e) override;

private:
    void build();
    // The pages of the tab control, one each.
    void buildBasicPage();
    void buildExtraPage();
    void fillLists();
    void readCaptions();
    void warnAt(const QString &text, QWidget *field, int page);
    double number(const QLineEdit *e) const;
    bool m_captionsRead = false;
};

}  // namespace kelvo::masterdata
