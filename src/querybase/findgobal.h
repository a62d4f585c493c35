#pragma once
// TFindGobal: the search helper of the query windows. It lists the columns of
// a table or view under their captions (DBFieldTable), offers the operator
// words that fit a column's type word, and turns a column, an operator word
// and a value into SQL: a whole statement for the one-condition quick search
// (BuildSelect) or one term of a compound condition (BuildCondition).
//
// Every value is bound as a parameter and every name (table, column, sort
// column) is checked against the schema first, so a quote, '%' or '_' typed
// by the user is only ever a character that is searched for. Conditions come
// back as db::Sql: text plus its parameters, whose names are unique in the
// running program, so fragments from several builders compose freely:
//
//   TFindGobal f(db, "ItemTableView");
//   db::Sql s = f.BuildSelect("ItemName", "包含于", "ItemNo", "钢");
//   db::Rows found = db::rows(db, s.text, s.params);
//
// Type words: "string" (and a column without a dictionary row) compares as
// text, "包含于" being a LIKE on the value anywhere in the column; the number
// words ("Quantity", "UnitPrice", "Price", "TotalPrice", "float", "int" and
// any word naming an amount) compare as numbers (an empty value is 0);
// "datetime" compares the date text "yyyy-MM-dd"; any other word compares as
// text.

#include "platform/numberbox.h"
#include "db/sql.h"

#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>

class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLineEdit;

namespace kelvo::query {

enum class ValueKind { Text, Number, Date };

// How a type word of DBFieldTable is searched.
ValueKind kindOfType(const QString &typeWord);
// The three editors of a search value: the one that fits the type word shows,
// emptied (a number 0, a date the business date).
struct ValueEditors {
    QLineEdit *text = nullptr;
    ui::NumberBox *number = nullptr;
    QDateEdit *date = nullptr;

    // The three editors of a search keyword (Edit1, DBNumberEditEh1,
    // DateTimePicker1), the text one shown.
    static ValueEditors make(QWidget *parent);

    void showFor(const QString &typeWord) const;
    // The value of the editor shown, as the condition builders take it.
    QString value() const;
};
// The boxes of a search condition: the field (Combobox1), the operator
// (ComboBox2) and the keyword's three editors.
struct ConditionBoxes {
    QComboBox *field = nullptr;
    QComboBox *op = nullptr;
    ValueEditors editors;

    static ConditionBoxes make(QWidget *parent);
};
// The operator words ("等于" ... "包含于") and the join words.
const QStringList &operatorWords();
// Checks a sort list ("ItemNo", "APDate DESC, APNo") against the table's
// columns; returns it as the schema spells it, throws db::DbError otherwise.
// An empty list stays empty.
QString checkedSortList(db::Database &db, const QString &table, const QString &sortList);

class TFindGobal {
public:
    // The table is checked against the schema (throws db::DbError).
    TFindGobal(db::Database &db, const QString &tableName);

    QString TableName;

    // Captions and column names of a list of fields (the result's columns,
    // or the table's own without a list); "UserEditFlag" left out. With
    // types, also the fields' type words as GetFieldType gives them (read
    // in the same statement), by column name.
    QList<QPair<QString, QString>> fieldList(const QStringList &fieldNames = {},
                                             QHash<QString, QString> *types = nullptr) const;
    // Fills the box (captions shown, column names as item data) and selects
    // the first entry; types as fieldList gives them.
    void LoadFieldList(QComboBox *box, const QStringList &fieldNames = {},
                       QHash<QString, QString> *types = nullptr) const;
    // The operator words for the type: seven for "string" ("包含于" selected),
    // the first six otherwise ("等于" selected).
    static void FillOperators(QComboBox *box, const QString &typeWord);
    QString GetFieldType(const QString &column) const;     // "string" without a row
    QString GetDBFieldType(const QString &caption) const;  // empty without a row
    static QString OperatorToSql(const QString &word);     // "等于" -> "="; unknown -> "="
    static QString ConjunctionToSql(const QString &word);  // "并且" -> "and", else "or"

    // The term for a column, operator and value, without a join word:
    // "(ItemName LIKE :qp3 ESCAPE '\')" with :qp3 = "%钢%".
    db::Sql term(const QString &column, const QString &operatorWord, const QString &value) const;
    // "Select * From <table> where (<term>) Order by <sort>".
    db::Sql BuildSelect(const QString &column, const QString &operatorWord, const QString &sortList,
                        const QString &value) const;
    // " (<term>) and" / " (<term>) or": one row of a compound condition.
    db::Sql BuildCondition(const QString &column, const QString &operatorWord, const QString &joinWord,
                           const QString &value) const;

private:
    db::Database &m_db;
};

}  // namespace kelvo::query
