#include "db/backupwork.h"

#include "base/money.h"

#include "db/cancellablework.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QScopeGuard>

#include <cerrno>
#include <cmath>
#include <optional>
#include <sqlite3.h>

namespace kelvo::db::backup::work {

namespace {

// ---------------------------------------------------------------- SQLite

sqlite3 *sqliteHandle(Database &db)
{
    if (!db.qdb().isOpen())
        throw DbError(QStringLiteral("The SQLite connection is closed."));
    auto *s = static_cast<sqlite3 *>(db.sqliteConnection());
    if (!s)
        throw DbError(QStringLiteral("The connection gives no SQLite handle."));
    return s;
}

QString sqliteMessage(sqlite3 *s, int rc)
{
    const char *m = s ? sqlite3_errmsg(s) : sqlite3_errstr(rc);
    return QString::fromUtf8(m ? m : sqlite3_errstr(rc));
}

// The reason of a failure of SQLite on s; the system's own error, when a
// read, a write or an open failed, says more (a full disk, a folder that
// may not be written).
BackupFailure sqliteFailure(sqlite3 *s, int rc)
{
    switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return BackupFailure::Damaged;
    case SQLITE_FULL:
        return BackupFailure::DiskFull;
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
    case SQLITE_AUTH: {
        const BackupFailure why = s ? failureOfErrno(sqlite3_system_errno(s)) : BackupFailure::Other;
        if (why != BackupFailure::Other || (rc & 0xff) == SQLITE_IOERR)
            return why;
        return BackupFailure::NoPermission;
    }
    default:
        return BackupFailure::Other;
    }
}

[[noreturn]] void throwSqlite(sqlite3 *s, int rc)
{
    throw BackupError(sqliteFailure(s, rc), sqliteMessage(s, rc));
}

// Copies database "main" of from into "main" of to, in one transaction on
// to (held from the first part to the last), some pages at a time;
// between the parts shown is called (the caller's window stays alive).
void copyDatabase(sqlite3 *to, sqlite3 *from, const std::function<void()> &shown = {})
{
    sqlite3_backup *b = sqlite3_backup_init(to, "main", from, "main");
    if (!b)
        throwSqlite(to, sqlite3_errcode(to));
    int step = SQLITE_OK;
    while (step == SQLITE_OK) {
        step = sqlite3_backup_step(b, shown ? 256 : -1);
        if (step == SQLITE_OK && shown)
            shown();
    }
    const int rc = sqlite3_backup_finish(b);
    if (step != SQLITE_DONE)
        throw BackupError(sqliteFailure(to, step), QString::fromUtf8(sqlite3_errstr(step)));
    if (rc != SQLITE_OK)
        throwSqlite(to, rc);
}

struct SqliteFile {
    sqlite3 *s = nullptr;
    SqliteFile() = default;
    SqliteFile(const QString &file, int flags)
    {
        const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &s, flags, nullptr);
        if (rc != SQLITE_OK)
            throwSqlite(s, rc);
    }
    SqliteFile(const SqliteFile &) = delete;
    SqliteFile &operator=(const SqliteFile &) = delete;
    ~SqliteFile() { close(); }
    // Closes the file; false when SQLite could not close it cleanly.
    bool close()
    {
        const int rc = s ? sqlite3_close(s) : SQLITE_OK;
        s = nullptr;
        return rc == SQLITE_OK;
    }
};

// The first column of every row of a statement without parameters.
QVariantList sqliteColumn(sqlite3 *s, const char *sql)
{
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(s, sql, -1, &st, nullptr);
    if (rc != SQLITE_OK) {
        const QString why = sqliteMessage(s, rc);
        sqlite3_finalize(st);
        throw BackupError(sqliteFailure(s, rc), why);
    }
    QVariantList out;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (sqlite3_column_type(st, 0) == SQLITE_NULL)
            out.append(QVariant());
        else
            out.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))));
    }
    const QString why = rc == SQLITE_DONE ? QString() : sqliteMessage(s, rc);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throw BackupError(sqliteFailure(s, rc), why);
    return out;
}

