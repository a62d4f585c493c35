#pragma once
// TFrmEditItem "商品资料编辑": the editor of one ItemTable row, on the
// master-data editor frame. Four pages (基本信息, 价格信息, 辅助信息, 图片信息);
// the type and the main supplier are look-up boxes holding their numbers in
// Hint; "自动编码" proposes the next number of the type; the picture is kept
// as the bytes of a JPEG file and written in the save's transaction.
//
// Opened by the item list (Tag 1 with the type preset, Tag 2 on the list's
// current row) or, without a list, by a document's "新增商品" (quick add:
// Tag 1, an empty type preset, rowAdded tells the new item's number).

#include "masterdata/masterlist.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;

namespace kelvo::ui {
class TLookupBox;
}

namespace kelvo {
class THzSpell;
}

namespace kelvo::masterdata {

// The next number of a type: the type's own items numbered type + four
// digits give their largest serial plus one. Empty with *error set when the
// serials are used up (9999).
QString ProposeItemNo(db::Database &db, const QString &typeNo, QString *error = nullptr);

class TFrmEditItem : public TFrmMasterEditor {
    Q_OBJECT
public:
    explicit TFrmEditItem(TFrmMasterList *list);
    // Quick add without an item list.
    explicit TFrmEditItem(QWidget *parent, db::Database *db = nullptr);

    QString &ItemTypeNo = CategoryPreset;  // Tag 1: the type preset

    QLineEdit *Edit3 = nullptr;            // 商品编号
    QPushButton *btn2 = nullptr;           // 自动编码
    QLineEdit *Edit4 = nullptr;            // 商品名称
    QPushButton *SpeedButton1 = nullptr;   // 列印条码
    QTabWidget *cxPageControl1 = nullptr;
    // 基本信息
    kelvo::ui::TLookupBox *Edit1 = nullptr;  // 商品类别
    QLineEdit *edt_Quick = nullptr;
    QPushButton *btn1 = nullptr;           // 更新
    QComboBox *ComboBox1 = nullptr, *cob_ItemColor = nullptr, *cob_ItemLogo = nullptr, *ComboBox3 = nullptr;
    QComboBox *ComboBox2 = nullptr, *ComboBox8 = nullptr;  // 主单位, 副单位
    QLineEdit *edt_UnitRelation = nullptr;
    QLineEdit *Edit10 = nullptr, *Edit2 = nullptr;         // 主条码, 副条码
    QComboBox *cbb_Stockin = nullptr, *cbb_Sales = nullptr;
    QLineEdit *DBEdit4 = nullptr, *DBEdit5 = nullptr;      // 最高库存, 最低库存
    // 价格信息
    QLineEdit *DBEdit1 = nullptr, *DBEdit3 = nullptr, *DBEdit2 = nullptr;
    QLineEdit *edt_ItemSalesPrice2 = nullptr, *edt_ItemSalesPrice3 = nullptr, *edt_ItemSalesPrice4 = nullptr,
              *edt_ItemSalesPrice5 = nullptr, *edt_ItemSalesPrice6 = nullptr;
    // 辅助信息
    QComboBox *cob_ItemFrom = nullptr, *ComboBox4 = nullptr, *ComboBox5 = nullptr, *ComboBox6 = nullptr;
    kelvo::ui::TLookupBox *Edit5 = nullptr;  // 主要供应商
    QLineEdit *Edit6 = nullptr;
    QLineEdit *Edit7 = nullptr, *Edit8 = nullptr, *Edit9 = nullptr, *edt_ItemDefine4 = nullptr,
              *edt_ItemDefine5 = nullptr, *edt_ItemDefine6 = nullptr;
    QLabel *lbl_Define1 = nullptr, *lbl_Define2 = nullptr, *lbl_Define3 = nullptr, *lbl_Define4 = nullptr,
           *lbl_Define5 = nullptr, *lbl_Define6 = nullptr;
    // 图片信息
    QLabel *edt_ItemPic = nullptr;
    QPushButton *BitBtn3 = nullptr, *BitBtn4 = nullptr, *BitBtn5 = nullptr;
    // Below the pages
    QCheckBox *CheckBox1 = nullptr, *chk_ItemService = nullptr, *chk_ItemInOut = nullptr;
    THzSpell *HzSpell1 = nullptr;

    void btn2Click();      // 自动编码
    void btn1Click();      // 更新 (mnemonic code)
    void Edit4Exit();
    void ComboBox2Exit();
    void SpeedButton1Click();
    // Picture: a JPEG file as read, another image re-encoded as JPEG; an
    // unreadable file is refused and the picture stays.
    bool insertPicture(const QString &fileName);
    void clearPicture();
    bool savePictureAs(const QString &fileName) const;
    QByteArray picture() const { return m_picture; }
    // File dialogs, replaceable by tests (empty name: Cancel).
    static std::function<QString(QWidget *parent, bool save)> &fileAsker();

protected:
    void clearFields() override;
    void LoadRecord(const QVariantMap &row) override;
    bool checkFields(bool add) override;
    QVariantMap fieldValues() const override;
    QString keyTakenText(const QString &) const override { return QStringLiteral("当前商品编号已存在，商品编号不可重复，请您重新录入。"); }
    QWidget *keyField() const override { return Edit3; }
    void afterAdd() override;
    QString addFailure() const override { return QStringLiteral("作业新增过程中发生错误，错误原因为【%1】。"); }
    QString modifyFailure() const override { return QStringLiteral("作业修改过程中发生错误，错误原因为【%1】。"); }
    QString modifyDone() const override { return QStringLiteral("商品资料成功修改！"); }
    void saveInTransaction(db::Database &db, bool add, const QVariant &key) override;
    void showEvent(QShowEvent *e) override;

private:
    void build();
    // The pages of the tab control, one each.
    void buildBasicPage(int qtyDecimals);
    void buildPricesPage(int priceDecimals);
    void buildExtraPage();
    void buildPicturePage();
    void fillLists();
    void readCaptions();
    void showPicture();
    void warnAt(const QString &text, QWidget *field, int page);
    double number(const QLineEdit *e) const;
    bool m_filled = false;
    QByteArray m_picture;
};

}  // namespace kelvo::masterdata
