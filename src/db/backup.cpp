#include "db/backup.h"

#include "base/money.h"
#include "base/privatefile.h"

#include "db/answerwatch.h"
#include "db/cancellablework.h"
#include "db/restoreload.h"
#include "db/schema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSqlDriver>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cctype>
#include <cmath>
#include <csignal>
#include <cerrno>
#include <functional>
#include <limits>
#include <sqlite3.h>

#include <QCoreApplication>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif
#include <cstring>
#include <optional>

namespace kelvo::db::backup {

namespace {

// ---------------------------------------------------------------- files

enum class FileKind { Sqlite, PgArchive, Unknown };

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

// Removes what SQLite may leave beside a database file.
void removeSqliteSideFiles(const QString &file)
{
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
}

// How far a backup has come (done of total): false once it is to stop
// (below).
bool backupGoesOn(qint64 done, qint64 total);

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

// Why 取消 can no longer stop a restore once its rows replace the live ones.
const QString kLastStepWhy = QStringLiteral("正在以备份的资料替换数据库，已不能取消");

// How far a restore has come, told to its caller now and then; the caller
// stops it (取消) by answering false. One restore at a time, on the
// caller's thread.
struct Ticker {
    const std::function<bool(qint64, qint64)> *report = nullptr;
    qint64 done = 0;
    qint64 total = 0;
    bool cancelled = false;
    // False once the caller asked to stop, or the user stopped the work
    // (取消 in any of its windows).
    bool goesOn()
    {
        if (!cancelled && report && *report && !(*report)(done, total))
            cancelled = true;
        if (CancellableWork::currentStopping())
            cancelled = true;
        return !cancelled;
    }
    void tick(qint64 add = 0)
    {
        done += add;
        if (!goesOn())
            throw BackupError(BackupFailure::Cancelled, QStringLiteral("The work was cancelled."));
    }
};
Ticker *g_ticker = nullptr;

void tick(qint64 add = 0)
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
QHash<QString, int> tableSteps()
{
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
[[noreturn]] void throwBadValue(const QString &why, const QString &table, const QString &column,
                                const QString &row = {})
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

// Where the rows of the backup's tables come from.
class RowSource {
public:
    virtual ~RowSource() = default;
    // The backup's tables, lower case.
    virtual QSet<QString> tables() = 0;
    // Copies the rows of the backup's table into the scratch database's
    // empty table of that name, whose columns are given; a backup whose
    // table has other columns is refused (Inconsistent).
    virtual void copy(Database &scratch, const QString &table, const QStringList &columns) = 0;
    // After every table: counters that give the next key.
    virtual void finish(Database &scratch) = 0;
    // After the copy's transaction.
    virtual void close(Database &) {}
};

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
    schema::upgrade(scratch, version);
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
            const QStringList columns = scratch.columns(table);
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

// A private folder of the restore's own in the temporary folder; it goes,
// with what it holds, when the restore ends.
class RestoreFolder {
public:
    RestoreFolder()
        : m_dir(QDir::temp().filePath(QStringLiteral("kelvo-restore-%1-XXXXXX").arg(QCoreApplication::applicationPid())))
    {
        if (!m_dir.isValid())
            throw BackupError(failureOfErrno(errno), m_dir.errorString());
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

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


// ---------------------------------------------------------------- PostgreSQL

QString findTool(const QString &name)
{
    QString path = QStandardPaths::findExecutable(name);
    if (!path.isEmpty())
        return path;
    // Debian keeps the versioned tools out of PATH.
    QDir lib(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(),
              [](const QString &a, const QString &b) { return a.toInt() > b.toInt(); });
    for (const QString &v : versions) {
        path = lib.filePath(v + QStringLiteral("/bin/") + name);
        if (QFileInfo(path).isExecutable())
            return path;
    }
    throw DbError(QStringLiteral("%1 was not found; install the PostgreSQL client tools.").arg(name));
}

// One value of a connection string, quoted.
QString conninfoValue(QString v)
{
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    v.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

// One field of a password file line.
QString pgpassField(QString v)
{
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    v.replace(QLatin1Char(':'), QStringLiteral("\\:"));
    return v;
}

// A tool the program waits for, as the wait window sees it: 取消 ends it.
class ToolWait final : public AnswerWatch::Busy {
public:
    ToolWait(QProcess &process, const QElapsedTimer &since) : m_process(process), m_since(since) {}
    qint64 elapsedMs() const override { return m_since.elapsed(); }
    bool done() const override
    {
        return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(0);
    }
    void cancel() override
    {
        m_cancelled = true;
        m_process.kill();
    }
    bool cancelRequested() const override { return m_cancelled; }

private:
    QProcess &m_process;
    const QElapsedTimer &m_since;
    bool m_cancelled = false;
};

// How long a tool may hold the thread of the wait window before the window
// shows the wait (with 取消) and the thread goes on serving the screen.
constexpr int kToolHoldsMs = 300;

// The program's private folder in the temporary folder: the user's own,
// readable by nobody else (0700), never a link. The tools' password files
// live there, each only while its tool runs; what a run that was killed
// left there goes at the program's next start (removeLeftovers).
QString privateFolder()
{
#ifdef Q_OS_UNIX
    const QString path = QDir::temp().filePath(QStringLiteral("kelvo-private-%1").arg(::geteuid()));
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw DbError(QStringLiteral("Cannot make the folder %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        throw DbError(QStringLiteral("The folder %1 is not this user's own.").arg(path));
    if ((st.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        throw DbError(QStringLiteral("The folder %1 cannot be made private.").arg(path));
    return path;
#else
    const QString path = QDir::temp().filePath(QStringLiteral("kelvo-private"));
    if (!makePrivateFolder(path))
        throw DbError(QStringLiteral("Cannot make the folder %1.").arg(path));
    return path;
#endif
}

// The name of a tool's password file: "pgpass-" + the process + a random part.
const QRegularExpression &passwordFileName()
{
    static const QRegularExpression name(QStringLiteral("^pgpass-(\\d+)-[A-Za-z0-9]+$"));
    return name;
}

// A password file for one run of a tool, in the private folder (0600); it
// goes when the run ends.
class ToolPasswordFile {
public:
    explicit ToolPasswordFile(const QString &password)
    {
        QTemporaryFile f(QDir(privateFolder()).filePath(
            QStringLiteral("pgpass-%1-XXXXXX").arg(QCoreApplication::applicationPid())));
        f.setAutoRemove(false);
        if (!f.open())
            throw DbError(QStringLiteral("Cannot write a password file: %1").arg(f.errorString()));
        m_path = f.fileName();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        const QByteArray line = QStringLiteral("*:*:*:*:%1\n").arg(pgpassField(password)).toUtf8();
        if (f.write(line) != line.size() || !f.flush()) {
            const QString why = f.errorString();
            f.close();
            QFile::remove(m_path);
            throw DbError(QStringLiteral("Cannot write a password file: %1").arg(why));
        }
        f.close();
    }
    ~ToolPasswordFile() { QFile::remove(m_path); }
    ToolPasswordFile(const ToolPasswordFile &) = delete;
    ToolPasswordFile &operator=(const ToolPasswordFile &) = delete;
    QString path() const { return m_path; }

private:
    QString m_path;
};

// A tool run against the connection's database: the connection string is
// one argument, the password (when the connection has one) a private
// password file that goes when the run ends.
class PgTool {
public:
    explicit PgTool(Database &db)
    {
        const QSqlDatabase q = db.qdb();
        QStringList parts;
        if (!q.hostName().isEmpty())
            parts << QStringLiteral("host=") + conninfoValue(q.hostName());
        if (q.port() > 0)
            parts << QStringLiteral("port=") + QString::number(q.port());
        if (!q.userName().isEmpty())
            parts << QStringLiteral("user=") + conninfoValue(q.userName());
        parts << QStringLiteral("dbname=") + conninfoValue(q.databaseName());
        m_conninfo = parts.join(QLatin1Char(' '));
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.remove(QStringLiteral("PGPASSWORD"));
        m_env.remove(QStringLiteral("PGPASSFILE"));
        // The tools' sessions are this program's own.
        m_env.insert(QStringLiteral("PGAPPNAME"), Database::applicationName());
        // Their messages untranslated: the log keeps them, and the reason
        // of a failure is read from them.
        m_env.remove(QStringLiteral("LC_ALL"));
        m_env.insert(QStringLiteral("LC_MESSAGES"), QStringLiteral("C"));
        // The password the connection logged in with, wherever it came
        // from (the settings, PGPASSWORD, the user's password file): a tool
        // that connects gets it in a password file of its own, readable by
        // the program's user only, that goes when the tool ends.
        m_password = db.loginPassword();
    }
    QString conninfo() const { return m_conninfo; }

    // Runs the tool to its end (with options, when given, as PGOPTIONS);
    // returns its standard output, throws with its error output when it
    // fails.
    QByteArray run(const QString &tool, const QStringList &args, const QString &options = {})
    {
        QProcess p;
        p.setProgram(findTool(tool));
        p.setArguments(args);
        QProcessEnvironment env = m_env;
        if (!options.isEmpty()) {
            const QString before = env.value(QStringLiteral("PGOPTIONS"));
            env.insert(QStringLiteral("PGOPTIONS"), before.isEmpty() ? options : before + QLatin1Char(' ') + options);
        }
        // Only pg_dump connects; pg_restore here reads the archive alone.
        std::optional<ToolPasswordFile> passFile;
        if (!m_password.isEmpty() && tool == QLatin1String("pg_dump")) {
            passFile.emplace(m_password);
            env.insert(QStringLiteral("PGPASSFILE"), passFile->path());
        }
        p.setProcessEnvironment(env);
#ifdef Q_OS_LINUX
        // The tool ends with the program, even when the program is killed.
        p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
#endif
        QElapsedTimer since;
        since.start();
        p.start();
        if (!p.waitForStarted())
            throw DbError(QStringLiteral("%1: %2").arg(tool, p.errorString()));
        p.closeWriteChannel();
        // On the thread of the wait window a tool that takes its time (a
        // large database, a server that does not answer) is waited for in
        // the window, which 取消 ends; elsewhere here, to its end.
        // A restore that reports its progress waits here, asking now and
        // then whether to go on.
        if (g_ticker && g_ticker->report && *g_ticker->report) {
            // The question may run the event loop (a wait window), where the
            // tool's end can be taken: a tool already ended is waited for no
            // more (waitForFinished answers false for it).
            while (p.state() != QProcess::NotRunning && !p.waitForFinished(100)) {
                if (!g_ticker->goesOn()) {
                    p.kill();
                    p.waitForFinished(-1);
                    throw BackupError(BackupFailure::Cancelled, QStringLiteral("%1 was cancelled.").arg(tool));
                }
            }
        } else if (!p.waitForFinished(AnswerWatch::hookServesThisThread() ? kToolHoldsMs : -1)) {
            ToolWait wait(p, since);
            AnswerWatch::showWait(wait);
            if (!wait.cancelRequested())
                p.waitForFinished(-1);
            if (wait.cancelRequested()) {
                if (p.state() != QProcess::NotRunning) {
                    p.kill();
                    p.waitForFinished(-1);
                }
                throw BackupError(BackupFailure::Cancelled, QStringLiteral("%1 was cancelled.").arg(tool));
            }
        }
        const QByteArray out = p.readAllStandardOutput();
        const QString err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        if (p.exitStatus() != QProcess::NormalExit)
            throw DbError(err.isEmpty() ? QStringLiteral("%1 crashed").arg(tool) : err);
        if (p.exitCode() != 0)
            throw DbError(err.isEmpty() ? QStringLiteral("%1 ended with code %2").arg(tool).arg(p.exitCode()) : err);
        return out;
    }

private:
    QString m_conninfo;
    QProcessEnvironment m_env;
    QString m_password;
};

// The reason of a failed write in a tool's (untranslated) words.
BackupFailure writeFailure(const QString &message)
{
    if (message.contains(QLatin1String("No space left on device")) ||
        message.contains(QLatin1String("Disk quota exceeded")))
        return BackupFailure::DiskFull;
    if (message.contains(QLatin1String("Permission denied")) ||
        message.contains(QLatin1String("Read-only file system")))
        return BackupFailure::NoPermission;
    return BackupFailure::Other;
}

// The relations of the schema public the connection's login may not read,
// refused when one is the program's own.
QStringList unreadableRelations(Database &db)
{
    QSqlQuery q = db.exec(QStringLiteral(
        "SELECT relname FROM pg_class WHERE relnamespace = CAST('public' AS regnamespace) "
        "AND relkind IN ('r', 'p', 'v', 'm', 'S', 'f') AND NOT has_table_privilege(oid, 'SELECT') ORDER BY relname"));
    const QHash<QString, int> program = tableSteps();
    QStringList out;
    while (q.next()) {
        const QString name = q.value(0).toString();
        if (program.contains(name) || name == QLatin1String("schemaversion"))
            throw BackupError(BackupFailure::Other, QStringLiteral("The table %1 may not be read by this login.").arg(name));
        out << name;
    }
    return out;
}

// The tables of the schema public whose rows row-level security keeps
// from this login (forced on their owner, or of another role), at which
// the tool stops: one of the program's refuses the backup, named; the
// firm's own are left out (a restore reads none of them).
QStringList rowSecuredRelations(Database &db)
{
    QSqlQuery q = db.exec(QStringLiteral(
        "SELECT c.relname FROM pg_class c WHERE c.relnamespace = CAST('public' AS regnamespace) "
        "AND c.relkind IN ('r', 'p') AND c.relrowsecurity "
        "AND (c.relforcerowsecurity OR NOT pg_has_role(c.relowner, 'USAGE')) "
        "AND NOT EXISTS (SELECT 1 FROM pg_roles r WHERE r.rolname = current_user AND (r.rolsuper OR r.rolbypassrls)) "
        "ORDER BY c.relname"));
    const QHash<QString, int> tables = tableSteps();
    QStringList program, firm;
    while (q.next()) {
        const QString name = q.value(0).toString();
        (tables.contains(name) || name == QLatin1String("schemaversion") ? program : firm) << name;
    }
    if (!program.isEmpty()) {
        QStringList words;
        for (const QString &name : program)
            words << relationWords(QStringLiteral("public"), name);
        throw BackupError(BackupFailure::RowSecurity,
                          QStringLiteral("Row-level security keeps rows of %1 from the backup.").arg(program.join(QStringLiteral(", "))),
                          words);
    }
    return firm;
}

void pgBackup(Database &db, const QString &file)
{
    doing(QStringLiteral("读取数据库中的资料"));
    PgTool tool(db);
    // The program's schema only: a restore reads nothing else, and a
    // schema of another role that the firm's login may not read must not
    // stop its backups; nor must a relation of another role in the schema
    // public, at which the tool stops: it is then left out, and the tool
    // runs again.
    const QStringList base{QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
                           QStringLiteral("--schema=public"), QStringLiteral("--file=") + file,
                           QStringLiteral("--dbname=") + tool.conninfo()};
    try {
        try {
            tool.run(QStringLiteral("pg_dump"), base);
        } catch (const BackupError &) {
            throw;
        } catch (const DbError &first) {
            // (The server words the refusal in its own language.) Row-level
            // security that keeps rows from this login stops the tool too.
            QStringList unreadable;
            try {
                unreadable = unreadableRelations(db) + rowSecuredRelations(db);
            } catch (const BackupError &) {
                throw;
            } catch (const DbError &e) {
                if (e.isCancelled())
                    throw;
                throw first;
            }
            if (unreadable.isEmpty())
                throw;
            QStringList args = base;
            for (const QString &name : unreadable)
                args.insert(args.size() - 2, QStringLiteral("--exclude-table=public.") + quotedName(name));
            tool.run(QStringLiteral("pg_dump"), args);
        }
    } catch (const BackupError &) {
        throw;
    } catch (const DbError &e) {
        // The server refused the tool a right (its words are the server's).
        if (!e.isCancelled() && (e.message().contains(QLatin1String("permission denied for")) ||
                                 e.message().contains(QLatin1String("must be owner of")))) {
            BackupError refusal(BackupFailure::ServerRefused, e.message());
            refusal.setRefusal(QStringLiteral("读取数据库中的资料"), refusedBy(db, DbError(e.message(), {}, QStringLiteral("42501"))));
            throw refusal;
        }
        throw BackupError(e.isCancelled() ? BackupFailure::Cancelled : writeFailure(e.message()), e.message());
    }
}

// Runs pg_restore on the archive; a failure means a damaged or cut-off
// archive (the archive is known to be one by its first bytes).
QByteArray pgRestoreRun(PgTool &tool, const QStringList &args)
{
    try {
        return tool.run(QStringLiteral("pg_restore"), args);
    } catch (const BackupError &) {
        throw;
    } catch (const DbError &e) {
        throw BackupError(BackupFailure::Damaged, e.message());
    }
}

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
    void copy(Database &scratch, const QString &table, const QStringList &columns) override
    {
        // The amounts of the table: what money holds, nothing else.
        QSet<QString> amounts;
        {
            QSqlQuery q = scratch.exec(QStringLiteral("SELECT lower(a.attname) FROM pg_attribute a "
                                                      "WHERE a.attrelid = CAST(:t AS regclass) AND a.attnum > 0 "
                                                      "AND NOT a.attisdropped AND a.atttypid = CAST('numeric' AS regtype) "
                                                      "AND a.atttypmod = ((19 << 16) | 4) + 4"),
                                       {{QStringLiteral("t"), quotedName(table.toLower())}});
            while (q.next())
                amounts.insert(q.value(0).toString());
        }
        // The key that names a row in a refusal.
        QStringList keyColumns;
        {
            QSqlQuery q = scratch.exec(QStringLiteral("SELECT lower(a.attname) FROM pg_index x "
                                                      "CROSS JOIN LATERAL unnest(x.indkey) WITH ORDINALITY AS k(attnum, n) "
                                                      "JOIN pg_attribute a ON a.attrelid = x.indrelid AND a.attnum = k.attnum "
                                                      "WHERE x.indrelid = CAST(:t AS regclass) AND x.indisprimary ORDER BY k.n"),
                                       {{QStringLiteral("t"), quotedName(table.toLower())}});
            while (q.next())
                keyColumns << q.value(0).toString();
        }
        // Whole-number columns, by their size in bits.
        QHash<QString, int> intBits;
        {
            QSqlQuery q = scratch.exec(QStringLiteral("SELECT lower(a.attname), CASE a.atttypid WHEN CAST('int2' AS regtype) THEN 16 "
                                                      "WHEN CAST('int4' AS regtype) THEN 32 ELSE 64 END FROM pg_attribute a "
                                                      "WHERE a.attrelid = CAST(:t AS regclass) AND a.attnum > 0 AND NOT a.attisdropped "
                                                      "AND a.atttypid IN (CAST('int2' AS regtype), CAST('int4' AS regtype), "
                                                      "CAST('int8' AS regtype))"),
                                       {{QStringLiteral("t"), quotedName(table.toLower())}});
            while (q.next())
                intBits.insert(q.value(0).toString(), q.value(1).toInt());
        }
        QList<int> bitsOf;
        QList<int> keyAt;
        qint64 place = 0;
        QList<bool> isAmount;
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
                for (const QString &c : found)
                    isAmount << amounts.contains(c);
                for (const QString &k : keyColumns)
                    keyAt << int(found.indexOf(k));
                for (const QString &c : found)
                    bitsOf << intBits.value(c, 0);
                QStringList quoted;
                for (const QString &c : found)
                    quoted << quotedName(c);
                indexes = std::make_unique<PgIndexesAside>(scratch, quotedName(table.toLower()));
                load = std::make_unique<PgCopyIn>(scratch, quotedName(table.toLower()), quoted);
            },
            [&](const QList<QByteArray> &fields, const QList<bool> &present) {
                ++place;
                for (int i = 0; i < names.size(); ++i) {
                    if (!present[i])
                        continue;
                    const QString why = valueFault(fields[i], isAmount[i], bitsOf[i]);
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
                if (line == "\\.")
                    inBlock = false;
                else if (!whole)
                    throw BackupError(BackupFailure::Damaged, QStringLiteral("The archive's data is cut off."));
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
};


std::function<void()> &restoreGate()
{
    static std::function<void()> gate;
    return gate;
}

// ---------------------------------------------------------------- putting in place
//
// The rebuilt objects take the place of the program's objects in the schema
// public one by one; the schema itself, its owner and rights, the
// extensions in it (whose objects the firm's own login may neither move nor
// own) and everything else in it or in other schemas stay as they are.

// The advisory lock a running restore holds from its check for other
// sessions to its end (a login looks for it; it goes with the restore's
// transaction, also when the program dies).
constexpr int kRestoreLockClass = 1263813711;
constexpr int kRestoreLockId = 1;

// An object a restore puts in place: a relation that is not part of
// another (table, view, sequence of its own) or a routine, none of an
// extension's.
struct PlacedObject {
    QString kind;       // as ALTER names it
    QString grantKind;  // as GRANT names it
    QString ref;        // how a statement names it at the time it was read
    QString owner;      // the owner's role, quoted
    QString acl;        // the rights, written out (the default ones too)
    bool ours = false;  // its owner is the current user or one of its roles
};

// The placed objects of a schema, by name (routines: with their arguments).
QHash<QString, PlacedObject> placedObjects(Database &db, const QString &schema)
{
    QSqlQuery q = db.exec(
        QStringLiteral(
            "SELECT 'r:' || c.relname, CASE c.relkind WHEN 'v' THEN 'VIEW' WHEN 'm' THEN 'MATERIALIZED VIEW' "
            "WHEN 'S' THEN 'SEQUENCE' ELSE 'TABLE' END, CASE c.relkind WHEN 'S' THEN 'SEQUENCE' ELSE 'TABLE' END, "
            "CAST(CAST(c.oid AS regclass) AS text), quote_ident(pg_get_userbyid(c.relowner)), "
            "CAST(COALESCE(c.relacl, acldefault(CAST(CASE c.relkind WHEN 'S' THEN 's' ELSE 'r' END AS \"char\"), c.relowner)) AS text), "
            "pg_has_role(c.relowner, 'USAGE') "
            "FROM pg_class c WHERE c.relnamespace = CAST(:s AS regnamespace) AND c.relkind IN ('r', 'p', 'v', 'm', 'S') "
            "AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid = CAST('pg_class' AS regclass) "
            "AND d.objid = c.oid AND (d.deptype = 'e' OR (d.deptype IN ('a', 'i') "
            "AND d.refclassid = CAST('pg_class' AS regclass)))) "
            "UNION ALL SELECT 'f:' || p.proname || '(' || pg_get_function_identity_arguments(p.oid) || ')', "
            "CASE p.prokind WHEN 'a' THEN 'AGGREGATE' WHEN 'p' THEN 'PROCEDURE' ELSE 'FUNCTION' END, 'ROUTINE', "
            "CAST(CAST(p.oid AS regprocedure) AS text), quote_ident(pg_get_userbyid(p.proowner)), "
            "CAST(COALESCE(p.proacl, acldefault(CAST('f' AS \"char\"), p.proowner)) AS text), "
            "pg_has_role(p.proowner, 'USAGE') "
            "FROM pg_proc p WHERE p.pronamespace = CAST(:s AS regnamespace) "
            "AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid = CAST('pg_proc' AS regclass) "
            "AND d.objid = p.oid AND d.deptype = 'e')"),
        {{QStringLiteral("s"), schema}});
    QHash<QString, PlacedObject> out;
    while (q.next())
        out.insert(q.value(0).toString(), {q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                                           q.value(4).toString(), q.value(5).toString(), q.value(6).toBool()});
    return out;
}

// How many objects the database has outside the schema (and the toast
// tables of its tables): what a drop of the schema must leave alone.
qint64 objectsOutside(Database &db, const QString &schema)
{
    return db
        .scalar(QStringLiteral(
                    "SELECT (SELECT COUNT(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                    "WHERE n.nspname <> :s AND n.nspname NOT LIKE 'pg\\_toast%') + "
                    "(SELECT COUNT(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname <> :s) + "
                    "(SELECT COUNT(*) FROM pg_trigger g JOIN pg_class c ON c.oid = g.tgrelid "
                    "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname <> :s) + "
                    "(SELECT COUNT(*) FROM pg_constraint k JOIN pg_namespace n ON n.oid = k.connamespace "
                    "WHERE n.nspname <> :s) + "
                    "(SELECT COUNT(*) FROM pg_rewrite r JOIN pg_class c ON c.oid = r.ev_class "
                    "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname <> :s)"),
                {{QStringLiteral("s"), schema}})
        .toLongLong();
}

// The grants of a list of rights (aclitem[] as text): privilege, grantee
// (PUBLIC or a quoted role) and whether it may be passed on.
QList<std::tuple<QString, QString, bool>> rightsOf(Database &db, const QString &acl)
{
    static const QSet<QString> known{QStringLiteral("SELECT"),     QStringLiteral("INSERT"),
                                     QStringLiteral("UPDATE"),     QStringLiteral("DELETE"),
                                     QStringLiteral("TRUNCATE"),   QStringLiteral("REFERENCES"),
                                     QStringLiteral("TRIGGER"),    QStringLiteral("USAGE"),
                                     QStringLiteral("EXECUTE"),    QStringLiteral("MAINTAIN")};
    QList<std::tuple<QString, QString, bool>> out;
    QSqlQuery q = db.exec(QStringLiteral("SELECT a.privilege_type, CASE WHEN a.grantee = 0 THEN 'PUBLIC' "
                                         "ELSE quote_ident(pg_get_userbyid(a.grantee)) END, a.is_grantable "
                                         "FROM aclexplode(CAST(:a AS aclitem[])) a"),
                          {{QStringLiteral("a"), acl}});
    while (q.next()) {
        const QString privilege = q.value(0).toString();
        if (known.contains(privilege))
            out.append({privilege, q.value(1).toString(), q.value(2).toBool()});
    }
    return out;
}

// No other session may log in (a login looks for the restore's lock) or
// write to the program's tables (their locks let readers only) until the
// restore ends; a session that came since the first check is refused.
void shutOthersOut(Database &db)
{
    if (!db.scalar(QStringLiteral("SELECT pg_try_advisory_xact_lock(:a, :b)"),
                   {{QStringLiteral("a"), kRestoreLockClass}, {QStringLiteral("b"), kRestoreLockId}})
             .toBool())
        throw BackupError(BackupFailure::Other, QStringLiteral("Another restore of the database is running."));
    QSet<QString> program{QStringLiteral("schemaversion"), QStringLiteral("schemaviews")};
    const QHash<QString, int> made = tableSteps();
    for (auto it = made.cbegin(); it != made.cend(); ++it)
        program.insert(it.key());
    QStringList locked;
    {
        QSqlQuery q = db.exec(QStringLiteral("SELECT c.relname FROM pg_class c WHERE c.relnamespace = "
                                             "CAST('public' AS regnamespace) AND c.relkind IN ('r', 'p')"));
        while (q.next()) {
            const QString name = q.value(0).toString();
            if (program.contains(name.toLower()))
                locked << QStringLiteral("public.") + quotedName(name);
        }
    }
    if (!locked.isEmpty())
        db.exec(QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(locked.join(QStringLiteral(", "))));
    const QList<OtherSession> others = otherSessionList(db);
    if (!others.isEmpty())
        throw OtherSessionsError(others);
}

// What the firm added to the program's tables and views in the schema
// public: rights on single columns, row-level security and its policies,
// triggers, indexes and constraints of its own (those the rebuilt one of
// the same name does not have), defaults of its own, its sequences owned
// by their columns, their places in its publications and its statistics
// objects on them. Read before the swap, as statements that put each back
// on the rebuilt objects after it; first gets what must run before the
// swap (a sequence let go of its column), named the constraints and
// indexes in the firm's words, by their statements.
// What cannot be put back (the firm's own columns and rules on the
// program's tables, a place in a publication of another role) is added to
// lost.
QStringList firmAdditions(Database &db, const QString &scratch, const QHash<QString, PlacedObject> &made,
                          QStringList &lost, QStringList &first, QHash<QString, QString> &named)
{
    QSet<QString> program;  // relations of the program, by name
    for (auto it = made.cbegin(); it != made.cend(); ++it) {
        if (it.key().startsWith(QLatin1String("r:")))
            program.insert(it.key().mid(2));
    }
    const Params names{{QStringLiteral("s"), scratch}};
    auto target = [](const QString &relation) { return QStringLiteral("public.") + quotedName(relation); };
    QStringList out;

    // Columns and rules of the firm's own on the program's tables would go
    // with the old tables and cannot be put back on the rebuilt ones.
    {
        QSqlQuery q = db.exec(
            QStringLiteral("SELECT c.relname, 'column', a.attname "
                           "FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid "
                           "WHERE c.relnamespace = CAST('public' AS regnamespace) AND a.attnum > 0 AND NOT a.attisdropped "
                           "AND NOT EXISTS (SELECT 1 FROM pg_class s JOIN pg_attribute b ON b.attrelid = s.oid "
                           "WHERE s.relnamespace = CAST(:s AS regnamespace) AND s.relname = c.relname "
                           "AND b.attname = a.attname AND b.attnum > 0 AND NOT b.attisdropped) "
                           "AND EXISTS (SELECT 1 FROM pg_class s WHERE s.relnamespace = CAST(:s AS regnamespace) "
                           "AND s.relname = c.relname AND s.relkind IN ('r', 'p')) "
                           "UNION ALL SELECT c.relname, 'rule', r.rulename "
                           "FROM pg_rewrite r JOIN pg_class c ON c.oid = r.ev_class "
                           "WHERE c.relnamespace = CAST('public' AS regnamespace) AND r.rulename <> '_RETURN'"),
            names);
        while (q.next()) {
            if (program.contains(q.value(0).toString()))
                lost << objectWords(q.value(1) == QLatin1String("rule") ? QStringLiteral("rule") : QStringLiteral("table column"),
                                    {QStringLiteral("public"), q.value(0).toString(), q.value(2).toString()}, {});
        }
    }

    // Constraints, then indexes (those of constraints come with them).
    {
        QSqlQuery q = db.exec(
            QStringLiteral("SELECT c.relname, quote_ident(k.conname), pg_get_constraintdef(k.oid), k.conname FROM pg_constraint k "
                           "JOIN pg_class c ON c.oid = k.conrelid WHERE c.relnamespace = CAST('public' AS regnamespace) "
                           "AND NOT EXISTS (SELECT 1 FROM pg_constraint m JOIN pg_class s ON s.oid = m.conrelid "
                           "WHERE s.relnamespace = CAST(:s AS regnamespace) AND s.relname = c.relname "
                           "AND m.conname = k.conname) ORDER BY k.contype <> 'f', k.oid"),
            names);
        QStringList foreign;
        while (q.next()) {
            if (!program.contains(q.value(0).toString()))
                continue;
            const QString add = QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 %3")
                                    .arg(target(q.value(0).toString()), q.value(1).toString(), q.value(2).toString());
            named.insert(add, objectWords(QStringLiteral("table constraint"),
                                          {QStringLiteral("public"), q.value(0).toString(), q.value(3).toString()}, {}));
            // Keys to other tables last: the keys they refer to come first.
            (add.contains(QLatin1String(" FOREIGN KEY ")) ? foreign : out) << add;
        }
        QSqlQuery i = db.exec(
            QStringLiteral("SELECT t.relname, pg_get_indexdef(x.indexrelid), ix.relname FROM pg_index x "
                           "JOIN pg_class t ON t.oid = x.indrelid JOIN pg_class ix ON ix.oid = x.indexrelid "
                           "WHERE t.relnamespace = CAST('public' AS regnamespace) "
                           "AND NOT EXISTS (SELECT 1 FROM pg_constraint k WHERE k.conindid = x.indexrelid "
                           "AND k.conrelid = x.indrelid) "
                           "AND NOT EXISTS (SELECT 1 FROM pg_class s WHERE s.relnamespace = CAST(:s AS regnamespace) "
                           "AND s.relname = ix.relname AND s.relkind IN ('i', 'I')) ORDER BY x.indexrelid"),
            names);
        while (i.next()) {
            if (!program.contains(i.value(0).toString()))
                continue;
            out << i.value(1).toString();
            named.insert(out.last(), QStringLiteral("资料表 %1 的索引 %2")
                                         .arg(relationWords(QStringLiteral("public"), i.value(0).toString()),
                                              i.value(2).toString()));
        }
        out << foreign;
    }

    // Rights on single columns of the rebuilt relations' columns.
    {
        QSqlQuery q = db.exec(
            QStringLiteral("SELECT c.relname, quote_ident(a.attname), x.privilege_type, "
                           "CASE WHEN x.grantee = 0 THEN 'PUBLIC' ELSE quote_ident(pg_get_userbyid(x.grantee)) END, "
                           "x.is_grantable FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid "
                           "CROSS JOIN LATERAL aclexplode(a.attacl) x "
                           "WHERE c.relnamespace = CAST('public' AS regnamespace) AND a.attnum > 0 AND NOT a.attisdropped "
                           "AND a.attacl IS NOT NULL ORDER BY c.relname, a.attnum"));
        while (q.next()) {
            if (!program.contains(q.value(0).toString()))
                continue;
            out << QStringLiteral("GRANT %1 (%2) ON TABLE %3 TO %4%5")
                       .arg(q.value(2).toString(), q.value(1).toString(), target(q.value(0).toString()),
                            q.value(3).toString(),
                            q.value(4).toBool() ? QStringLiteral(" WITH GRANT OPTION") : QString());
        }
    }

    // Row-level security: the switch, then the policies.
    {
        QSqlQuery q = db.exec(QStringLiteral("SELECT relname, relrowsecurity, relforcerowsecurity FROM pg_class "
                                             "WHERE relnamespace = CAST('public' AS regnamespace) "
                                             "AND (relrowsecurity OR relforcerowsecurity)"));
        while (q.next()) {
            if (!program.contains(q.value(0).toString()))
                continue;
            if (q.value(1).toBool())
                out << QStringLiteral("ALTER TABLE %1 ENABLE ROW LEVEL SECURITY").arg(target(q.value(0).toString()));
            if (q.value(2).toBool())
                out << QStringLiteral("ALTER TABLE %1 FORCE ROW LEVEL SECURITY").arg(target(q.value(0).toString()));
        }
        QSqlQuery p = db.exec(QStringLiteral(
            "SELECT c.relname, quote_ident(p.polname), p.polpermissive, CAST(p.polcmd AS text), "
            "(SELECT string_agg(CASE WHEN r = 0 THEN 'PUBLIC' ELSE quote_ident(pg_get_userbyid(r)) END, ', ' ORDER BY r) "
            "FROM unnest(p.polroles) r), pg_get_expr(p.polqual, p.polrelid), pg_get_expr(p.polwithcheck, p.polrelid) "
            "FROM pg_policy p JOIN pg_class c ON c.oid = p.polrelid "
            "WHERE c.relnamespace = CAST('public' AS regnamespace) ORDER BY p.oid"));
        static const QHash<QString, QString> commands{{QStringLiteral("r"), QStringLiteral("SELECT")},
                                                      {QStringLiteral("a"), QStringLiteral("INSERT")},
                                                      {QStringLiteral("w"), QStringLiteral("UPDATE")},
                                                      {QStringLiteral("d"), QStringLiteral("DELETE")},
                                                      {QStringLiteral("*"), QStringLiteral("ALL")}};
        while (p.next()) {
            if (!program.contains(p.value(0).toString()))
                continue;
            QString create = QStringLiteral("CREATE POLICY %1 ON %2 AS %3 FOR %4 TO %5")
                                 .arg(p.value(1).toString(), target(p.value(0).toString()),
                                      p.value(2).toBool() ? QStringLiteral("PERMISSIVE") : QStringLiteral("RESTRICTIVE"),
                                      commands.value(p.value(3).toString(), QStringLiteral("ALL")),
                                      p.value(4).toString().isEmpty() ? QStringLiteral("PUBLIC") : p.value(4).toString());
            if (!p.value(5).isNull())
                create += QStringLiteral(" USING (%1)").arg(p.value(5).toString());
            if (!p.value(6).isNull())
                create += QStringLiteral(" WITH CHECK (%1)").arg(p.value(6).toString());
            out << create;
        }
    }

    // Defaults the firm gave the program's columns (a default the rebuilt
    // column has as well is given again, to the same effect).
    {
        QSqlQuery q = db.exec(
            QStringLiteral("SELECT c.relname, a.attname, pg_get_expr(d.adbin, d.adrelid) FROM pg_attrdef d "
                           "JOIN pg_class c ON c.oid = d.adrelid JOIN pg_attribute a ON a.attrelid = d.adrelid "
                           "AND a.attnum = d.adnum WHERE c.relnamespace = CAST('public' AS regnamespace) "
                           "AND NOT a.attisdropped AND a.attgenerated = '' "
                           "AND EXISTS (SELECT 1 FROM pg_class s JOIN pg_attribute b ON b.attrelid = s.oid "
                           "WHERE s.relnamespace = CAST(:s AS regnamespace) AND s.relname = c.relname "
                           "AND b.attname = a.attname AND NOT b.attisdropped AND b.attidentity = '' "
                           "AND NOT EXISTS (SELECT 1 FROM pg_attrdef e WHERE e.adrelid = s.oid AND e.adnum = b.attnum "
                           "AND pg_get_expr(e.adbin, e.adrelid) = pg_get_expr(d.adbin, d.adrelid))) "
                           "ORDER BY c.relname, a.attnum"),
            names);
        while (q.next()) {
            if (program.contains(q.value(0).toString()))
                out << QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 SET DEFAULT %3")
                           .arg(target(q.value(0).toString()), quotedName(q.value(1).toString()), q.value(2).toString());
        }
    }

    // Sequences of the firm's owned by columns of the program's tables:
    // let go before the swap (they would go with the old tables), owned
    // by the rebuilt columns after it, with their values.
    {
        QSqlQuery q = db.exec(QStringLiteral(
            "SELECT s.relname, t.relname, a.attname, pg_has_role(s.relowner, 'USAGE') FROM pg_depend d "
            "JOIN pg_class s ON s.oid = d.objid AND s.relkind = 'S' JOIN pg_class t ON t.oid = d.refobjid "
            "JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = d.refobjsubid "
            "WHERE d.classid = CAST('pg_class' AS regclass) AND d.refclassid = CAST('pg_class' AS regclass) "
            "AND d.deptype = 'a' AND t.relnamespace = CAST('public' AS regnamespace) "
            "AND s.relnamespace = CAST('public' AS regnamespace) ORDER BY s.relname"));
        while (q.next()) {
            const QString sequence = q.value(0).toString();
            if (!program.contains(q.value(1).toString()) || made.contains(QStringLiteral("r:") + sequence))
                continue;
            if (!q.value(3).toBool()) {
                lost << objectWords(QStringLiteral("sequence"), {QStringLiteral("public"), sequence}, {});
                continue;
            }
            first << QStringLiteral("ALTER SEQUENCE %1 OWNED BY NONE").arg(target(sequence));
            out << QStringLiteral("ALTER SEQUENCE %1 OWNED BY %2.%3")
                       .arg(target(sequence), target(q.value(1).toString()), quotedName(q.value(2).toString()));
        }
    }

    // The program's tables in the firm's publications (with the columns
    // and rows each publishes); one of another role's cannot be changed.
    {
        const bool parts = db.scalar(QStringLiteral("SELECT current_setting('server_version_num')")).toInt() >= 150000;
        QSqlQuery q = db.exec(
            QStringLiteral("SELECT c.relname, quote_ident(p.pubname), pg_has_role(p.pubowner, 'USAGE'), %1, p.pubname "
                           "FROM pg_publication_rel r JOIN pg_publication p ON p.oid = r.prpubid "
                           "JOIN pg_class c ON c.oid = r.prrelid WHERE c.relnamespace = CAST('public' AS regnamespace) "
                           "ORDER BY p.pubname, c.relname")
                .arg(parts ? QStringLiteral("(SELECT string_agg(quote_ident(a.attname), ', ' ORDER BY a.attnum) "
                                            "FROM pg_attribute a WHERE a.attrelid = r.prrelid AND a.attnum = ANY (r.prattrs)), "
                                            "pg_get_expr(r.prqual, r.prrelid)")
                           : QStringLiteral("NULL, NULL")));
        while (q.next()) {
            if (!program.contains(q.value(0).toString()))
                continue;
            if (!q.value(2).toBool()) {
                lost << objectWords(QStringLiteral("publication relation"),
                                    {QStringLiteral("public"), q.value(0).toString()}, {q.value(5).toString()});
                continue;
            }
            QString add = QStringLiteral("ALTER PUBLICATION %1 ADD TABLE %2").arg(q.value(1).toString(), target(q.value(0).toString()));
            if (!q.value(3).isNull())
                add += QStringLiteral(" (%1)").arg(q.value(3).toString());
            if (!q.value(4).isNull())
                add += QStringLiteral(" WHERE (%1)").arg(q.value(4).toString());
            out << add;
        }
    }

    // Statistics objects on the program's tables.
    {
        QSqlQuery q = db.exec(
            QStringLiteral("SELECT c.relname, pg_get_statisticsobjdef(x.oid), x.stxname FROM pg_statistic_ext x "
                           "JOIN pg_class c ON c.oid = x.stxrelid WHERE c.relnamespace = CAST('public' AS regnamespace) "
                           "AND NOT EXISTS (SELECT 1 FROM pg_statistic_ext m WHERE m.stxnamespace = CAST(:s AS regnamespace) "
                           "AND m.stxname = x.stxname) ORDER BY x.oid"),
            names);
        while (q.next()) {
            if (program.contains(q.value(0).toString()))
                out << q.value(1).toString();
        }
    }

    // Triggers, and whether each fires.
    {
        QSqlQuery q = db.exec(
            QStringLiteral("SELECT c.relname, quote_ident(g.tgname), pg_get_triggerdef(g.oid), CAST(g.tgenabled AS text) "
                           "FROM pg_trigger g JOIN pg_class c ON c.oid = g.tgrelid "
                           "WHERE c.relnamespace = CAST('public' AS regnamespace) AND NOT g.tgisinternal "
                           "AND NOT EXISTS (SELECT 1 FROM pg_trigger m JOIN pg_class s ON s.oid = m.tgrelid "
                           "WHERE s.relnamespace = CAST(:s AS regnamespace) AND s.relname = c.relname "
                           "AND m.tgname = g.tgname) ORDER BY g.oid"),
            names);
        static const QHash<QString, QString> firing{{QStringLiteral("D"), QStringLiteral("DISABLE")},
                                                    {QStringLiteral("R"), QStringLiteral("ENABLE REPLICA")},
                                                    {QStringLiteral("A"), QStringLiteral("ENABLE ALWAYS")}};
        while (q.next()) {
            if (!program.contains(q.value(0).toString()))
                continue;
            out << q.value(2).toString();
            const QString how = firing.value(q.value(3).toString());
            if (!how.isEmpty())
                out << QStringLiteral("ALTER TABLE %1 %2 TRIGGER %3").arg(target(q.value(0).toString()), how, q.value(1).toString());
        }
    }
    return out;
}

// What outside the schema old (the program's old objects) depends on
// something in it, as the server names each.
QStringList dependentsOf(Database &db, const QString &old)
{
    QSqlQuery q = db.exec(
        QStringLiteral(
            "WITH inside AS ("
            "SELECT CAST('pg_class' AS regclass) AS cls, oid FROM pg_class WHERE relnamespace = CAST(:o AS regnamespace) "
            "UNION ALL SELECT CAST('pg_proc' AS regclass), oid FROM pg_proc WHERE pronamespace = CAST(:o AS regnamespace) "
            "UNION ALL SELECT CAST('pg_type' AS regclass), oid FROM pg_type WHERE typnamespace = CAST(:o AS regnamespace)), "
            "dep AS (SELECT CASE WHEN d.classid = CAST('pg_rewrite' AS regclass) THEN CAST('pg_class' AS regclass) "
            "ELSE d.classid END AS cls, "
            "CASE WHEN d.classid = CAST('pg_rewrite' AS regclass) THEN (SELECT r.ev_class FROM pg_rewrite r WHERE r.oid = d.objid) "
            "ELSE d.objid END AS oid "
            "FROM pg_depend d JOIN inside i ON i.cls = d.refclassid AND i.oid = d.refobjid WHERE d.deptype = 'n' "
            // Put back on the rebuilt tables (or refused) on their own.
            "AND d.classid NOT IN (CAST('pg_publication_rel' AS regclass), CAST('pg_statistic_ext' AS regclass))) "
            "SELECT DISTINCT a.type, CAST(array_to_json(a.object_names) AS text), "
            "CAST(array_to_json(a.object_args) AS text) FROM dep "
            "CROSS JOIN LATERAL pg_identify_object_as_address(dep.cls, dep.oid, 0) a WHERE COALESCE(CASE dep.cls "
            "WHEN CAST('pg_class' AS regclass) THEN (SELECT relnamespace FROM pg_class WHERE oid = dep.oid) "
            "WHEN CAST('pg_proc' AS regclass) THEN (SELECT pronamespace FROM pg_proc WHERE oid = dep.oid) "
            "WHEN CAST('pg_type' AS regclass) THEN (SELECT typnamespace FROM pg_type WHERE oid = dep.oid) "
            "WHEN CAST('pg_constraint' AS regclass) THEN (SELECT COALESCE(c.relnamespace, k.connamespace) "
            "FROM pg_constraint k LEFT JOIN pg_class c ON c.oid = k.conrelid WHERE k.oid = dep.oid) "
            "WHEN CAST('pg_trigger' AS regclass) THEN (SELECT c.relnamespace FROM pg_trigger g "
            "JOIN pg_class c ON c.oid = g.tgrelid WHERE g.oid = dep.oid) "
            "WHEN CAST('pg_attrdef' AS regclass) THEN (SELECT c.relnamespace FROM pg_attrdef a "
            "JOIN pg_class c ON c.oid = a.adrelid WHERE a.oid = dep.oid) "
            "WHEN CAST('pg_policy' AS regclass) THEN (SELECT c.relnamespace FROM pg_policy p "
            "JOIN pg_class c ON c.oid = p.polrelid WHERE p.oid = dep.oid) END, 0) "
            "<> CAST(:o AS regnamespace) ORDER BY 1, 2"),
        {{QStringLiteral("o"), old}});
    return objectsInWords(q);
}

// Puts the program's objects made in scratch in the place of those of the
// schema public (which go, by way of the schema old, made here), with the
// owner and the rights each had before the restore began (before: read
// then; a new one: the database owner's), and what the firm added to them.
// Everything else in the schema public is the firm's and stays as it is;
// anything of the firm's that depends on the program's old objects and
// cannot be put back on the rebuilt ones refuses the restore, naming it.
void putInPlace(Database &db, const QString &scratch, const QString &old, const QHash<QString, PlacedObject> &before)
{
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_extension WHERE extnamespace = CAST(:s AS regnamespace)"),
                  {{QStringLiteral("s"), scratch}})
            .toInt() > 0)
        throwInconsistent(QStringLiteral("An extension was made in the scratch schema."));
    const QHash<QString, PlacedObject> made = placedObjects(db, scratch);
    const QHash<QString, PlacedObject> live = placedObjects(db, QStringLiteral("public"));
    const QString dbOwner = db.scalar(QStringLiteral("SELECT quote_ident(pg_get_userbyid(datdba)) FROM pg_database "
                                                     "WHERE datname = current_database()"))
                                .toString();
    QStringList lost, first;
    QHash<QString, QString> named;
    const QStringList additions = firmAdditions(db, scratch, made, lost, first, named);
    for (const QString &statement : first)
        db.exec(statement);
    db.exec(QStringLiteral("CREATE SCHEMA ") + old);
    for (auto it = live.cbegin(); it != live.cend(); ++it) {
        if (made.contains(it.key()))
            db.exec(QStringLiteral("ALTER %1 %2 SET SCHEMA %3").arg(it->kind, it->ref, old));
    }
    // Only the program's old objects go: anything of the firm's that
    // depends on them (a view, a key of another table, a default) refuses
    // the restore.
    lost += dependentsOf(db, old);
    if (!lost.isEmpty())
        throw BackupError(BackupFailure::Dependents,
                          QStringLiteral("Objects outside the program depend on its tables: ") +
                              lost.join(QStringLiteral(", ")),
                          lost);
    for (const PlacedObject &o : made)
        db.exec(QStringLiteral("ALTER %1 %2 SET SCHEMA public").arg(o.kind, o.ref));
    // The comments on the program's tables, views and sequences and on
    // their columns, from the old objects to the rebuilt ones (by the
    // server, from its catalog to its catalog).
    db.execOwn(QStringLiteral(
                "DO $kelvo$ DECLARE r record; BEGIN "
                "FOR r IN SELECT c.relname, c.relkind, a.attname, d.description FROM pg_description d "
                "JOIN pg_class c ON d.classoid = CAST('pg_class' AS regclass) AND d.objoid = c.oid "
                "LEFT JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum = d.objsubid "
                "WHERE c.relnamespace = CAST('%1' AS regnamespace) AND c.relkind IN ('r', 'p', 'v', 'm', 'S') "
                "AND (d.objsubid = 0 OR a.attname IS NOT NULL) LOOP "
                "IF to_regclass(format('public.%I', r.relname)) IS NULL THEN CONTINUE; END IF; "
                "IF r.attname IS NULL THEN "
                "EXECUTE format('COMMENT ON %s public.%I IS %L', CASE r.relkind WHEN 'v' THEN 'VIEW' "
                "WHEN 'm' THEN 'MATERIALIZED VIEW' WHEN 'S' THEN 'SEQUENCE' ELSE 'TABLE' END, r.relname, r.description); "
                "ELSIF EXISTS (SELECT 1 FROM pg_attribute b WHERE b.attrelid = to_regclass(format('public.%I', r.relname)) "
                "AND b.attname = r.attname AND b.attnum > 0 AND NOT b.attisdropped) THEN "
                "EXECUTE format('COMMENT ON COLUMN public.%I.%I IS %L', r.relname, r.attname, r.description); "
                "END IF; END LOOP; END $kelvo$")
                .arg(old));
    const qint64 outside = objectsOutside(db, old);
    db.exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(old));
    if (objectsOutside(db, old) != outside)
        throw BackupError(BackupFailure::Dependents, QStringLiteral("Objects outside the program depend on its tables."));
    const qint64 placed = objectsOutside(db, scratch);
    db.exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(scratch));
    if (objectsOutside(db, scratch) != placed)
        throwInconsistent(QStringLiteral("Objects of the rebuilt schema depended on the scratch schema."));

    // Owners, then rights, as they were.
    QHash<QString, PlacedObject> now = placedObjects(db, QStringLiteral("public"));
    bool owned = false;
    for (auto it = made.cbegin(); it != made.cend(); ++it) {
        const auto was = before.constFind(it.key());
        const QString owner = was != before.cend() ? was->owner : dbOwner;
        const PlacedObject &o = now[it.key()];
        if (!owner.isEmpty() && o.owner != owner) {
            db.exec(QStringLiteral("ALTER %1 %2 OWNER TO %3").arg(o.kind, o.ref, owner));
            owned = true;
        }
    }
    if (owned)
        now = placedObjects(db, QStringLiteral("public"));
    for (auto it = made.cbegin(); it != made.cend(); ++it) {
        const auto was = before.constFind(it.key());
        const PlacedObject &o = now[it.key()];
        if (was == before.cend() || was->acl == o.acl)
            continue;
        QSet<QString> grantees{QStringLiteral("PUBLIC")};
        for (const auto &[privilege, grantee, passOn] : rightsOf(db, o.acl))
            grantees.insert(grantee);
        for (const QString &g : grantees)
            db.exec(QStringLiteral("REVOKE ALL ON %1 %2 FROM %3").arg(o.grantKind, o.ref, g));
        for (const auto &[privilege, grantee, passOn] : rightsOf(db, was->acl))
            db.exec(QStringLiteral("GRANT %1 ON %2 %3 TO %4%5")
                        .arg(privilege, o.grantKind, o.ref, grantee,
                             passOn ? QStringLiteral(" WITH GRANT OPTION") : QString()));
    }
    // What the firm added, on the rebuilt objects.
    for (const QString &statement : additions) {
        try {
            db.exec(statement);
        } catch (const DbError &e) {
            // A rule of the firm's own that the restored rows break.
            if (!e.code().startsWith(QLatin1String("23")) || !named.contains(statement))
                throw;
            throw BackupError(BackupFailure::FirmRule, e.message(), QStringList{named.value(statement)});
        }
    }
}

// What of the firm's would refuse the restore at the swap, looked for
// before any row is loaded: the live objects of the program (by the names
// its steps give them) are moved aside for a moment, what depends on them
// from outside is read, and the move is taken back. The firm's own columns
// and rules on the program's tables and the program's tables in another
// role's publication are named too.
void refuseEarly(Database &db, const QHash<QString, PlacedObject> &live, const QString &aside)
{
    const QHash<QString, QString> &spelled = programSpellings();
    QStringList lost;
    QSet<QString> program;
    {
        Transaction t(db);
        db.exec(QStringLiteral("CREATE SCHEMA ") + aside);
        for (auto it = live.cbegin(); it != live.cend(); ++it) {
            const QString name = it.key().mid(2).section(QLatin1Char('('), 0, 0);
            if (!spelled.contains(name.toLower()))
                continue;
            if (it.key().startsWith(QLatin1String("r:")))
                program.insert(name);
            db.exec(QStringLiteral("ALTER %1 %2 SET SCHEMA %3").arg(it->kind, it->ref, aside));
        }
        lost = dependentsOf(db, aside);
        QSqlQuery q = db.exec(
            QStringLiteral("SELECT c.relname, 'table column', a.attname FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid "
                           "WHERE c.relnamespace = CAST(:s AS regnamespace) AND c.relkind IN ('r', 'p') "
                           "AND a.attnum > 0 AND NOT a.attisdropped "
                           "UNION ALL SELECT c.relname, 'rule', r.rulename FROM pg_rewrite r JOIN pg_class c ON c.oid = r.ev_class "
                           "WHERE c.relnamespace = CAST(:s AS regnamespace) AND r.rulename <> '_RETURN' "
                           "UNION ALL SELECT c.relname, 'publication relation', p.pubname FROM pg_publication_rel r "
                           "JOIN pg_publication p ON p.oid = r.prpubid JOIN pg_class c ON c.oid = r.prrelid "
                           "WHERE c.relnamespace = CAST(:s AS regnamespace) AND NOT pg_has_role(p.pubowner, 'USAGE') "
                           "ORDER BY 1, 2, 3"),
            {{QStringLiteral("s"), aside}});
        while (q.next()) {
            const QString kind = q.value(1).toString(), relation = q.value(0).toString(), part = q.value(2).toString();
            if (kind == QLatin1String("table column") && programWords().contains(part.toLower()))
                continue;
            if (kind == QLatin1String("publication relation"))
                lost << objectWords(kind, {QStringLiteral("public"), relation}, {part});
            else
                lost << objectWords(kind, {QStringLiteral("public"), relation, part}, {});
        }
        t.rollback();
    }
    if (!lost.isEmpty())
        throw BackupError(BackupFailure::Dependents,
                          QStringLiteral("Objects outside the program depend on its tables: ") +
                              lost.join(QStringLiteral(", ")),
                          lost);
}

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

}  // namespace

QString backupFileName(const QString &folder, const QDateTime &when)
{
    return QDir(folder).filePath(QStringLiteral("Bck") + when.toString(QStringLiteral("yyyyMMddHHmmss")) +
                                 QStringLiteral(".bak"));
}

bool isInsideFolder(const QString &path, const QString &folder)
{
    if (path.trimmed().isEmpty() || folder.trimmed().isEmpty())
        return false;
    auto resolved = [](const QString &p) {
        const QFileInfo fi(p);
        const QString canonical = fi.canonicalFilePath();
        return canonical.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : canonical;
    };
    QString dir = resolved(folder);
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    const QString file = resolved(path);
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    return file.startsWith(dir, cs) && file.size() > dir.size();
}

void removeLeftovers(const QString &backupFolder)
{
    // Named after the process that made them: what a process that is gone
    // left behind.
    auto gone = [](const QString &pid) {
        bool ok = false;
        const qint64 n = pid.toLongLong(&ok);
        if (!ok || n <= 0 || n == QCoreApplication::applicationPid())
            return false;
#ifdef Q_OS_UNIX
        return ::kill(pid_t(n), 0) != 0 && errno == ESRCH;
#else
        return false;
#endif
    };
    static const QRegularExpression scratch(QStringLiteral("^kelvo-restore-(\\d+)-[A-Za-z0-9]+$"));
    QDir temp = QDir::temp();
    for (const QFileInfo &fi : temp.entryInfoList({QStringLiteral("kelvo-restore-*")},
                                                  QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const auto m = scratch.match(fi.fileName());
        if (!m.hasMatch() || !gone(m.captured(1)) || fi.isSymLink() || fi.ownerId() != QFileInfo(temp.path()).ownerId())
            continue;
        if (fi.isDir())
            QDir(fi.filePath()).removeRecursively();
        else
            QFile::remove(fi.filePath());
    }
    // The tools' password files of runs that were killed, in the private
    // folder (never made here); and those an older version left in the
    // temporary folder itself.
#ifdef Q_OS_UNIX
    const QDir own(QDir::temp().filePath(QStringLiteral("kelvo-private-%1").arg(::geteuid())));
    const uint me = ::geteuid();
#else
    const QDir own(QDir::temp().filePath(QStringLiteral("kelvo-private")));
    const uint me = QFileInfo(temp.path()).ownerId();
#endif
    const QFileInfo ownInfo(own.path());
    if (ownInfo.isDir() && !ownInfo.isSymLink() && ownInfo.ownerId() == me) {
        for (const QFileInfo &fi : own.entryInfoList({QStringLiteral("pgpass-*")}, QDir::Files | QDir::Hidden | QDir::System)) {
            const auto m = passwordFileName().match(fi.fileName());
            if (m.hasMatch() && gone(m.captured(1)))
                QFile::remove(fi.filePath());
        }
    }
    for (const QFileInfo &fi : temp.entryInfoList({QStringLiteral("kelvo-pgpass-*")}, QDir::Files | QDir::Hidden | QDir::System)) {
        if (!fi.isSymLink() && fi.ownerId() == me)
            QFile::remove(fi.filePath());
    }
    if (backupFolder.isEmpty())
        return;
    // The unfinished file, and what SQLite keeps beside one it writes (its
    // journal, log and shared-memory index), also when the file is gone.
    static const QRegularExpression part(
        QStringLiteral("^Bck\\d{14}\\.bak\\.(\\d+)\\.[A-Za-z0-9]+\\.part(?:-journal|-wal|-shm)?$"));
    QDir folder(backupFolder);
    for (const QFileInfo &fi : folder.entryInfoList({QStringLiteral("Bck*.part"), QStringLiteral("Bck*.part-*")},
                                                    QDir::Files | QDir::Hidden | QDir::System)) {
        const auto m = part.match(fi.fileName());
        if (m.hasMatch() && gone(m.captured(1)) && !fi.isSymLink())
            QFile::remove(fi.filePath());
    }
}

QList<OtherSession> otherSessionList(Database &db)
{
    if (db.isSqlite())
        return {};
    // This program's own connections carry its session name, alone or
    // with the user and computer after it.
    const QString me = Database::sessionName();
    QSqlQuery q = db.exec(QStringLiteral("SELECT COALESCE(application_name, ''), COALESCE(usename, ''), "
                                         "COALESCE(host(client_addr), '') FROM pg_stat_activity "
                                         "WHERE datname = current_database() AND pid <> pg_backend_pid() "
                                         // A session of a role the login may not look into shows
                                         // its user and name, not its kind (the server's own
                                         // workers have no user).
                                         "AND (backend_type = 'client backend' OR (backend_type IS NULL AND usesysid IS NOT NULL)) "
                                         "AND COALESCE(application_name, '') <> :me "
                                         "AND left(COALESCE(application_name, ''), :n) <> :prefix ORDER BY pid"),
                          {{QStringLiteral("me"), me},
                           {QStringLiteral("n"), static_cast<int>(me.size()) + 1},
                           {QStringLiteral("prefix"), me + QLatin1Char(' ')}});
    QList<OtherSession> out;
    while (q.next()) {
        OtherSession o;
        const QString app = q.value(0).toString().trimmed();
        o.workstation = Database::sessionUserOf(app);
        if (o.workstation.isEmpty())
            o.program = app;
        o.serverUser = q.value(1).toString();
        o.address = q.value(2).toString();
        out << o;
    }
    return out;
}

int otherSessions(Database &db) { return static_cast<int>(otherSessionList(db).size()); }

void setRestoreGate(std::function<void()> gate) { restoreGate() = std::move(gate); }

void setStepHook(std::function<void(const QString &, Database &)> hook) { stepHook() = std::move(hook); }

bool restoreRunning(Database &db)
{
    if (!db.isPostgres())
        return false;
    return db
        .scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_locks l JOIN pg_database d ON d.oid = l.database "
                               "WHERE d.datname = current_database() AND l.locktype = 'advisory' AND l.granted "
                               "AND l.classid = CAST(:a AS oid) AND l.objid = CAST(:b AS oid) AND l.objsubid = 2 "
                               "AND l.pid <> pg_backend_pid())"),
                {{QStringLiteral("a"), kRestoreLockClass}, {QStringLiteral("b"), kRestoreLockId}})
        .toBool();
}

OtherSessionsError::OtherSessionsError(const QList<OtherSession> &list)
    : DbError(QStringLiteral("%1 other sessions use the database.").arg(list.size())), m_list(list)
{
}

BackupError::BackupError(BackupFailure reason, const QString &message) : DbError(message), m_reason(reason) {}

BackupError::BackupError(BackupFailure reason, const QString &message, const QString &table, const QString &column)
    : DbError(message), m_reason(reason), m_table(table), m_column(column)
{
}

BackupError::BackupError(BackupFailure reason, const QString &message, const QStringList &objects)
    : DbError(message), m_reason(reason), m_objects(objects)
{
}

BackupError::BackupError(BackupFailure reason, const QString &message, int found, int known)
    : DbError(message), m_reason(reason), m_found(found), m_known(known)
{
}

namespace {

void backupOf(Database &db, const QString &file, const std::function<bool(qint64, qint64)> &progress)
{
    Ticker ticker;
    ticker.report = &progress;
    Ticker *const outer = g_ticker;
    g_ticker = &ticker;
    const auto back = qScopeGuard([outer] { g_ticker = outer; });
    // A large database takes its time: its statements wait longer.
    Database::LongWork longWork(db);
    if (QFileInfo::exists(file))
        throw BackupError(BackupFailure::Exists,
                          QStringLiteral("The file %1 exists already.").arg(QDir::toNativeSeparators(file)));
    // Written under a name of its own beside the file, readable by its
    // owner only, and renamed once whole.
    const QFileInfo target(file);
    if (!QFileInfo(target.absolutePath()).isDir())
        throw BackupError(BackupFailure::NoFolder, QStringLiteral("The folder %1 does not exist.")
                                                       .arg(QDir::toNativeSeparators(target.absolutePath())));
    if (!QFileInfo(target.absolutePath()).isWritable())
        throw BackupError(BackupFailure::NoPermission, QStringLiteral("The folder %1 may not be written.")
                                                           .arg(QDir::toNativeSeparators(target.absolutePath())));
    removeLeftovers(target.absolutePath());
    QTemporaryFile part(target.dir().filePath(
        QStringLiteral("%1.%2.XXXXXX.part").arg(target.fileName()).arg(QCoreApplication::applicationPid())));
    errno = 0;
    if (!part.open())
        throw BackupError(failureOfErrno(errno), part.errorString());
    part.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    part.close();
    const QString partName = part.fileName();
    {
        const auto sideFiles = qScopeGuard([&partName] { removeSqliteSideFiles(partName); });
        step(QStringLiteral("begin"), db);
        if (db.isSqlite())
            sqliteBackup(db, partName);
        else
            pgBackup(db, partName);
        step(QStringLiteral("written"), db);
    }
    // The rename never replaces a file that came meanwhile.
    if (!QFile::rename(partName, file)) {
        if (QFileInfo::exists(file))
            throw BackupError(BackupFailure::Exists,
                              QStringLiteral("The file %1 exists already.").arg(QDir::toNativeSeparators(file)));
        throw BackupError(BackupFailure::Other, QStringLiteral("%1 could not be renamed to %2.")
                                                    .arg(QDir::toNativeSeparators(partName),
                                                         QDir::toNativeSeparators(file)));
    }
    part.setAutoRemove(false);
}

// A refusal of the server's (not one of the failures said above) in the
// user's words: what the work was doing and who refused; the server's own
// line stays its message.
void sayServerRefusals(Database &db, const std::function<void()> &work)
{
    doing({});
    try {
        work();
    } catch (const BackupError &) {
        throw;
    } catch (const OtherSessionsError &) {
        throw;
    } catch (const DbError &e) {
        // Only what the server said (it gives a code of its own); the
        // layer's own refusals (codes K…: the login's rights, a write or
        // statement refused) are said in the program's words already.
        if (e.isCancelled() || e.isConnectionLost() || e.code() == QLatin1String("57014") || !db.isPostgres() ||
            e.code().isEmpty() || e.code().startsWith(QLatin1Char('K')))
            throw;
        BackupError refusal(BackupFailure::ServerRefused, e.message());
        refusal.setRefusal(doingNow(), refusedBy(db, e));
        throw refusal;
    }
}

}  // namespace

namespace {

void restoreOf(Database &db, const QString &file, const std::function<void(Database &)> &settle,
               const std::function<bool(qint64, qint64)> &progress)
{
    removeLeftovers();
    Ticker ticker;
    ticker.report = &progress;
    Ticker *const outer = g_ticker;
    g_ticker = &ticker;
    const auto back = qScopeGuard([outer] { g_ticker = outer; });
    Database::LongWork longWork(db);
    if (db.inTransaction())
        throw DbError(QStringLiteral("A restore cannot run inside a transaction."));
    if (!QFileInfo(file).isFile())
        throw BackupError(BackupFailure::Missing,
                          QStringLiteral("The file %1 does not exist.").arg(QDir::toNativeSeparators(file)));
    // The restore runs what the database holds (its triggers, checks,
    // event triggers): the login's rights are looked at again first, on
    // the catalog as it is now.
    db.checkLoginRights();
    step(QStringLiteral("begin"), db);
    doing(QStringLiteral("检查数据库的版本"));
    // The rebuilt database gets a mark of its own, which no backup brings
    // back: every other workstation learns of the restore by it.
    // A database a newer program has brought to a later step holds what
    // this program does not know: it is left as it is.
    {
        const int live = schema::currentVersion(db);
        if (live > schema::latestVersion())
            throw BackupError(BackupFailure::LiveNewer,
                              QStringLiteral("The database is at schema step %1; this program knows up to %2.")
                                  .arg(live)
                                  .arg(schema::latestVersion()),
                              live, schema::latestVersion());
    }
    const QString mark = Database::newRestoreMark();
    const auto settleAndMark = [&settle, &mark](Database &rebuilt) {
        if (settle)
            settle(rebuilt);
        Database::writeRestoreMark(rebuilt, mark);
    };
    if (db.isSqlite()) {
        sqliteRestore(db, file, settleAndMark);
    } else {
        doing(QStringLiteral("检查正在使用数据库的连接"));
        const QList<OtherSession> others = otherSessionList(db);
        if (!others.isEmpty())
            throw OtherSessionsError(others);
        pgRestore(db, file, settleAndMark);
    }
    db.forgetSchemaCache();
    db.noteRestoreMark(mark);
}

}  // namespace

void restoreDatabase(Database &db, const QString &file, const std::function<void(Database &)> &settle,
                     const std::function<bool(qint64, qint64)> &progress)
{
    sayServerRefusals(db, [&] { restoreOf(db, file, settle, progress); });
}

void backupDatabase(Database &db, const QString &file, const std::function<bool(qint64, qint64)> &progress)
{
    sayServerRefusals(db, [&] { backupOf(db, file, progress); });
}

}  // namespace kelvo::db::backup
