#include "db/backupwork.h"

#include "base/money.h"

#include "db/cancellablework.h"
#include "db/dialect.h"
#include "db/restoreload.h"
#include "db/schema.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cctype>
#include <cerrno>
#include <limits>
#include <memory>

namespace kelvo::db::backup::work {

namespace {

// One field of a line of COPY's text format: false for \N (NULL).
bool copyField(QByteArrayView raw, QByteArray &out)
{
    out.clear();
    if (raw == QByteArrayView("\\N"))
        return false;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c != '\\' || i + 1 >= raw.size()) {
            out.append(c);
            continue;
        }
        const char e = raw[++i];
        switch (e) {
        case 'b': out.append('\b'); break;
        case 'f': out.append('\f'); break;
        case 'n': out.append('\n'); break;
        case 'r': out.append('\r'); break;
        case 't': out.append('\t'); break;
        case 'v': out.append('\v'); break;
        case 'x': {
            int v = 0, n = 0;
            while (n < 2 && i + 1 < raw.size() && std::isxdigit(static_cast<unsigned char>(raw[i + 1]))) {
                v = v * 16 + QByteArray(1, raw[++i]).toInt(nullptr, 16);
                ++n;
            }
            if (n == 0)
                out.append('x');
            else
                out.append(char(v));
            break;
        }
        default:
            if (e >= '0' && e <= '7') {
                int v = e - '0', n = 1;
                while (n < 3 && i + 1 < raw.size() && raw[i + 1] >= '0' && raw[i + 1] <= '7') {
                    v = v * 8 + (raw[++i] - '0');
                    ++n;
                }
                out.append(char(v));
            } else {
                out.append(e);
            }
        }
    }
    return true;
}

// The archive's entries of table data in the schema public, by lower-case
// table name: the line of the archive's list that names each.
QHash<QString, QString> pgDataEntries(const QString &list)
{
    static const QRegularExpression entry(QStringLiteral("^\\d+; \\d+ \\d+ TABLE DATA public (\\S+)(?: |$)"));
    QHash<QString, QString> out;
    for (const QString &line : list.split(QLatin1Char('\n'))) {
        const auto m = entry.match(line);
        if (m.hasMatch())
            out.insert(m.captured(1).toLower(), line);
    }
    return out;
}


// Refuses a value the program would never store: text that is not clean
// UTF-8, an amount that is no number or beyond what money holds.
// Why (empty: it may be stored): the text exactly as a decimal; a whole
// number of a column of intBits bits (0: none) within that column's size.
QString valueFault(const QByteArray &value, bool amount, int intBits = 0)
{
    if (!isCleanText(value))
        return QStringLiteral("holds text that is not clean UTF-8.");
    if (amount && !Money::parse(QString::fromLatin1(value)))
        return QStringLiteral("holds an amount money cannot hold.");
    if (intBits > 0) {
        bool ok = false;
        const qlonglong v = value.toLongLong(&ok);
        const qlonglong most = intBits >= 64 ? std::numeric_limits<qlonglong>::max() : (qlonglong(1) << (intBits - 1)) - 1;
        if (!ok || v > most || v < -most - 1)
            return QStringLiteral("holds a number beyond the column's size.");
    }
    return {};
}