// Throws unless the database is whole and one of this program at a version
// it can open.
int checkSqliteBackup(sqlite3 *s)
{
    const QVariantList check = sqliteColumn(s, "PRAGMA integrity_check");
    if (check.size() != 1 || check.first().toString() != QLatin1String("ok")) {
        QStringList found;
        for (const QVariant &v : check.mid(0, 5))
            found << v.toString();
        throw BackupError(BackupFailure::Damaged, QStringLiteral("integrity_check: ") + found.join(QStringLiteral("; ")));
    }
    QSet<QString> tables;
    for (const QVariant &v : sqliteColumn(s, "SELECT name FROM sqlite_master WHERE type = 'table'"))
        tables.insert(v.toString().toLower());
    if (!tables.contains(QStringLiteral("schemaversion")))
        throw BackupError(BackupFailure::Foreign, QStringLiteral("The file has no table SchemaVersion."));
    const QVariant version = sqliteColumn(s, "SELECT MAX(Version) FROM SchemaVersion").value(0);
    checkVersion(version);
    checkTables(tables);
    return version.toInt();
}


// kelvo_clean_text(x): 1 unless x is text or bytes that are not clean UTF-8.
void sqliteCleanText(sqlite3_context *context, int, sqlite3_value **argv)
{
    const int type = sqlite3_value_type(argv[0]);
    if (type != SQLITE_TEXT && type != SQLITE_BLOB) {
        sqlite3_result_int(context, 1);
        return;
    }
    const auto *bytes = static_cast<const char *>(sqlite3_value_blob(argv[0]));
    const int n = sqlite3_value_bytes(argv[0]);
    sqlite3_result_int(context, isCleanText(QByteArrayView(bytes, n)) ? 1 : 0);
}

// True when the double, taken exactly (its binary value, not a decimal
// near it), is an amount money holds: |value| * 10^4 <= the largest
// number of units. The program reads it as money, too.
bool isMoneyDouble(double value)
{
    if (!std::isfinite(value) || !Money::fromDouble(value))
        return false;
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent);
    // |value| = m * 2^(exponent - 53), m a whole number below 2^53.
    const auto m = static_cast<__int128>(std::ldexp(fraction, 53));
    const int e = exponent - 53;
    const __int128 most = Money::kMaxUnits;
    const __int128 scaled = m * Money::kUnitsPerOne;
    if (e >= 0)
        return e < 64 && (scaled << e) <= most;
    if (-e > 60)
        return true;  // below 2^-8: far inside
    return scaled <= (most << -e);
}

// Why a value read from a backup is one the program never stores (empty:
// it is one it may store): text that is not clean UTF-8, an amount that
// is no number or beyond what money holds, compared exactly.
QString amountFault(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int: {
        const qint64 v = value.toLongLong();
        const qint64 most = Money::kMaxUnits / Money::kUnitsPerOne;
        return v >= -most && v <= most ? QString() : QStringLiteral("holds an amount money cannot hold.");
    }
    case QMetaType::Double:
        return isMoneyDouble(value.toDouble()) ? QString() : QStringLiteral("holds an amount money cannot hold.");
    default:
        return QStringLiteral("holds something that is no amount.");
    }
}

// Why a stock amount read from an SQLite backup is one the cost code never
// records: as the program reads it, to four places.
QString stockAmountFault(const QVariant &value)
{
    bool ok = false;
    const double v = value.toDouble(&ok);
    if ((value.typeId() != QMetaType::LongLong && value.typeId() != QMetaType::Int &&
         value.typeId() != QMetaType::Double) || !ok)
        return QStringLiteral("holds something that is no amount.");
    const std::optional<Money> m = Money::fromDouble(v);
    return m && m->withinLimit() ? QString() : stockAmountBeyondText();
}

