// A backup of a filled database and its restore, timed (median of the runs).
//
//   bench_restore --sqlite FILE [runs]
//   bench_restore --pg HOST[:PORT] DATABASE USER [runs]
//
// The database is one bench_filldb filled (any database of the program
// will do). The restore is the one the backup window runs: the number
// series are brought level with the restored documents. The database holds
// the same rows afterwards.
//
// On PostgreSQL every run also times the server's own tools on the same
// database by the same login, beside the program's: pg_dump -Fc, and
// pg_restore of that archive into the same database (--clean --if-exists
// --single-transaction, the extensions' entries left out: the login does
// not own them). The password comes as for the tools (PGPASSWORD or the
// password file).
#include "benchmain.h"
#include "core/numbering.h"
#include "db/backup.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace { namespace KELVO_BENCH_SCOPE {

using namespace kelvo;

// Sorts its own copy, so the caller's values stay in run order. An even count gives the upper of
// the two middle values: 1, 2, 3, 4 gives 3. No values give 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// A tool on the PATH wins; otherwise the highest version directory is used. The names are compared
// as numbers, since as text "9" would sort above "16". Without such a directory the path names no
// program, and runTool ends on the failed start.
QString pgTool(const QString &name)
{
    QString tool = QStandardPaths::findExecutable(name);
    if (!tool.isEmpty())
        return tool;
    QStringList v = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(v.begin(), v.end(), [](const QString &a, const QString &b) { return a.toInt() > b.toInt(); });
    return QStringLiteral("/usr/lib/postgresql/") + v.value(0) + QStringLiteral("/bin/") + name;
}

// Waits without a time limit, as a dump may take long. A failed start, a crash or a nonzero exit
// code ends the whole process through qFatal, so the handler in benchMain does not see it.
QByteArray runTool(const QString &name, const QStringList &args)
{
    QProcess p;
    p.start(pgTool(name), args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        qFatal("%s failed: %s", qPrintable(name), p.readAllStandardError().constData());
    return p.readAllStandardOutput();
}

// Takes the first field, the one-minute average. Where the file cannot be opened, as on systems
// without /proc, the load reads 0.
double loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.readLine().split(' ').value(0).toDouble();
}