// Rows of a pg_dump archive, read entry by entry: pg_restore writes the data
// entry of one program table out, and only its COPY block is read here:
// the column list (checked against the table's columns) and the data lines,
// decoded, checked and loaded by one COPY a table (PgCopyIn), whose rows are
// written out anew from the checked values. Nothing else the archive holds
// is run.
class PgRowSource : public RowSource {
public:
    PgRowSource(PgTool &tool, const QString &archive, const QHash<QString, QString> &entries, const RestoreFolder &work)
        : m_tool(tool), m_archive(archive), m_entries(entries), m_work(work)
    {
    }
    QSet<QString> tables() override
    {
        QSet<QString> out;
        for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
            out.insert(it.key());
        return out;
    }
    // Calls row for every row of the table's data entry, with its columns
    // as the archive names them (lower case).
    void read(const QString &table, const std::function<void(const QStringList &)> &columnsFound,
              const std::function<void(const QList<QByteArray> &, const QList<bool> &)> &row)
    {
        load();
        const QString key = table.toLower();
        if (!m_blocks.contains(key))
            throw BackupError(BackupFailure::Damaged, QStringLiteral("The archive holds no data of %1.").arg(table));
        QFile f(m_dataFile);
        if (!f.open(QIODevice::ReadOnly) || !f.seek(m_blocks.value(key)))
            throw BackupError(BackupFailure::Other, f.errorString());
        const auto m = copyStatement().match(QString::fromUtf8(f.readLine()).chopped(1));
        if (!m.hasMatch())
            throw BackupError(BackupFailure::Other, QStringLiteral("The data of %1 was not found again.").arg(table));
        QStringList columns;
        for (QString c : m.captured(3).split(QLatin1Char(','))) {
            c = c.trimmed();
            if (c.startsWith(QLatin1Char('"')) && c.endsWith(QLatin1Char('"')) && c.size() > 2)
                c = c.mid(1, c.size() - 2);
            columns << c.toLower();
        }
        columnsFound(columns);
        const int width = int(columns.size());
        QList<QByteArray> fields(width);
        QList<bool> present(width);
        while (!f.atEnd()) {
            QByteArray line = f.readLine();
            if (line.endsWith('\n'))
                line.chop(1);
            if (line == "\\.")
                return;
            const QList<QByteArray> raw = line.split('\t');
            if (raw.size() != width)
                throw BackupError(BackupFailure::Damaged, QStringLiteral("A row of %1 has %2 fields for %3 columns.")
                                                              .arg(table)
                                                              .arg(raw.size())
                                                              .arg(width));
            for (int i = 0; i < width; ++i)
                present[i] = copyField(raw[i], fields[i]);
            row(fields, present);
        }
        throw BackupError(BackupFailure::Damaged, QStringLiteral("The data of %1 is cut off.").arg(table));
    }
    QStringList columnsOf(Database &scratch, const QString &table) override
    {
        return facts(scratch, table).columns;
    }
    void copy(Database &scratch, const QString &table, const QStringList &columns) override
    {
        const TableFacts &known = facts(scratch, table);
        // The amounts of the table: what money holds, nothing else.
        const QSet<QString> &amounts = known.amounts;
        // The key that names a row in a refusal.
        const QStringList &keyColumns = known.keyColumns;
        // Whole-number columns, by their size in bits.
        const QHash<QString, int> &intBits = known.intBits;
        QList<int> bitsOf;
        QList<int> keyAt;
        qint64 place = 0;
        QList<bool> isAmount, isStock;
        QStringList names;
        // Every value checked as it is read; the rows go to the server in
        // one COPY, which loads what was sent while the next rows are read.
        std::unique_ptr<PgIndexesAside> indexes;
        std::unique_ptr<PgCopyIn> load;
        read(
            table,
            [&](const QStringList &found) {
                checkSameColumns(table, columns, QSet<QString>(found.cbegin(), found.cend()));
                names = found;
                for (const QString &c : found) {
                    isAmount << amounts.contains(c);
                    isStock << isLedgerStockAmount(table, c);
                }
                for (const QString &k : keyColumns)
                    keyAt << int(found.indexOf(k));
                for (const QString &c : found)
                    bitsOf << intBits.value(c, 0);
                QStringList quoted;
                for (const QString &c : found)
                    quoted << quotedName(c);
                // A long table's plain indexes are made once after its
                // rows; a short one loads sooner with them kept.
                if (m_blockBytes.value(table.toLower()) >= kIndexesAsideBytes)
                    indexes = std::make_unique<PgIndexesAside>(scratch, quotedName(table.toLower()));
                load = std::make_unique<PgCopyIn>(scratch, quotedName(table.toLower()), quoted);
            },
            [&](const QList<QByteArray> &fields, const QList<bool> &present) {
                ++place;
                for (int i = 0; i < names.size(); ++i) {
                    if (!present[i])
                        continue;
                    QString why = valueFault(fields[i], isAmount[i], bitsOf[i]);
                    if (why.isEmpty() && isStock[i] &&
                        !Money::parseWithinLimit(QString::fromLatin1(fields[i])))
                        why = stockAmountBeyondText();
                    if (why.isEmpty())
                        continue;
                    QStringList keys, values;
                    for (int k = 0; k < keyColumns.size(); ++k) {
                        if (keyAt[k] < 0)
                            continue;
                        keys << keyColumns[k];
                        values << (present[keyAt[k]] ? QString::fromUtf8(fields[keyAt[k]]) : QStringLiteral("NULL"));
                    }
                    throwBadValue(why, table, names[i], rowWords(keys, values, place));
                }
                load->row(fields, present);
                if (load->waiting() >= (256 << 10)) {
                    tick(load->waiting());
                    load->send();
                }
            });
        if (!load)
            throw BackupError(BackupFailure::Other, QStringLiteral("The data of %1 was not found again.").arg(table));
        tick(load->waiting());
        load->finish();
        if (indexes)
            indexes->rebuild();
    }
    void finish(Database &scratch) override
    {
        // Keys drawn later go on after the highest key restored.
        QStringList identity;
        {
            QSqlQuery q = scratch.exec(QStringLiteral(
                "SELECT c.relname, a.attname FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                "WHERE c.relnamespace = CAST(current_schema() AS regnamespace) AND a.attidentity <> '' "
                "AND a.attnum > 0 AND NOT a.attisdropped"));
            while (q.next())
                identity << q.value(0).toString() << q.value(1).toString();
        }
        for (int i = 0; i + 1 < identity.size(); i += 2) {
            const QString t = quotedName(identity[i]), c = quotedName(identity[i + 1]);
            scratch.exec(QStringLiteral("SELECT setval(pg_get_serial_sequence(:t, :c), "
                                        "COALESCE((SELECT MAX(%2) FROM %1), 0) + 1, false)")
                             .arg(t, c),
                         {{QStringLiteral("t"), t}, {QStringLiteral("c"), identity[i + 1]}});
        }
    }

private:
    // The data of a table from this size on (its COPY block's bytes) is
    // loaded with the table's plain indexes set aside.
    static constexpr qint64 kIndexesAsideBytes = qint64(1) << 20;