// Refuses rows of the table (copied into the scratch database) that hold
// what the program never stores: text that is not clean UTF-8, an amount
// that is no number or beyond what money holds (compared exactly, as a
// decimal: a REAL near the limit is taken as the binary value it is).
// The refusal names the table, the column and the row by its key.
void checkSqliteValues(Database &scratch, const QString &table)
{
    auto *s = static_cast<sqlite3 *>(scratch.sqliteConnection());
    if (!s)
        return;
    sqlite3_create_function_v2(s, "kelvo_clean_text", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               sqliteCleanText, nullptr, nullptr, nullptr);
    const QSet<QString> amounts = moneyColumns().value(table.toLower());
    QStringList conditions, names, keys;
    QList<bool> isAmount;
    {
        QSqlQuery q = scratch.exec(QStringLiteral("PRAGMA main.table_info(%1)").arg(quotedName(table)));
        QMap<int, QString> key;
        while (q.next()) {
            const QString column = q.value(1).toString();
            const QString type = q.value(2).toString().toUpper();
            const QString c = quotedName(column);
            if (q.value(5).toInt() > 0)
                key.insert(q.value(5).toInt(), column);
            if (amounts.contains(column.toLower()))
                // Candidates only (a double comparison near the limit is
                // not exact): each is looked at exactly below.
                conditions << QStringLiteral("(%1 IS NOT NULL AND (typeof(%1) NOT IN ('integer', 'real') "
                                             "OR abs(%1) >= 922337203685477.0))")
                                  .arg(c);
            else if (isLedgerStockAmount(table, column))
                conditions << QStringLiteral("(%1 IS NOT NULL AND (typeof(%1) NOT IN ('integer', 'real') "
                                             "OR abs(%1) >= 100000000000.0))")
                                  .arg(c);
            else if (!type.contains(QLatin1String("BLOB")))
                conditions << QStringLiteral("kelvo_clean_text(%1) = 0").arg(c);
            else
                continue;
            names << column;
            isAmount << amounts.contains(column.toLower());
        }
        keys = key.values();
    }
    if (conditions.isEmpty())
        return;
    QStringList select{QStringLiteral("rowid")};
    for (const QString &k : keys)
        select << QStringLiteral("CAST(%1 AS TEXT)").arg(quotedName(k));
    for (const QString &n : names)
        select << quotedName(n);
    QSqlQuery q = scratch.exec(QStringLiteral("SELECT %1 FROM main.%2 WHERE %3 ORDER BY rowid")
                                   .arg(select.join(QStringLiteral(", ")), quotedName(table),
                                        conditions.join(QStringLiteral(" OR "))));
    const int first = 1 + int(keys.size());
    while (q.next()) {
        for (int i = 0; i < names.size(); ++i) {
            const QVariant v = q.value(first + i);
            if (v.isNull())
                continue;
            QString why;
            if (isAmount[i])
                why = amountFault(v);
            else if (isLedgerStockAmount(table, names[i]))
                why = stockAmountFault(v);
            else if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray)
                why = scratch.scalar(QStringLiteral("SELECT kelvo_clean_text(%1) FROM main.%2 WHERE rowid = :r")
                                         .arg(quotedName(names[i]), quotedName(table)),
                                     {{QStringLiteral("r"), q.value(0)}})
                                  .toInt() == 0
                          ? QStringLiteral("holds text that is not clean UTF-8.")
                          : QString();
            if (why.isEmpty())
                continue;
            QStringList keyValues;
            for (int k = 0; k < keys.size(); ++k)
                keyValues << q.value(1 + k).toString();
            throwBadValue(why, table, names[i], rowWords(keys, keyValues, q.value(0).toLongLong()));
        }
    }
}

