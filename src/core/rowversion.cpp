/*
 * Detects that a row was changed elsewhere by comparing its stored UserEditFlag with the version a
 * caller read earlier. The version leaves as a hex literal, comes back with the claim, and is
 * turned into the integer that one conditional UPDATE matches. Table and column names pass through
 * the schema lookup before they enter the SQL text.
 */
#include "core/rowversion.h"

#include "core/helpers.h"

namespace kelvo {

QString rowVersionConflictText() { return QStringLiteral("单据已被其他用户修改，请重新读取。"); }

RowVersionConflict::RowVersionConflict(const QString &message) : db::DbError(message) {}

namespace {

// The integer a "0x…" literal of ToHexLiteral stands for; nullopt when the
// text is no such literal.
std::optional<qint64> versionOfLiteral(const QString &literal)
{
    const QString t = literal.trimmed();
    // The prefix plus one to sixteen hex digits, the most that 64 bits hold, gives lengths 3 to
    // 18.
    if (!t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) || t.size() < 3 || t.size() > 18)
        return std::nullopt;
    bool ok = false;
    const qulonglong v = t.mid(2).toULongLong(&ok, 16);
    if (!ok)
        return std::nullopt;
    // A version with the top bit set turns negative: "0xFFFFFFFFFFFFFFFF" becomes -1.
    return static_cast<qint64>(v);
}

struct Names {
    QString table, key, version, status;
};

// Without a statusColumn the status name stays empty, which claimRowVersion takes as no status
// condition.
Names checkedNames(db::Database &db, const QString &table, const QString &keyColumn, const QString &statusColumn = {})
{
    Names n;
    n.table = db.canonicalTable(table);
    n.key = db.canonicalColumn(n.table, keyColumn);
    n.version = db.canonicalColumn(n.table, QStringLiteral("UserEditFlag"));
    if (!statusColumn.isEmpty())
        n.status = db.canonicalColumn(n.table, statusColumn);
    return n;
}

}  // namespace

QString currentRowVersion(db::Database &db, const QString &table, const QString &keyColumn, const QVariant &key)
{
    const Names n = checkedNames(db, table, keyColumn);
    const QVariant v = db.scalar(QStringLiteral("Select %1 From %2 Where %3 = :K").arg(n.version, n.table, n.key),
                                 {{QStringLiteral("K"), key}});
    if (!v.isValid() || v.isNull())
        return {};
    return ToHexLiteral(v.toLongLong());
}

bool claimRowVersion(db::Database &db, const QString &table, const QString &keyColumn, const QVariant &key,
                     const QString &seen, const QString &statusColumn, const QVariant &status)
{
    const Names n = checkedNames(db, table, keyColumn, statusColumn);
    const std::optional<qint64> version = versionOfLiteral(seen);
    // The empty text currentRowVersion returns for a missing row also ends here, so it never
    // claims anything.
    if (!version)
        return false;
    // Test and write are one statement, so no other writer can get between them; a separate read
    // first would leave that gap.
    QString sql = QStringLiteral("Update %1 Set %2 = %2 Where %2 = :K And %3 = :V").arg(n.table, n.key, n.version);
    db::Params params{{QStringLiteral("K"), key}, {QStringLiteral("V"), *version}};
    if (!n.status.isEmpty()) {
        sql += QStringLiteral(" And %1 = :S").arg(n.status);
        params.append({QStringLiteral("S"), status});
    }
    return db.exec(sql, params).numRowsAffected() == 1;
}

bool touchRowVersion(db::Database &db, const QString &table, const QString &keyColumn, const QVariant &key)
{
    const Names n = checkedNames(db, table, keyColumn);
    return db.exec(QStringLiteral("Update %1 Set %2 = %2 Where %2 = :K").arg(n.table, n.key),
                   {{QStringLiteral("K"), key}})
               .numRowsAffected() > 0;
}

}  // namespace kelvo