// Each run restores the backup it has just made into the same open database, so the runs follow
// one another on the same data. Returns 2 for wrong arguments and 1 for a database error.
int benchMain(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    std::unique_ptr<db::Database> db;
    int runs = 3;
    try {
        // value(0) gives an empty string when there are no arguments, which leads to the usage
        // line.
        if (args.value(0) == QLatin1String("--sqlite") && args.size() >= 2) {
            db = db::Database::openSqlite(args[1]);
            if (args.size() > 2)
                runs = args[2].toInt();
        } else if (args.value(0) == QLatin1String("--pg") && args.size() >= 4) {
            QString host;
            int port = 5432;
            db::Database::splitServer(args[1], host, port);
            db = db::Database::openPostgres(host, port, args[2], args[3]);
            if (args.size() > 4)
                runs = args[4].toInt();
        } else {
            std::fprintf(stderr, "bench_restore --sqlite FILE [runs] | --pg HOST[:PORT] DATABASE USER [runs]\n");
            return 2;
        }
        const qint64 items = db->scalar(QStringLiteral("SELECT COUNT(*) FROM ItemTable")).toLongLong();
        const qint64 moves = db->scalar(QStringLiteral("SELECT COUNT(*) FROM ItemMoveTable")).toLongLong();
        QTemporaryDir dir;
        std::vector<double> backups, restores, dumps, pgRestores, loads;
        qint64 size = 0, dumpSize = 0;
        QStringList connection;
        if (db->isPostgres()) {
            QString host;
            int port = 5432;
            db::Database::splitServer(args[1], host, port);
            // With --no-password a tool fails when it finds no password; a prompt would hang the
            // run, since runTool waits without limit.
            connection = {QStringLiteral("--host=") + host, QStringLiteral("--port=") + QString::number(port),
                          QStringLiteral("--username=") + args[3], QStringLiteral("--no-password")};
        }
        // At least one run is made, even for 0 or text that is not a number, so the lists read
        // below are not empty.
        for (int i = 0; i < std::max(1, runs); ++i) {
            const double loadBefore = loadAverage();
            const QString file = QDir(dir.path()).filePath(QStringLiteral("run%1.bak").arg(i));
            QElapsedTimer timer;
            timer.start();
            db::backup::backupDatabase(*db, file);
            backups.push_back(timer.nsecsElapsed() / 1e9);
            size = QFileInfo(file).size();
            timer.restart();
            // The levelling is handed to the restore as a callback and so counts in its time.
            db::backup::restoreDatabase(*db, file, [](db::Database &rebuilt) { LevelNumberSeries(rebuilt); });
            restores.push_back(timer.nsecsElapsed() / 1e9);
            QFile::remove(file);
            if (db->isPostgres()) {
                const QString dump = QDir(dir.path()).filePath(QStringLiteral("run%1.dump").arg(i));
                timer.restart();
                runTool(QStringLiteral("pg_dump"),
                        connection + QStringList{QStringLiteral("--format=custom"), QStringLiteral("--file=") + dump,
                                                 args[2]});
                dumps.push_back(timer.nsecsElapsed() / 1e9);
                dumpSize = QFileInfo(dump).size();
                // The time of pg_restore includes listing the archive, filtering the list and
                // writing it to a file.
                timer.restart();
                QByteArray list;
                for (const QByteArray &line : runTool(QStringLiteral("pg_restore"), {QStringLiteral("--list"), dump}).split('\n')) {
                    // Also drops the entries for comments on extensions, since their lines hold
                    // the same word.
                    if (!line.contains(" EXTENSION "))
                        list += line + '\n';
                }
                const QString listFile = QDir(dir.path()).filePath(QStringLiteral("run%1.list").arg(i));
                QFile lf(listFile);
                if (!lf.open(QIODevice::WriteOnly) || lf.write(list) != list.size())
                    qFatal("the list was not written");
                // Closed before pg_restore starts, so that buffered bytes are on disk when it
                // reads the list.
                lf.close();
                runTool(QStringLiteral("pg_restore"),
                        connection + QStringList{QStringLiteral("--clean"), QStringLiteral("--if-exists"),
                                                 QStringLiteral("--single-transaction"), QStringLiteral("--use-list=") + listFile,
                                                 QStringLiteral("--dbname=") + args[2], dump});
                pgRestores.push_back(timer.nsecsElapsed() / 1e9);
                QFile::remove(dump);
                // pg_restore has dropped and recreated the tables from outside this connection, so
                // what it remembers of the schema must not reach the next run.
                db->forgetSchemaCache();
            }
            // The mean of the load before and after the run: 0.4 and 1.2 give 0.8.
            loads.push_back((loadBefore + loadAverage()) / 2);
            // The factors divide the program's time by the tool's: 3 s against 2 s prints 1.50x,
            // and below 1 the program is faster.
            if (db->isPostgres())
                std::printf("run %d (load %.1f): backup %.2f s, pg_dump %.2f s (%.2fx); restore %.2f s, pg_restore %.2f s (%.2fx)\n",
                            i + 1, loads.back(), backups.back(), dumps.back(), backups.back() / dumps.back(),
                            restores.back(), pgRestores.back(), restores.back() / pgRestores.back());
            std::fflush(stdout);
        }
        // Compared once, after the last run; on PostgreSQL the rows counted are those pg_restore
        // wrote last.
        if (db->scalar(QStringLiteral("SELECT COUNT(*) FROM ItemMoveTable")).toLongLong() != moves)
            qFatal("the restore lost rows");
        std::printf("%s: %lld items, %lld ledger rows, backup file %.1f MB: backup %.2f s, restore %.2f s (median of %d)\n",
                    db->isPostgres() ? "PostgreSQL" : "SQLite", items, moves, size / 1048576.0, median(backups),
                    median(restores), int(restores.size()));
        // These factors divide one median by another, so they can differ from the factor of every
        // single run.
        if (db->isPostgres())
            std::printf("pg_dump -Fc %.2f s (%.1f MB), pg_restore %.2f s (medians); backup %.2fx pg_dump, restore %.2fx pg_restore\n",
                        median(dumps), dumpSize / 1048576.0, median(pgRestores), median(backups) / median(dumps),
                        median(restores) / median(pgRestores));
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}

}}  // namespace KELVO_BENCH_SCOPE

KELVO_BENCH_MAIN(bench_restore)