    // What the load of a table needs to know of it, read from the catalog
    // once for every table of the scratch schema (the first on the search
    // path, where the steps made them).
    struct TableFacts {
        QStringList columns;          // in their order, as Database::columns names them
        QSet<QString> amounts;        // lower case: what money holds
        QHash<QString, int> intBits;  // lower case: whole numbers by their size in bits
        QStringList keyColumns;       // lower case: the primary key, in its order
    };
    const TableFacts &facts(Database &scratch, const QString &table)
    {
        if (!m_factsRead) {
            QSqlQuery q = scratch.exec(QStringLiteral(
                "SELECT lower(c.relname), a.attname, a.atttypid = CAST('numeric' AS regtype) "
                "AND a.atttypmod = ((19 << 16) | 4) + 4, CASE a.atttypid WHEN CAST('int2' AS regtype) THEN 16 "
                "WHEN CAST('int4' AS regtype) THEN 32 WHEN CAST('int8' AS regtype) THEN 64 ELSE 0 END, "
                "COALESCE((SELECT k.n FROM pg_index x CROSS JOIN LATERAL unnest(x.indkey) WITH ORDINALITY AS k(attnum, n) "
                "WHERE x.indrelid = c.oid AND x.indisprimary AND k.attnum = a.attnum LIMIT 1), 0) "
                "FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid "
                "WHERE c.relnamespace = CAST(current_schema() AS regnamespace) AND c.relkind IN ('r', 'p') "
                "AND a.attnum > 0 AND NOT a.attisdropped ORDER BY c.relname, a.attnum"));
            QHash<QString, QMap<qint64, QString>> keys;
            while (q.next()) {
                TableFacts &t = m_facts[q.value(0).toString()];
                const QString column = q.value(1).toString();
                const QString lower = column.toLower();
                t.columns << dialect::canonicalName(column);
                if (q.value(2).toBool())
                    t.amounts.insert(lower);
                if (const int bits = q.value(3).toInt(); bits > 0)
                    t.intBits.insert(lower, bits);
                if (const qint64 at = q.value(4).toLongLong(); at > 0)
                    keys[q.value(0).toString()].insert(at, lower);
            }
            for (auto it = keys.cbegin(); it != keys.cend(); ++it)
                m_facts[it.key()].keyColumns = it.value().values();
            m_factsRead = true;
        }
        const auto it = m_facts.constFind(table.toLower());
        if (it == m_facts.cend())
            throw DbError(QStringLiteral("unknown table: %1").arg(table));
        return *it;
    }

