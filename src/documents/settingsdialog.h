#pragma once
// TFrmSettingsDialog: the per-user settings dialog (单据设置) of a document
// kind, one window configured per kind: a caption, the settings view it
// reads the user's row from, the table OK writes, and the editors, each
// bound to one column of the table:
// - check boxes (a cleared box may clear the selection of a list);
// - person and warehouse lookup boxes (name shown, number kept; any change
//   of the text forgets the number, so a default can be removed);
// - lists filled from a table (fixed statement), with or without an empty
//   first entry, or from fixed items;
// - numbers with a value stored for an empty editor, texts;
// - the row count list "1" to "500".
// A user without a row sees the kind's defaults. OK replaces the user's
// row in one transaction through writeDocumentSettings; a failure shows
// the kind's text and leaves the dialog open with what was entered.

#include "platform/basedialog.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace kelvo::db {
class Database;
}
namespace kelvo::ui {
class TLookupBox;
}

namespace kelvo::documents {

struct SettingsEditor {
    enum class Type { Check, Person, Warehouse, List, Number, Text, RowCount };
    Type type = Type::Check;
    QString name;     // component name
    QString caption;  // check box text, or the label before the editor
    QString column;   // table column written (and read from the view)
    QVariant defaultValue;  // shown for a user without a row (Check, Number, Text, List)
    // Person / Warehouse: the view column of the name shown.
    QString nameColumn;
    // List: a fixed statement whose first column lists the entries, or fixed items.
    QString listSql;
    QStringList items;
    bool emptyFirst = true;  // List: an empty first entry
    // Number: stored for an empty editor; decimals shown.
    QVariant emptyValue;
    int decimals = 2;
    // Check: a list whose selection a cleared box clears.
    QString clears;
};

struct SettingsDialogKind {
    QString formName;  // "FrmStockin": the document form it belongs to
    QString dialogName;  // object name ("frmSetStockin")
    QString caption;
    QString view;   // StockinSetView
    QString table;  // StockinSetTable
    QString userField = QStringLiteral("UserNo");
    QList<SettingsEditor> editors;
    QString failureText;  // OK failed
};

// Editor table rows.
SettingsEditor settingsCheck(const QString &name, const QString &caption, const QString &column,
                             bool defaultOn = false, const QString &clears = {});
SettingsEditor settingsPerson(const QString &name, const QString &caption, const QString &column = QStringLiteral("AutoPerson"),
                              const QString &nameColumn = QStringLiteral("AutoPersonName"));
SettingsEditor settingsWarehouse(const QString &name, const QString &caption,
                                 const QString &column = QStringLiteral("DefaultWarehouse"),
                                 const QString &nameColumn = QStringLiteral("WarehouseName"));
SettingsEditor settingsList(const QString &name, const QString &caption, const QString &column, const QString &listSql,
                            bool emptyFirst = true);
SettingsEditor settingsItems(const QString &name, const QString &caption, const QString &column,
                             const QStringList &items, const QString &defaultItem = {});
SettingsEditor settingsNumber(const QString &name, const QString &caption, const QString &column, double defaultValue,
                              double emptyValue);
SettingsEditor settingsText(const QString &name, const QString &caption, const QString &column);
SettingsEditor settingsRowCount(const QString &name, const QString &caption,
                                const QString &column = QStringLiteral("DefaultRowCount"));

// The lists every document's settings share.
QString accountListSql();      // Select AccountName From AccountTable Order by AccountName
QString paymentTypeListSql();  // Select PaymentType From PaymentTypeTable Order by SEQ,PaymentType

class TFrmSettingsDialog : public ui::TFrmBaseDialog {
    Q_OBJECT
public:
    TFrmSettingsDialog(SettingsDialogKind kind, const QString &userNo, QWidget *parent = nullptr,
                       db::Database *db = nullptr);
    const SettingsDialogKind &kind() const { return m_kind; }
    QString userNo() const { return m_userNo; }
    bool hadRow() const { return m_hadRow; }

    // Editors by component name.
    QWidget *editor(const QString &name) const { return m_editors.value(name.toLower()); }
    QCheckBox *checkBox(const QString &name) const;
    QComboBox *comboBox(const QString &name) const;
    QLineEdit *lineEdit(const QString &name) const;  // number and text editors, lookup boxes too
    ui::TLookupBox *lookupBox(const QString &name) const;

    // Reads the user's row (or the defaults) into the editors; the
    // constructor runs it.
    void readRow();
    // OK: true when the row was stored (the dialog then closes).
    bool store();

private:
    QWidget *makeEditor(const SettingsEditor &e);
    QVariant valueOf(const SettingsEditor &e, bool *ok) const;
    db::Database &database() const;

    SettingsDialogKind m_kind;
    QString m_userNo;
    db::Database *m_db = nullptr;
    bool m_hadRow = false;
    QHash<QString, QWidget *> m_editors;  // by lower-case name
};

}  // namespace kelvo::documents