// Rows of a checked SQLite backup, attached to the scratch connection.
class SqliteRowSource : public RowSource {
public:
    // The backup is attached only while its rows are copied, so that no
    // statement of the steps ever finds a table of it.
    SqliteRowSource(Database &scratch, const QString &file) : m_scratch(scratch), m_file(file) {}
    ~SqliteRowSource() override
    {
        try {
            close(m_scratch);
        } catch (const DbError &) {
        }
    }
    QSet<QString> tables() override
    {
        if (!m_attached) {
            m_scratch.attachFile(m_file, QStringLiteral("kelvo_backup"));
            m_attached = true;
        }
        QSet<QString> out;
        QSqlQuery q = m_scratch.exec(
            QStringLiteral("SELECT name FROM kelvo_backup.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'"));
        while (q.next())
            out.insert(q.value(0).toString().toLower());
        setTotal(out.size());
        return out;
    }
    void copy(Database &scratch, const QString &table, const QStringList &columns) override
    {
        QSet<QString> found;
        {
            QSqlQuery q = scratch.exec(QStringLiteral("PRAGMA kelvo_backup.table_info(%1)").arg(quotedName(table)));
            while (q.next())
                found.insert(q.value(1).toString().toLower());
        }
        checkSameColumns(table, columns, found);
        QStringList quoted;
        for (const QString &c : columns)
            quoted << quotedName(c);
        const QString list = quoted.join(QLatin1Char(','));
        tick(1);
        scratch.exec(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM kelvo_backup.%1").arg(quotedName(table), list));
        checkSqliteValues(scratch, table);
    }
    void finish(Database &scratch) override
    {
        // The next key goes on from where the backup's counter stood.
        if (!scratch.scalar(QStringLiteral("SELECT 1 FROM kelvo_backup.sqlite_master WHERE name = 'sqlite_sequence'")).isValid() ||
            !scratch.scalar(QStringLiteral("SELECT 1 FROM main.sqlite_master WHERE name = 'sqlite_sequence'")).isValid())
            return;
        scratch.exec(QStringLiteral(
            "UPDATE main.sqlite_sequence SET seq = (SELECT MAX(b.seq) FROM kelvo_backup.sqlite_sequence b "
            "WHERE lower(b.name) = lower(main.sqlite_sequence.name)) "
            "WHERE (SELECT MAX(b.seq) FROM kelvo_backup.sqlite_sequence b "
            "WHERE lower(b.name) = lower(main.sqlite_sequence.name)) > seq"));
    }

    void close(Database &scratch) override
    {
        if (m_attached) {
            m_attached = false;
            scratch.detachFile(QStringLiteral("kelvo_backup"));
        }
    }

private:
    Database &m_scratch;
    QString m_file;
    bool m_attached = false;
};

// The write-ahead log beside a copy of a live database: read with it, or
// refused when it is damaged (its header, or a frame of its current run
// whose checksum does not hold). Frames of an earlier run of the log (other
// salts) are what SQLite leaves behind and ignores too.
quint32 walWord(const uchar *p, bool bigEndian)
{
    return bigEndian ? (quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3])
                     : (quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0]);
}

void walChecksum(const uchar *data, qsizetype n, bool bigEndian, quint32 &s0, quint32 &s1)
{
    for (qsizetype i = 0; i + 8 <= n; i += 8) {
        s0 += walWord(data + i, bigEndian) + s1;
        s1 += walWord(data + i + 4, bigEndian) + s0;
    }
}

