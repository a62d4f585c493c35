#pragma once
// TFrmSearchDialog: the search-condition dialog (查询) of a document kind,
// one window configured per kind: a caption, the kind's master view and its
// ordered conditions, each a check box with its editor(s):
// - a date range (inclusive; opening at the business date, or today);
// - containment of a typed text, or equality with it;
// - a status list (fixed items, an entry may stand for a stored value of
//   another text, or for every value) or a list from a table;
// - the partner number typed or picked with TFrmSelectCustomer (ShowType);
// - a person lookup (an unknown number empties the box silently);
// - a warehouse lookup (an unknown number is refused with a message).
// Ticking a box enables its editors. OK builds one SELECT over the master
// view with every ticked condition AND-ed to (1=1), every value bound
// (containment through likeContains, '%', '_' and quotes matching
// themselves), and hands it back; the document form reopens its list with
// it. Cancel hands back nothing.

#include "db/database.h"
#include "platform/basedialog.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;

namespace kelvo::ui {
class TLookupBox;
}

namespace kelvo::documents {

class DocumentForm;

struct SearchCondition {
    enum class Type {
        DateRange,  // editName, editName2: from and to
        Like,       // containment of the typed text
        Equal,      // equality with the typed text
        Status,     // a list of fixed items (the first shown at opening)
        TableList,  // a list from a fixed statement (first column)
        Partner,    // partner number, typed or picked
        Person,     // employee lookup: the kept number
        Warehouse,  // warehouse lookup: the kept number
    };
    Type type = Type::Like;
    QString checkName;  // chk_DD
    QString caption;    // 单据日期
    QString editName;   // DateTimePicker1, Edit1, ...
    QString editName2;  // DateTimePicker2 (date range)
    QString column;     // master-view column
    bool trim = false;  // leading and trailing blanks removed from the text
    QStringList items;  // Status
    // Status: the stored value an entry stands for, by position, where it
    // differs from the entry's text (an empty value: the text itself).
    QStringList values;
    // Status: the entry that stands for every value (its term left out).
    QString allItem;
    QString listSql;    // TableList (fixed text)
};

struct SearchDialogKind {
    QString formName;  // the document form it belongs to
    QString dialogName;  // object name ("FrmStockinSearchCondition")
    QString caption;
    QString masterView;  // StockinMasterView
    QString resultName = QStringLiteral("SQLCondition");  // the property the statement is handed back under
    QList<SearchCondition> conditions;
    int partnerShowType = 1;  // 1 suppliers, 2 customers, 3 all
    bool datesToday = false;  // the dates open at today instead of the business date
    bool enterMovesFocus = false;  // Enter goes to the next editor
    // The check names in the order their terms join the statement, where
    // that differs from the screen order (conditions not named follow in
    // screen order); empty: the screen order.
    QStringList termOrder;
};

class TFrmSearchDialog : public ui::TFrmBaseDialog {
    Q_OBJECT
public:
    explicit TFrmSearchDialog(SearchDialogKind kind, QWidget *parent = nullptr, db::Database *db = nullptr);
    const SearchDialogKind &kind() const { return m_kind; }

    // Widgets by component name.
    QCheckBox *checkBox(const QString &name) const;
    QWidget *editor(const QString &name) const { return m_editors.value(name.toLower()); }
    QLineEdit *lineEdit(const QString &name) const;
    QDateEdit *dateEdit(const QString &name) const;
    QComboBox *comboBox(const QString &name) const;
    ui::TLookupBox *lookupBox(const QString &name) const;

    // The statement built at OK (empty until then) and its values.
    QString resultSql() const { return m_sql; }
    const db::Params &resultParams() const { return m_params; }
    // Builds the statement of the ticked conditions now (OK runs it).
    void build();

    // Opens the dialog for the form; true with the statement on OK.
    static bool run(const SearchDialogKind &kind, DocumentForm &form, QString &sql, db::Params &params);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QWidget *makeEditor(const SearchCondition &c, const QString &name, int x, int y, int width);
    db::Database &database() const;

    SearchDialogKind m_kind;
    db::Database *m_db = nullptr;
    QString m_sql;
    db::Params m_params;
    QHash<QString, QWidget *> m_editors;  // by lower-case name
    QHash<QString, QCheckBox *> m_checks;
};

}  // namespace kelvo::documents
