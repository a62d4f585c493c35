#pragma once
// Per-user document settings: the user's row of a document kind's settings
// view (StockinSetView, ...). A user without a row gets the defaults every
// document form starts from: every switch off, every preset empty,
// DefaultDiscount 100 and DefaultRowCount 1 (a stored 0 or less reads 1).

#include <QSqlRecord>
#include <QString>
#include <QVariantMap>

namespace kelvo::db {
class Database;
}

namespace kelvo {

class DocumentSettings {
public:
    DocumentSettings() = default;
    // Reads the user's row of the view (a name checked against the schema).
    static DocumentSettings read(db::Database &db, const QString &settingsView, const QString &userNo);

    bool hasRow() const { return m_hasRow; }
    bool flag(const QString &column) const;      // a switch; off without a row
    QString text(const QString &column) const;   // a preset; empty without a row
    double number(const QString &column) const;  // 0 without a row
    double defaultDiscount() const;              // 100 without a row
    int defaultRowCount() const;                 // at least 1

private:
    QVariant value(const QString &column) const;
    QSqlRecord m_row;
    bool m_hasRow = false;
};

// Replaces the user's row of the settings table by `values` (column ->
// value) in one transaction of its own (joining the caller's when one is
// open), when he may use the settings command of the document form
// formName (SetFlag of its rights row, core/rightcheck.h; RightRefused
// otherwise). Column names are checked against the table; userColumn names
// the column that holds the user (UserNo, SettingsUserNo). Throws
// db::DbError.
void writeDocumentSettings(db::Database &db, const QString &formName, const QString &settingsTable,
                           const QString &userNo, const QVariantMap &values,
                           const QString &userColumn = QStringLiteral("UserNo"));

}  // namespace kelvo
