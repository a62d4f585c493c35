#include "db/backupwork.h"

#include "base/money.h"

#include "db/cancellablework.h"
#include "db/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <cerrno>

namespace kelvo::db::backup::work {

// ---------------------------------------------------------------- files

// What the first bytes of the file say it is.
FileKind kindOfFile(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw BackupError(BackupFailure::NoPermission, f.errorString());
    const QByteArray head = f.read(16);
    if (head == QByteArray("SQLite format 3\0", 16))
        return FileKind::Sqlite;
    if (head.startsWith("PGDMP"))
        return FileKind::PgArchive;
    return FileKind::Unknown;
}

BackupFailure failureOfErrno(int code)
{
    switch (fileWriteErrorOf(code).failure) {
    case FileWriteFailure::DiskFull: return BackupFailure::DiskFull;
    case FileWriteFailure::NoPermission: return BackupFailure::NoPermission;
    case FileWriteFailure::NoFolder: return BackupFailure::NoFolder;
    case FileWriteFailure::None:
    case FileWriteFailure::Other: break;
    }
    return BackupFailure::Other;
}

// The tables every database of this program has: those its first step
namespace {

// The tables every database of this program has: those its first step
// creates (no later step drops a table), and SchemaVersion.
QStringList expectedTables()
{
    static const QRegularExpression create(QStringLiteral("CREATE\\s+TABLE\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?(\\w+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    QStringList out{QStringLiteral("schemaversion")};
    const QList<schema::Step> all = schema::steps();
    if (!all.isEmpty()) {
        for (auto it = create.globalMatch(all.first().script); it.hasNext();)
            out.append(it.next().captured(1).toLower());
    }
    out.removeDuplicates();
    return out;
}

}  // namespace

// Throws unless version is one this program can open.
void checkVersion(const QVariant &version)
{
    bool ok = false;
    const int v = version.toInt(&ok);
    if (version.isNull() || !ok || v < 1)
        throw BackupError(BackupFailure::Foreign, QStringLiteral("The file holds no schema version of this program."));
    if (v > schema::latestVersion())
        throw BackupError(BackupFailure::Newer,
                          QStringLiteral("The file holds schema version %1; this program knows up to %2.")
                              .arg(v)
                              .arg(schema::latestVersion()),
                          v, schema::latestVersion());
}

// Throws unless every table of the program is among tables (lower case).
void checkTables(const QSet<QString> &tables)
{
    for (const QString &t : expectedTables()) {
        if (!tables.contains(t))
            throw BackupError(BackupFailure::Foreign, QStringLiteral("The file has no table %1.").arg(t));
    }
}


// Removes what SQLite may leave beside a database file.
void removeSqliteSideFiles(const QString &file)
{
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
}

RestoreFolder::RestoreFolder()
    : m_dir(QDir::temp().filePath(QStringLiteral("kelvo-restore-%1-XXXXXX").arg(QCoreApplication::applicationPid())))
{
    if (!m_dir.isValid())
        throw BackupError(failureOfErrno(errno), m_dir.errorString());
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// ---------------------------------------------------------------- rebuilding
//
// A restore never takes the backup's schema: the database is made anew from
// this program's own steps up to the backup's version, in a scratch place,
// filled with the rows of the program's tables read from the backup column
// by column, and brought to this program's version by the later steps, as
// an upgrade would. Triggers, views, functions and anything else the
// backup holds never run and never come back.

QString quotedName(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

[[noreturn]] void throwInconsistent(const QString &why)
{
    throw BackupError(BackupFailure::Inconsistent, why);
}

bool Ticker::goesOn()
{
    if (!cancelled && report && *report && !(*report)(done, total))
        cancelled = true;
    if (CancellableWork::currentStopping())
        cancelled = true;
    return !cancelled;
}

void Ticker::tick(qint64 add)
{
    done += add;
    if (!goesOn())
        throw BackupError(BackupFailure::Cancelled, QStringLiteral("The work was cancelled."));
}

void tick(qint64 add)
{
    if (g_ticker)
        g_ticker->tick(add);
    else if (CancellableWork::currentStopping())
        throw BackupError(BackupFailure::Cancelled, QStringLiteral("The work was cancelled."));
}

std::function<void(const QString &, Database &)> &stepHook()
{
    static std::function<void(const QString &, Database &)> hook;
    return hook;
}

// A step of a backup or restore has been reached: the caller hears of it
// (and may stop the work there), and so does a test's hook.
void step(const QString &name, Database &db)
{
    tick();
    if (stepHook()) {
        stepHook()(name, db);
        tick();
    }
}

// The step past the point of no return: shown (取消 disabled, with why),
// never stopped.
void lastStep(const QString &name, Database &db)
{
    if (g_ticker && g_ticker->report && *g_ticker->report)
        (*g_ticker->report)(g_ticker->done, g_ticker->total);
    if (stepHook())
        stepHook()(name, db);
}

void setTotal(qint64 total)
{
    if (g_ticker) {
        g_ticker->total = total;
        g_ticker->done = 0;
    }
}

bool restoreCancelled() { return g_ticker && g_ticker->cancelled; }

bool backupGoesOn(qint64 done, qint64 total)
{
    if (!g_ticker)
        return !CancellableWork::currentStopping();
    g_ticker->done = done;
    g_ticker->total = total;
    return g_ticker->goesOn();
}

// The step that creates each table of the program (lower case).
const QHash<QString, int> &tableSteps()
{
    // The steps are the program's own: read once.
    static const QHash<QString, int> steps = [] {
        static const QRegularExpression create(QStringLiteral("CREATE\\s+TABLE\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?(\\w+)"),
                                               QRegularExpression::CaseInsensitiveOption);
        QHash<QString, int> out;
        for (const schema::Step &step : schema::steps()) {
            for (auto it = create.globalMatch(step.script); it.hasNext();) {
                const QString t = it.next().captured(1).toLower();
                if (!out.contains(t))
                    out.insert(t, step.version);
            }
        }
        return out;
    }();
    return steps;
}

// The program's tables, views, sequences, functions and aggregates as its
// steps and view scripts spell them, by their lower-case names.
const QHash<QString, QString> &programSpellings()
{
    static const QHash<QString, QString> spellings = [] {
        static const QRegularExpression create(
            QStringLiteral("CREATE\\s+(?:OR\\s+REPLACE\\s+)?(?:TABLE|VIEW|SEQUENCE|FUNCTION|AGGREGATE)\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?(\\w+)"),
            QRegularExpression::CaseInsensitiveOption);
        QHash<QString, QString> out;
        auto read = [&out](const QString &script) {
            for (auto it = create.globalMatch(script); it.hasNext();) {
                const QString name = it.next().captured(1);
                if (!out.contains(name.toLower()))
                    out.insert(name.toLower(), name);
            }
        };
        for (const schema::Step &step : schema::steps())
            read(step.script);
        for (const auto &view : schema::viewScripts())
            read(view.second);
        out.insert(QStringLiteral("schemaversion"), QStringLiteral("SchemaVersion"));
        out.insert(QStringLiteral("schemaviews"), QStringLiteral("SchemaViews"));
        return out;
    }();
    return spellings;
}

// Every word of the program's steps as they first spell it, by its lower
// case: a column whose name is none of them is surely none of the
// program's.
const QHash<QString, QString> &programWords()
{
    static const QHash<QString, QString> words = [] {
        static const QRegularExpression word(QStringLiteral("\\w+"));
        // The two tables every database has before its first step.
        QHash<QString, QString> out{{QStringLiteral("version"), QStringLiteral("Version")},
                                    {QStringLiteral("appliedat"), QStringLiteral("AppliedAt")},
                                    {QStringLiteral("fingerprint"), QStringLiteral("Fingerprint")}};
        for (const schema::Step &step : schema::steps()) {
            for (auto it = word.globalMatch(step.script); it.hasNext();) {
                const QString w = it.next().captured(0);
                if (!out.contains(w.toLower()))
                    out.insert(w.toLower(), w);
            }
        }
        return out;
    }();
    return words;
}

// A value found where the program never stores one, named by its table
// and column as the program spells them.
[[noreturn]] void throwBadValue(const QString &why, const QString &table, const QString &column, const QString &row)
{
    const QString t = programSpellings().value(table.toLower(), table);
    const QString c = programWords().value(column.toLower(), column);
    BackupError e(BackupFailure::BadValue,
                  QStringLiteral("Column %1.%2 %3%4").arg(t, c, why, row.isEmpty() ? QString() : QStringLiteral(" Row: ") + row), t, c);
    e.setRow(row);
    throw e;
}

// A relation of the schema public as the firm knows it: the program's own
// as the program spells it, the firm's as the server keeps it; one of
// another schema with that schema before it.
QString relationWords(const QString &schemaName, const QString &name)
{
    if (schemaName.isEmpty() || schemaName == QLatin1String("public"))
        return programSpellings().value(name, name);
    return schemaName + QLatin1Char('.') + name;
}

// An object as the server identifies it (pg_identify_object_as_address:
// its kind, names and arguments), in the firm's words.
QString objectWords(const QString &type, const QStringList &names, const QStringList &args)
{
    const QString schemaName = names.value(0);
    const QString relation = relationWords(schemaName, names.value(1));
    const QString part = names.value(2);
    static const QHash<QString, QString> kinds{
        {QStringLiteral("table"), QStringLiteral("资料表")},
        {QStringLiteral("view"), QStringLiteral("视图")},
        {QStringLiteral("materialized view"), QStringLiteral("物化视图")},
        {QStringLiteral("sequence"), QStringLiteral("序列")},
        {QStringLiteral("index"), QStringLiteral("索引")},
        {QStringLiteral("foreign table"), QStringLiteral("外部表")},
        {QStringLiteral("composite type"), QStringLiteral("类型")},
        {QStringLiteral("type"), QStringLiteral("类型")},
        {QStringLiteral("domain"), QStringLiteral("域")},
        {QStringLiteral("statistics object"), QStringLiteral("统计对象")},
    };
    static const QHash<QString, QString> parts{
        {QStringLiteral("table column"), QStringLiteral("栏位")},
        {QStringLiteral("view column"), QStringLiteral("栏位")},
        {QStringLiteral("table constraint"), QStringLiteral("约束")},
        {QStringLiteral("rule"), QStringLiteral("规则")},
        {QStringLiteral("trigger"), QStringLiteral("触发器")},
        {QStringLiteral("policy"), QStringLiteral("行级安全策略")},
    };
    if (kinds.contains(type))
        return kinds.value(type) + QLatin1Char(' ') + relation;
    if (parts.contains(type))
        return QStringLiteral("资料表 %1 的%2 %3").arg(relation, parts.value(type), part);
    if (type == QLatin1String("default value"))
        return QStringLiteral("资料表 %1 的栏位 %2 的默认值").arg(relation, part);
    if (type == QLatin1String("function") || type == QLatin1String("procedure") || type == QLatin1String("aggregate"))
        return (type == QLatin1String("function") ? QStringLiteral("函数 ") : type == QLatin1String("procedure")
                                                                               ? QStringLiteral("过程 ")
                                                                               : QStringLiteral("聚合函数 ")) +
               relation + QLatin1Char('(') + args.join(QStringLiteral(", ")) + QLatin1Char(')');
    if (type == QLatin1String("publication relation"))
        return QStringLiteral("发布 %1 中的资料表 %2").arg(args.value(0), relation);
    return type + QLatin1Char(' ') + names.join(QLatin1Char('.'));
}

// The objects of a statement's rows, in the firm's words: each row gives
// (type, JSON array of names, JSON array of arguments).
QStringList objectsInWords(QSqlQuery &q)
{
    auto list = [](const QVariant &json) {
        QStringList out;
        for (const QJsonValue &v : QJsonDocument::fromJson(json.toString().toUtf8()).array())
            out << v.toString();
        return out;
    };
    QStringList out;
    while (q.next()) {
        const QString words = objectWords(q.value(0).toString(), list(q.value(1)), list(q.value(2)));
        if (!out.contains(words))
            out << words;
    }
    return out;
}

// What a backup or restore is doing now, in the user's words: a refusal
// of the server's says at which step it came.
QString &doingNow()
{
    static QString doing;
    return doing;
}
void doing(const QString &what) { doingNow() = what; }

namespace {

// The object of a refusal of the server's (its own untranslated words), as
// the other refusals of a restore name objects; empty when it names none.
QString refusedObject(const QString &message)
{
    static const QRegularExpression re(QStringLiteral(
        "(?:permission denied for|must be owner of) (materialized view|event trigger|large object|database|schema|table|"
        "relation|sequence|view|function|procedure|routine|type|index|publication|language|tablespace|parameter) "
        "(\"[^\"]+\"|[^\\s\"]+)"));
    const auto m = re.match(message);
    if (!m.hasMatch())
        return {};
    QString name = m.captured(2);
    if (name.startsWith(QLatin1Char('"')))
        name = name.mid(1, name.size() - 2);
    const QString kind = m.captured(1);
    static const QHash<QString, QString> kinds{
        {QStringLiteral("database"), QStringLiteral("数据库")},     {QStringLiteral("schema"), QStringLiteral("模式")},
        {QStringLiteral("sequence"), QStringLiteral("序列")},       {QStringLiteral("view"), QStringLiteral("视图")},
        {QStringLiteral("materialized view"), QStringLiteral("物化视图")},
        {QStringLiteral("function"), QStringLiteral("函数")},       {QStringLiteral("procedure"), QStringLiteral("过程")},
        {QStringLiteral("routine"), QStringLiteral("函数")},        {QStringLiteral("type"), QStringLiteral("类型")},
        {QStringLiteral("index"), QStringLiteral("索引")},          {QStringLiteral("event trigger"), QStringLiteral("事件触发器")},
        {QStringLiteral("publication"), QStringLiteral("发布")},    {QStringLiteral("large object"), QStringLiteral("大对象")},
        {QStringLiteral("language"), QStringLiteral("语言")},       {QStringLiteral("tablespace"), QStringLiteral("表空间")},
        {QStringLiteral("parameter"), QStringLiteral("参数")},
    };
    if (kind == QLatin1String("table") || kind == QLatin1String("relation")) {
        const QString bare = name.section(QLatin1Char('.'), -1);
        const QString schemaName = name.contains(QLatin1Char('.')) ? name.section(QLatin1Char('.'), 0, -2) : QString();
        return QStringLiteral("资料表 ") + relationWords(schemaName, bare);
    }
    return kinds.value(kind) + QLatin1Char(' ') + name;
}

}  // namespace

// Who refused, in the firm's words: the login's rights, a rule of the
// firm's own (an event trigger, named when the database has one), or the
// database itself.
QString refusedBy(Database &db, const DbError &e)
{
    const QString object = refusedObject(e.message());
    const QString login = db.isPostgres() ? db.qdb().userName() : QString();
    if (e.code() == QLatin1String("42501")) {
        if (e.message().contains(QLatin1String("must be owner of")))
            return QStringLiteral("数据库用户【%1】不是%2 的所有者，数据库拒绝了这一步")
                .arg(login, object.isEmpty() ? QStringLiteral("所需对象") : object);
        return QStringLiteral("数据库用户【%1】没有%2 的所需权限，数据库拒绝了这一步")
            .arg(login, object.isEmpty() ? QStringLiteral("所需对象") : object);
    }
    if (e.code() == QLatin1String("P0001") || e.code().startsWith(QLatin1String("P0"))) {
        QString triggers;
        if (db.isPostgres() && !db.inTransaction()) {
            try {
                triggers = db.scalar(QStringLiteral("SELECT string_agg(evtname, '、' ORDER BY evtname) FROM pg_event_trigger "
                                                    "WHERE evtenabled <> 'D'"))
                               .toString();
            } catch (const DbError &) {
            }
        }
        if (!triggers.isEmpty())
            return QStringLiteral("数据库中另外加上的事件触发器 %1 拒绝了这一步").arg(triggers);
        return QStringLiteral("数据库中另外加上的程序（触发器或规则）拒绝了这一步");
    }
    return QStringLiteral("数据库拒绝了这一步");
}

void checkSameColumns(const QString &table, const QStringList &columns, const QSet<QString> &found)
{
    QSet<QString> wanted;
    for (const QString &c : columns)
        wanted.insert(c.toLower());
    if (wanted != found)
        throwInconsistent(QStringLiteral("The columns of table %1 are not those of its version.").arg(table));
}

// Makes the program's database of the backup's version in scratch (empty),
// fills it with the backup's rows and brings it to this program's version.
void rebuildInto(Database &scratch, int version, RowSource &source)
{
    // Every table is emptied and filled from the backup below: the steps'
    // own rows would go unread.
    schema::upgrade(scratch, schema::steps(), version, schema::Rows::Left);
    scratch.forgetSchemaCache();
    if (schema::currentVersion(scratch) != version)
        throwInconsistent(QStringLiteral("Version %1 could not be made.").arg(version));
    const QSet<QString> have = source.tables();
    // A table that only a later step makes: the version rows were changed.
    const QHash<QString, int> made = tableSteps();
    for (auto it = made.cbegin(); it != made.cend(); ++it) {
        if (it.value() > version && have.contains(it.key()))
            throwInconsistent(QStringLiteral("Table %1 belongs to version %2, the file says %3.")
                                  .arg(it.key())
                                  .arg(it.value())
                                  .arg(version));
    }
    {
        const Database::UncheckedWrites restore(scratch, Database::NoRightNeeded::Restore);
        Transaction t(scratch);
        for (const QString &table : scratch.tableNames()) {
            if (table.compare(QLatin1String("SchemaViews"), Qt::CaseInsensitive) == 0)
                continue;  // the views of this program's scripts, kept as made
            if (!have.contains(table.toLower()))
                throwInconsistent(QStringLiteral("The file has no table %1 of version %2.").arg(table).arg(version));
            const QStringList columns = source.columnsOf(scratch, table);
            // PostgreSQL keeps the names as folded to lower case.
            scratch.exec(QStringLiteral("DELETE FROM ") + quotedName(scratch.isPostgres() ? table.toLower() : table));
            source.copy(scratch, table, columns);
        }
        source.finish(scratch);
        t.commit();
    }
    source.close(scratch);
    try {
        schema::upgrade(scratch);
    } catch (const BackupError &) {
        throw;
    } catch (const DbError &e) {
        throwInconsistent(QStringLiteral("The upgrade failed: ") + e.message());
    }
    scratch.forgetSchemaCache();
    if (schema::currentVersion(scratch) != schema::latestVersion())
        throwInconsistent(QStringLiteral("The restored database is not at version %1.").arg(schema::latestVersion()));
}

// True when bytes are UTF-8 as the program writes it: no NUL, no byte
// sequence that is not UTF-8, no encoded surrogate, nothing past U+10FFFF,
// no longer form of a shorter sequence.
bool isCleanText(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const uchar c = p[i];
        if (c >= 0x01 && c < 0x80) {
            ++i;
            continue;
        }
        int more = 0;
        uint code = 0, least = 0;
        if (c >= 0xc2 && c <= 0xdf) {
            more = 1, code = c & 0x1f, least = 0x80;
        } else if (c >= 0xe0 && c <= 0xef) {
            more = 2, code = c & 0x0f, least = 0x800;
        } else if (c >= 0xf0 && c <= 0xf4) {
            more = 3, code = c & 0x07, least = 0x10000;
        } else {
            return false;  // NUL, a continuation byte alone, or no UTF-8 lead
        }
        if (n - i <= more)
            return false;
        for (int k = 1; k <= more; ++k) {
            if ((p[i + k] & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (p[i + k] & 0x3f);
        }
        if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        i += more + 1;
    }
    return true;
}

// The amounts of every table (lower case), as the steps make them exact
// numbers on the server.
const QHash<QString, QSet<QString>> &moneyColumns()
{
    static const QHash<QString, QSet<QString>> columns = [] {
        static const QRegularExpression alter(QStringLiteral("ALTER\\s+TABLE\\s+(\\w+)([^;]*);"),
                                              QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression money(QStringLiteral("ALTER\\s+COLUMN\\s+(\\w+)\\s+TYPE\\s+numeric\\(19,\\s*4\\)"),
                                              QRegularExpression::CaseInsensitiveOption);
        QHash<QString, QSet<QString>> out;
        for (const schema::Step &step : schema::steps()) {
            for (auto it = alter.globalMatch(step.script); it.hasNext();) {
                const auto m = it.next();
                for (auto c = money.globalMatch(m.captured(2)); c.hasNext();)
                    out[m.captured(1).toLower()].insert(c.next().captured(1).toLower());
            }
        }
        return out;
    }();
    return columns;
}

// The stock amounts the cost code records (a ledger row's amounts in,
// out and in stock), lower case: within the bound of amounts
// (Money::kLimitUnits), as the cost code keeps them.
bool isLedgerStockAmount(const QString &table, const QString &column)
{
    static const QSet<QString> columns{QStringLiteral("itemmoveinprice"), QStringLiteral("itemmoveoutprice"),
                                       QStringLiteral("itemmovestocksprice")};
    return table.compare(QLatin1String("ItemMoveTable"), Qt::CaseInsensitive) == 0 && columns.contains(column.toLower());
}

QString stockAmountBeyondText() { return QStringLiteral("holds a stock amount beyond ±%1.").arg(Money::limitText()); }

// A row named by its key, as the firm reads it: "AccountName=现金", the
// columns of a key of several joined by "，"; a table without a key names
// the row by its place in the table.
QString rowWords(const QStringList &columns, const QStringList &values, qint64 place)
{
    if (columns.isEmpty())
        return QStringLiteral("第 %1 行").arg(place);
    QStringList parts;
    for (int i = 0; i < columns.size(); ++i) {
        QString v = values.value(i);
        // Text that is not clean is shown as far as it can be read.
        v.replace(QChar(0), QChar(0xfffd));
        if (v.size() > 40)
            v = v.left(40) + QStringLiteral("…");
        parts << programWords().value(columns[i].toLower(), columns[i]) + QLatin1Char('=') + v;
    }
    return parts.join(QStringLiteral("，"));
}

std::function<void()> &restoreGate()
{
    static std::function<void()> gate;
    return gate;
}

}  // namespace kelvo::db::backup::work