void checkWalFile(const QString &wal)
{
    QFile f(wal);
    if (!f.open(QIODevice::ReadOnly))
        throw BackupError(BackupFailure::NoPermission, f.errorString());
    if (f.size() == 0)
        return;
    auto damaged = [](const QString &why) { throw BackupError(BackupFailure::LogDamaged, why); };
    const QByteArray head = f.read(32);
    if (head.size() < 32)
        damaged(QStringLiteral("The log is cut off inside its header."));
    const auto *h = reinterpret_cast<const uchar *>(head.constData());
    const quint32 magic = walWord(h, true);
    if (magic != 0x377f0682 && magic != 0x377f0683)
        damaged(QStringLiteral("The log has no log header."));
    const bool bigEndian = magic & 1;
    const quint32 pageSize = walWord(h + 8, true);
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        damaged(QStringLiteral("The log names no page size."));
    quint32 s0 = 0, s1 = 0;
    walChecksum(h, 24, bigEndian, s0, s1);
    if (s0 != walWord(h + 24, true) || s1 != walWord(h + 28, true))
        damaged(QStringLiteral("The log's header checksum does not hold."));
    const QByteArray salts = head.mid(16, 8);
    const qsizetype frameSize = 24 + qsizetype(pageSize);
    for (qint64 frames = 0;; ++frames) {
        if (frames % 256 == 0)
            tick();
        const QByteArray frame = f.read(frameSize);
        if (frame.size() < 24 || frame.mid(8, 8) != salts)
            return;  // the end of the log's current run
        if (frame.size() < frameSize)
            damaged(QStringLiteral("The log is cut off inside a frame."));
        const auto *p = reinterpret_cast<const uchar *>(frame.constData());
        walChecksum(p, 8, bigEndian, s0, s1);
        walChecksum(p + 24, qsizetype(pageSize), bigEndian, s0, s1);
        if (s0 != walWord(p + 16, true) || s1 != walWord(p + 20, true))
            damaged(QStringLiteral("A frame of the log is damaged."));
    }
}

// Copies file into target, in private; a read or write that fails throws.
void copyFileInto(const QString &file, const QString &target)
{
    QFile src(file);
    if (!src.open(QIODevice::ReadOnly))
        throw BackupError(BackupFailure::NoPermission, src.errorString());
    QFile copy(target);
    errno = 0;
    if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw BackupError(failureOfErrno(errno), copy.errorString());
    copy.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // A large file takes its time: the caller hears of every part.
    setTotal(src.size());
    while (!src.atEnd()) {
        tick();
        const QByteArray chunk = src.read(1 << 20);
        if (chunk.isEmpty() && src.error() != QFileDevice::NoError)
            throw BackupError(BackupFailure::Other, src.errorString());
        errno = 0;
        if (copy.write(chunk) != chunk.size())
            throw BackupError(failureOfErrno(errno), copy.errorString());
        tick(chunk.size());
    }
    errno = 0;
    if (!copy.flush())
        throw BackupError(failureOfErrno(errno), copy.errorString());
}

// What the firm added to the live embedded file (tables of its own with
// their rows and counters, views, triggers and indexes, also on the
// program's tables) comes along into the rebuilt one, as on the server.
void keepSqliteFirmObjects(Database &scratch, const QString &liveFile)
{
    scratch.attachFile(liveFile, QStringLiteral("kelvo_live"));
    const auto detach = qScopeGuard([&scratch] {
        try {
            scratch.detachFile(QStringLiteral("kelvo_live"));
        } catch (const DbError &) {
        }
    });
    QSet<QString> made;
    {
        QSqlQuery q = scratch.exec(QStringLiteral("SELECT lower(name) FROM main.sqlite_master"));
        while (q.next())
            made.insert(q.value(0).toString());
    }
    struct Object {
        QString type, name, sql;
    };
    QList<Object> firm;
    {
        QSqlQuery q = scratch.exec(QStringLiteral(
            "SELECT type, name, sql FROM kelvo_live.sqlite_master WHERE sql IS NOT NULL "
            "AND lower(name) NOT LIKE 'sqlite!_%' ESCAPE '!' "
            "ORDER BY CASE type WHEN 'table' THEN 0 WHEN 'index' THEN 1 WHEN 'view' THEN 2 ELSE 3 END, rowid"));
        while (q.next()) {
            if (!made.contains(q.value(1).toString().toLower()))
                firm.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
        }
    }
    if (firm.isEmpty())
        return;
    const Database::UncheckedWrites restore(scratch, Database::NoRightNeeded::Restore);
    Transaction t(scratch);
    for (const Object &o : firm) {
        scratch.exec(o.sql);
        if (o.type == QLatin1String("table"))
            scratch.exec(QStringLiteral("INSERT INTO main.%1 SELECT * FROM kelvo_live.%1").arg(quotedName(o.name)));
    }
    // The counters of the firm's tables go on where they stood.
    if (scratch.scalar(QStringLiteral("SELECT 1 FROM kelvo_live.sqlite_master WHERE name = 'sqlite_sequence'")).isValid() &&
        scratch.scalar(QStringLiteral("SELECT 1 FROM main.sqlite_master WHERE name = 'sqlite_sequence'")).isValid()) {
        for (const Object &o : firm) {
            if (o.type != QLatin1String("table"))
                continue;
            const Params name{{QStringLiteral("n"), o.name}};
            scratch.exec(QStringLiteral("DELETE FROM main.sqlite_sequence WHERE name = :n"), name);
            scratch.exec(QStringLiteral("INSERT INTO main.sqlite_sequence (name, seq) "
                                        "SELECT name, seq FROM kelvo_live.sqlite_sequence WHERE name = :n"),
                         name);
        }
    }
    t.commit();
}

}  // namespace