    static const QRegularExpression &copyStatement()
    {
        static const QRegularExpression copy(
            QStringLiteral("^COPY public\\.(\"?)([A-Za-z_][A-Za-z0-9_]*)\\1 \\(([A-Za-z0-9_\", ]*)\\) FROM stdin;$"));
        return copy;
    }
    // pg_restore writes the data entries of the program's tables (and of
    // nothing else) into a private file, once; where each table's COPY
    // block begins is noted.
    void load()
    {
        if (m_loaded)
            return;
        const QHash<QString, int> made = tableSteps();
        QByteArray list;
        for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
            if (made.contains(it.key()) || it.key() == QLatin1String("schemaversion"))
                list += it.value().toUtf8() + '\n';
        }
        const QString listFile = m_work.filePath(QStringLiteral("entries.list"));
        m_dataFile = m_work.filePath(QStringLiteral("entries.data"));
        {
            QFile l(listFile);
            errno = 0;
            if (!l.open(QIODevice::WriteOnly | QIODevice::Truncate) || l.write(list) != list.size() || !l.flush())
                throw BackupError(failureOfErrno(errno), l.errorString());
        }
        QFile::remove(m_dataFile);
        pgRestoreRun(m_tool, {QStringLiteral("--data-only"), QStringLiteral("--use-list=") + listFile,
                              QStringLiteral("--file=") + m_dataFile, m_archive});
        QFile f(m_dataFile);
        if (!f.open(QIODevice::ReadOnly))
            throw BackupError(BackupFailure::Other, f.errorString());
        bool inBlock = false;
        QString blockTable;
        for (qint64 lines = 0; !f.atEnd(); ++lines) {
            // A large archive takes its time to look through.
            if (lines % 8192 == 0)
                tick();
            const qint64 at = f.pos();
            QByteArray line = f.readLine();
            const bool whole = line.endsWith('\n');
            if (whole)
                line.chop(1);
            if (inBlock) {
                if (line == "\\.") {
                    inBlock = false;
                    m_blockBytes.insert(blockTable, at - m_blocks.value(blockTable));
                } else if (!whole) {
                    throw BackupError(BackupFailure::Damaged, QStringLiteral("The archive's data is cut off."));
                }
                continue;
            }
            if (!line.startsWith("COPY "))
                continue;  // the tool's settings and comments: never run
            const auto m = copyStatement().match(QString::fromUtf8(line));
            if (!m.hasMatch())
                continue;
            const QString table = m.captured(2).toLower();
            if (m_blocks.contains(table))
                throw BackupError(BackupFailure::Damaged, QStringLiteral("Two data blocks for %1.").arg(table));
            m_blocks.insert(table, at);
            blockTable = table;
            inBlock = true;
        }
        if (inBlock)
            throw BackupError(BackupFailure::Damaged, QStringLiteral("The archive's data is cut off."));
        setTotal(f.size());
        m_loaded = true;
    }

    PgTool &m_tool;
    QString m_archive;
    QHash<QString, QString> m_entries;
    const RestoreFolder &m_work;
    bool m_loaded = false;
    QString m_dataFile;
    QHash<QString, qint64> m_blocks;
    QHash<QString, qint64> m_blockBytes;
    bool m_factsRead = false;
    QHash<QString, TableFacts> m_facts;
};

// The highest version among the rows of the archive's SchemaVersion.
QVariant pgArchiveVersion(PgRowSource &source)
{
    QVariant best;
    int column = -1;
    source.read(
        QStringLiteral("schemaversion"),
        [&](const QStringList &columns) { column = int(columns.indexOf(QStringLiteral("version"))); },
        [&](const QList<QByteArray> &fields, const QList<bool> &present) {
            if (column < 0 || !present[column])
                return;
            bool ok = false;
            const int v = fields[column].toInt(&ok);
            if (ok && (best.isNull() || v > best.toInt()))
                best = v;
        });
    return best;
}

}  // namespace

