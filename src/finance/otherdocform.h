#pragma once
// The form of the two cash documents with lines of types and amounts:
// expense payments (费用支出单, TFrmOtherPayment) and other income (其它收入单,
// TFrmOtherAccept), one form on the document frame given the kind's
// description (its tables and columns by role) and the screen's words.
// The frame keeps the list, the toolbar, the header and bottom fields; this
// form adds the line grid AGrid (type, amount, invoice type and number,
// note; ten rows at least) with its menu 新增一行 / 插入一行 / 删除一行, the
// total of the amounts, and 保存, 保存新增 and 删除: the checks before the
// transaction with their messages and focus, then the core's one
// transaction (core/cashdocs.h).

#include "core/cashdocs.h"
#include "documents/documentform.h"
#include "documents/partnerboxes.h"

class QAction;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QMenu;

namespace kelvo::finance {

// What the screens of the kinds say and do differently.
struct CashFormWords {
    QString windowCaption, dateCaption, numberCaption, methodCaption, accountCaption, typeHeader;
    QString personWrong, deptWrong, deleteQuestion;
    bool summarySelectsNext = false;  // Enter in the summary selects the related number
    bool proposesMethod = false;      // a new document proposes the first payment method
};

class CashDocumentForm : public documents::DocumentForm {
    Q_OBJECT
public:
    CashDocumentForm(const DocumentDescription &kind, CashFormWords words, QWidget *parent = nullptr,
                     db::Database *db = nullptr);

    static documents::DocumentFormConfig formConfig(const DocumentDescription &kind, const CashFormWords &words);
    // A line column by its role in the kind's line roles.
    int lineColumn(LineRole role) const;

    // Editors by component name.
    QDateEdit *DateTimePicker1 = nullptr;
    QLineEdit *Edit1 = nullptr;              // number
    ui::TLookupBox *DBEditEh1 = nullptr;     // 经办人
    ui::TLookupBox *DBEditEh2 = nullptr;     // 部    门
    ui::TLookupBox *DBEditEh3 = nullptr;     // 单    位
    QComboBox *ComboBox2 = nullptr;          // payment method
    QLineEdit *Edit4 = nullptr;              // summary
    QLineEdit *Edit2 = nullptr;              // related number
    QLineEdit *Edit5 = nullptr;              // note
    QComboBox *ComboBox3 = nullptr;          // account
    QLineEdit *DBNumberEditEh3 = nullptr;    // total
    QMenu *PopupMenu1 = nullptr;
    QAction *N1 = nullptr, *N4 = nullptr, *N2 = nullptr;  // 新增一行, 插入一行, 删除一行

    // --- line tools ---
    void N1Click();  // a row at the end
    void N4Click();  // a row before the current one
    void N2Click();  // the current row removed (asks first)
    // The sum of the amounts into the total box.
    void refreshTotal();

    void LoadDocument() override;
    void ClearDocument() override;
    void LockEditors(bool lock) override;

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    // Enter in the note moves to the first line's type cell.
    bool eventFilter(QObject *o, QEvent *e) override;
    // The commands' own steps: the total before the checks, a refused
    // posting reported as the failed work.
    void endEditing() override;
    SaveWrite prepareSave(bool isNew) override;
    bool ownSaveRefusal(const std::exception &e) override;

private:
    bool checkBeforeSave();
    void setUpGrid();
    void setUpLookups();

    CashFormWords m_words;
    documents::PickChain m_picks;
    QString m_personDept;
    bool m_widthsLoaded = false;
};

}  // namespace kelvo::finance