void sqliteBackup(Database &db, const QString &file)
{
    sqlite3 *src = sqliteHandle(db);
    SqliteFile dest(file, SQLITE_OPEN_READWRITE);
    // Some pages at a time, the caller told how far it is in between (and
    // able to stop it): a large file takes its time.
    sqlite3_backup *b = sqlite3_backup_init(dest.s, "main", src, "main");
    if (!b)
        throwSqlite(dest.s, sqlite3_errcode(dest.s));
    int rc = SQLITE_OK;
    bool stopped = false;
    while (rc == SQLITE_OK) {
        rc = sqlite3_backup_step(b, 256);
        const qint64 total = sqlite3_backup_pagecount(b);
        if (rc != SQLITE_DONE && !backupGoesOn(total - sqlite3_backup_remaining(b), total)) {
            stopped = true;
            break;
        }
    }
    const int finished = sqlite3_backup_finish(b);
    if (stopped)
        throw BackupError(BackupFailure::Cancelled, QStringLiteral("The backup was cancelled."));
    if (rc != SQLITE_DONE)
        throw BackupError(sqliteFailure(dest.s, rc), QString::fromUtf8(sqlite3_errstr(rc)));
    if (finished != SQLITE_OK)
        throwSqlite(dest.s, finished);
    if (!dest.close())
        throw BackupError(BackupFailure::Other, QStringLiteral("The backup file could not be closed."));
}