void pgRestore(Database &db, const QString &file, const std::function<void(Database &)> &settle)
{
    switch (kindOfFile(file)) {
    case FileKind::PgArchive:
        break;
    case FileKind::Sqlite:
        throw BackupError(BackupFailure::SqliteBackup, QStringLiteral("The file is an SQLite database."));
    case FileKind::Unknown:
        throw BackupError(BackupFailure::Foreign, QStringLiteral("The file is no pg_dump archive."));
    }
    // What of the firm's would refuse the restore is looked for first,
    // before the archive is read (the swap looks again).
    doing(QStringLiteral("检查数据库中依赖本系统资料表的对象"));
    {
        const Database::UncheckedWrites early(db, Database::NoRightNeeded::Restore);
        Transaction t(db);
        refuseEarly(db, placedObjects(db, QStringLiteral("public")),
                    QStringLiteral("kelvo_restore_%1_check").arg(QString::number(QRandomGenerator::global()->generate64(), 16)));
        t.rollback();
    }
    // An absolute name: never read as one of the tool's options.
    const QString archive = QFileInfo(file).absoluteFilePath();
    doing(QStringLiteral("读取备份文件"));
    PgTool tool(db);
    const RestoreFolder work;
    // Only an archive of this program's database replaces it: its tables
    // and its schema version are looked at first.
    const QHash<QString, QString> entries =
        pgDataEntries(QString::fromUtf8(pgRestoreRun(tool, {QStringLiteral("--list"), archive})));
    if (!entries.contains(QStringLiteral("schemaversion")))
        throw BackupError(BackupFailure::Foreign, QStringLiteral("The archive has no table schemaversion."));
    checkTables(QSet<QString>(entries.keyBegin(), entries.keyEnd()));
    PgRowSource source(tool, archive, entries, work);
    const QVariant version = pgArchiveVersion(source);
    checkVersion(version);
    step(QStringLiteral("read"), db);

    // One transaction: the program's schema is made in a scratch schema
    // (first on the search path, so that every statement of the steps
    // makes its objects there), filled from the archive, then put in the
    // place of the schema public, whose old objects go. Any failure rolls
    // all of it back.
    const QString scratchName = QStringLiteral("kelvo_restore_%1")
                                    .arg(QString::number(QRandomGenerator::global()->generate64(), 16));
    const QString oldName = scratchName + QStringLiteral("_old");
    const Database::UncheckedWrites restore(db, Database::NoRightNeeded::Restore);
    Transaction t(db);
    try {
        doing(QStringLiteral("锁定本系统的资料表"));
        shutOthersOut(db);
        step(QStringLiteral("locked"), db);
        doing(QStringLiteral("建立恢复用的临时结构并载入备份的资料"));
        const QHash<QString, PlacedObject> before = placedObjects(db, QStringLiteral("public"));
        const QString searchPath = db.scalar(QStringLiteral("SELECT current_setting('search_path')")).toString();
        db.exec(QStringLiteral("CREATE SCHEMA ") + scratchName);
        db.execOwn(QStringLiteral("SELECT set_config('search_path', :p, true)"),
                  {{QStringLiteral("p"), scratchName + QStringLiteral(", public")}});
        // Made first, so that the upgrade finds its own tables here and not
        // the live ones behind them on the search path.
        db.exec(db.ddl(QStringLiteral("CREATE TABLE SchemaVersion (Version $INT NOT NULL, AppliedAt $DATETIME)")));
        db.exec(db.ddl(QStringLiteral("CREATE TABLE SchemaViews (Fingerprint $TEXT NOT NULL)")));
        db.forgetSchemaCache();
        rebuildInto(db, version.toInt(), source);
        step(QStringLiteral("rows"), db);
        // The posting counter goes on after the highest posting restored.
        if (!db.scalar(QStringLiteral("SELECT to_regclass('itemmovepostnoseq')")).isNull())
            db.scalar(QStringLiteral("SELECT setval(CAST('itemmovepostnoseq' AS regclass), "
                                     "COALESCE((SELECT MAX(ItemMovePostNo) FROM ItemMoveTable), 0) + 1, false)"));
        if (settle)
            settle(db);
        if (restoreGate())
            restoreGate()();
        db.execOwn(QStringLiteral("SELECT set_config('search_path', :p, true)"), {{QStringLiteral("p"), searchPath}});
        db.forgetSchemaCache();

        doing(QStringLiteral("以备份的资料替换数据库中本系统的资料表"));
        putInPlace(db, scratchName, oldName, before);
        db.forgetSchemaCache();
        if (schema::currentVersion(db) != schema::latestVersion())
            throwInconsistent(QStringLiteral("The restored schema is not at this program's version."));
        step(QStringLiteral("placed"), db);
        const CancellableWork::Uncancellable last(kLastStepWhy);
        lastStep(QStringLiteral("commit"), db);
        doing(QStringLiteral("提交恢复"));
        t.commit();
    } catch (const BackupError &) {
        db.forgetSchemaCache();
        throw;
    } catch (const OtherSessionsError &) {
        db.forgetSchemaCache();
        throw;
    } catch (const DbError &e) {
        db.forgetSchemaCache();
        if (e.isConnectionLost())
            throw;
        // 取消 in the wait of a statement: the transaction goes, nothing changed.
        if (e.code() == QLatin1String("57014") || e.isCancelled())
            throw BackupError(BackupFailure::Cancelled, e.message());
        // Data that does not fit its column or its keys: the archive was
        // changed; anything else (a right the server's user lacks, a rule
        // of the firm's own) is said in the user's words by the caller,
        // once the transaction is gone.
        const bool data = e.code().startsWith(QLatin1String("22")) || e.code().startsWith(QLatin1String("23"));
        if (e.isDiskFull() || data)
            throw BackupError(e.isDiskFull() ? BackupFailure::DiskFull : BackupFailure::Damaged, e.message());
        throw;
    }
    db.forgetSchemaCache();
}

}  // namespace kelvo::db::backup::work
