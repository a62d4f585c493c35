#pragma once
// Condition dialogs of the query windows.
//
// TFrmSearchBase "查询条件设置": fifteen optional conditions, each a check
// box with its editor, which "确定" turns into a statement over TableName
// (or, with WhereOnly, only its " Where (1=1) ..." part). A query screen's
// dialog is a SearchBaseConfig: which rows it offers, the column of the
// caller's table each tests (the box's Hint) and, where it differs, the
// box's caption; own rows are added by hooks. Values are bound and the
// columns checked against TableName, so the result is db::Sql.
//
//   SearchBaseConfig c;
//   c.rows = {{"chk_DD", "APDate"}, {"chk_AppNo", "APNo"},
//             {"chk_Summary", "APInvoiceNo", "发票号码"}};
//   TFrmSearchBase dlg(c, this);
//   dlg.TableName = "APMasterView";
//   if (dlg.exec() == QDialog::Accepted) reopen(dlg.SQLCondition);
//
// TfrmFindLSCase "日期条件": a start and an end date ("yyyy-MM-dd").

#include "platform/basedialog.h"
#include "querybase/findgobal.h"

#include <QDate>
#include <QDialog>
#include <QHash>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLineEdit;
class QPushButton;

namespace kelvo::query {

class TFrmSearchBase;

// The clock of the period presets ("本月", "上月" ...); tests set their own.
using TodayFunction = std::function<QDate()>;
void setTodayFunction(TodayFunction f);
QDate today();
// The login's business date; today() when none is set.
QDate businessDayOrToday();
// The fifteen period words of the preset boxes, in their order.
const QStringList &periodWords();

struct SearchRow {
    QString box;      // "chk_DD" ... "chk_ItemTypeNo"
    QString column;   // the column of the caller's table (the box's Hint)
    QString caption;  // empty: the base's caption
};

struct SearchBaseConfig {
    QString formName = QStringLiteral("FrmSearchBase");
    QString caption = QStringLiteral("查询条件设置");
    // The rows offered, in the order shown; empty: all fifteen.
    QList<SearchRow> rows;
    // Adds the descendant's own widgets (called once, after the base's).
    std::function<void(TFrmSearchBase *dlg, QGridLayout *layout)> build;
    // Appends the descendant's own conditions after the base's.
    std::function<void(TFrmSearchBase *dlg, db::Sql &condition)> ownRows;
};

// Parts that the condition dialogs share.
// The date format of every condition ("yyyy-MM-dd").
extern const QString kConditionDateFormat;
SearchRow searchRow(const char *box, const char *column, const QString &caption = {});
SearchBaseConfig searchConfig(const QString &formName, const QString &caption, QList<SearchRow> rows);
// " And (<column> LIKE <value> ESCAPE ...)": the typed text anywhere, bound.
QString likeCondition(db::Sql &s, const QString &column, const QString &typed);
// A date box with its calendar, showing kConditionDateFormat; no date set.
QDateEdit *conditionDate(QWidget *parent, const QString &name);
QLineEdit *conditionText(QWidget *parent, const QString &name, int minimumWidth);
QComboBox *conditionList(QWidget *parent, const QString &name, int minimumWidth);

class TFrmSearchBase : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSearchBase(SearchBaseConfig config = {}, QWidget *parent = nullptr, db::Database *db = nullptr);

    QString TableName;
    int WhereOnly = 0;
    db::Sql SQLCondition;

    // The box names in the order their conditions are appended.
    static const QStringList &boxNames();

    QCheckBox *chk_DD = nullptr, *chk_AppNo = nullptr, *chk_Check = nullptr, *chk_Customer = nullptr,
              *chk_CustomerName = nullptr, *chk_Person = nullptr, *chk_Dept = nullptr, *chk_OtherNo = nullptr,
              *chk_Summary = nullptr, *chk_WorkPerson = nullptr, *chk_ItemNo = nullptr, *chk_ItemName = nullptr,
              *chk_WarehouseNo = nullptr, *chk_Case = nullptr, *chk_ItemTypeNo = nullptr;
    QDateEdit *DateTimePicker1 = nullptr, *DateTimePicker2 = nullptr;
    QComboBox *Combobox1 = nullptr, *cbb_Check = nullptr;
    QLineEdit *edt_AppNo = nullptr, *edt_Customer = nullptr, *edt_CustomerName = nullptr, *edt_Person = nullptr,
              *edt_Dept = nullptr, *edt_OtherNo = nullptr, *edt_Summary = nullptr, *edt_WorkPerson = nullptr,
              *edt_ItemNo = nullptr, *edt_ItemName = nullptr, *edt_WarehouseNo = nullptr, *edt_Case = nullptr,
              *edt_ItemTypeNo = nullptr;
    QPushButton *btn1 = nullptr, *btn2 = nullptr;

    QCheckBox *box(const QString &name) const;
    // The number an editor keeps (its Hint): employee, department, warehouse, item type.
    static QString keptNumber(const QLineEdit *e);

    void FormShow();
    void Combobox1Change();
    void btn1Click();
    // Entering and leaving a look-up editor (number typed, name shown).
    void lookupEnter(QLineEdit *e);
    // False when the editor refused its text (and took the focus back).
    bool lookupExit(QLineEdit *e);
    void pickFor(QLineEdit *e);  // the ellipsis: the editor's picker

    db::Database &database() const;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // The dialog's parts, built in this order.
    void buildBoxes();
    QWidget *buildDateRow();
    void linkEditors();
    QGridLayout *layOutRows(QWidget *dates);
    void addRow(QGridLayout *g, int row, int col, QCheckBox *chk, QWidget *editor);
    QString columnOf(QCheckBox *chk) const;
    SearchBaseConfig m_cfg;
    db::Database *m_db = nullptr;
    QHash<QCheckBox *, QList<QWidget *>> m_editors;
    bool m_shown = false;
};

class TfrmFindLSCase : public ui::TFrmBaseDialog {
    Q_OBJECT
public:
    explicit TfrmFindLSCase(QWidget *parent = nullptr);
    QString DateFrom, DateTo;  // "yyyy-MM-dd", after OK
    QDateEdit *DateTimePicker1 = nullptr, *DateTimePicker2 = nullptr;
    QComboBox *Combobox1 = nullptr;
    void FormShow();
    void Combobox1Change();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *e) override;

private:
    bool m_shown = false;
};

// Both editors from a period word by today(); other words change nothing.
void applyPeriod(const QString &word, QDateEdit *start, QDateEdit *end);

// Puts a period box on "本月" afresh (its text changes even when it already
// read the word) and both editors on this month.
void resetPeriod(QComboBox *box, QDateEdit *start, QDateEdit *end);

}  // namespace kelvo::query