void sqliteRestore(Database &db, const QString &file, const std::function<void(Database &)> &settle)
{
    sqlite3 *dest = sqliteHandle(db);
    switch (kindOfFile(file)) {
    case FileKind::Sqlite:
        break;
    case FileKind::PgArchive:
        throw BackupError(BackupFailure::ServerBackup, QStringLiteral("The file is a PostgreSQL archive."));
    case FileKind::Unknown:
        throw BackupError(BackupFailure::Foreign, QStringLiteral("The file is no SQLite database."));
    }
    // The backup's bytes (with the log or journal beside it: a copy of a
    // database in use) are copied into a private folder and read there;
    // SQLite never opens the user's files, so nothing is written beside
    // them. The live database is touched only by the last copy.
    const RestoreFolder work;
    const QString copy = work.filePath(QStringLiteral("backup.db"));
    copyFileInto(file, copy);
    const QString wal = file + QStringLiteral("-wal");
    if (QFileInfo(wal).isFile()) {
        checkWalFile(wal);
        copyFileInto(wal, copy + QStringLiteral("-wal"));
    }
    const QString journal = file + QStringLiteral("-journal");
    if (QFileInfo(journal).isFile())
        copyFileInto(journal, copy + QStringLiteral("-journal"));

    int version = 0;
    {
        // Opening it replays the log; closing it writes the log into it.
        SqliteFile checked(copy, SQLITE_OPEN_READWRITE);
        // Its check of a large file takes its time: the caller hears of it
        // now and then (and may stop it).
        sqlite3_progress_handler(
            checked.s, 50000, [](void *) -> int { return g_ticker && !g_ticker->goesOn() ? 1 : 0; }, nullptr);
        try {
            version = checkSqliteBackup(checked.s);
        } catch (const BackupError &) {
            if (restoreCancelled())
                throw BackupError(BackupFailure::Cancelled, QStringLiteral("The work was cancelled."));
            throw;
        }
        sqlite3_progress_handler(checked.s, 0, nullptr, nullptr);
        if (!checked.close())
            throw BackupError(BackupFailure::Damaged, QStringLiteral("The copy could not be closed."));
    }
    step(QStringLiteral("read"), db);

    // The scratch database has the live one's page size, so that it can be
    // copied over it whatever the backup's page size and journal mode.
    const QString scratchFile = work.filePath(QStringLiteral("scratch.db"));
    {
        SqliteFile made(scratchFile, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        const int pageSize = sqliteColumn(dest, "PRAGMA main.page_size").value(0).toInt();
        const QByteArray set = "PRAGMA page_size = " + QByteArray::number(pageSize > 0 ? pageSize : 4096);
        for (const QByteArray &sql : {set, QByteArray("VACUUM")}) {
            char *err = nullptr;
            const int rc = sqlite3_exec(made.s, sql.constData(), nullptr, nullptr, &err);
            sqlite3_free(err);
            if (rc != SQLITE_OK)
                throwSqlite(made.s, rc);
        }
    }
    try {
        auto scratch = Database::openSqlite(scratchFile);
        Database::LongWork longWork(*scratch);
        // A long statement of the rebuild asks now and then whether to go
        // on; 取消 interrupts it.
        auto *handle = static_cast<sqlite3 *>(scratch->sqliteConnection());
        if (g_ticker && handle)
            sqlite3_progress_handler(
                handle, 50000, [](void *) -> int { return g_ticker && !g_ticker->goesOn() ? 1 : 0; }, nullptr);
        const auto noHandler = qScopeGuard([handle] {
            if (handle)
                sqlite3_progress_handler(handle, 0, nullptr, nullptr);
        });
        {
            SqliteRowSource source(*scratch, copy);
            rebuildInto(*scratch, version, source);
        }
        step(QStringLiteral("rows"), db);
        if (settle) {
            const Database::UncheckedWrites restore(*scratch, Database::NoRightNeeded::Restore);
            Transaction t(*scratch);
            settle(*scratch);
            t.commit();
        }
        keepSqliteFirmObjects(*scratch, db.qdb().databaseName());
        const QVariantList check = sqliteColumn(static_cast<sqlite3 *>(scratch->sqliteConnection()), "PRAGMA integrity_check");
        if (check.size() != 1 || check.first().toString() != QLatin1String("ok"))
            throw BackupError(BackupFailure::Damaged, QStringLiteral("The rebuilt database is not whole."));
    } catch (const BackupError &) {
        throw;
    } catch (const DbError &e) {
        if (restoreCancelled() || e.isCancelled())
            throw BackupError(BackupFailure::Cancelled, e.message());
        throw BackupError(e.isDiskFull() ? BackupFailure::DiskFull : BackupFailure::Damaged, e.message());
    }
    step(QStringLiteral("placed"), db);
    const CancellableWork::Uncancellable last(kLastStepWhy);
    lastStep(QStringLiteral("commit"), db);
    SqliteFile rebuilt(scratchFile, SQLITE_OPEN_READWRITE);
    copyDatabase(dest, rebuilt.s, [] {
        if (g_ticker && g_ticker->report && *g_ticker->report)
            (*g_ticker->report)(g_ticker->done, g_ticker->total);
    });
}

}  // namespace kelvo::db::backup::work
