// A backup of a filled database and its restore, timed (median of the runs).
//
//   bench_restore --sqlite FILE [runs]
//   bench_restore --pg HOST[:PORT] DATABASE USER [runs]
//
// The database is one bench_filldb filled (any database of the program
// will do). The restore is the one the backup window runs: the number
// series are brought level with the restored documents. The database holds
// the same rows afterwards.
#include "core/numbering.h"
#include "db/backup.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kelvo;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    std::unique_ptr<db::Database> db;
    int runs = 3;
    try {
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
        std::vector<double> backups, restores;
        qint64 size = 0;
        for (int i = 0; i < std::max(1, runs); ++i) {
            const QString file = QDir(dir.path()).filePath(QStringLiteral("run%1.bak").arg(i));
            QElapsedTimer timer;
            timer.start();
            db::backup::backupDatabase(*db, file);
            backups.push_back(timer.nsecsElapsed() / 1e9);
            size = QFileInfo(file).size();
            timer.restart();
            db::backup::restoreDatabase(*db, file, [](db::Database &rebuilt) { LevelNumberSeries(rebuilt); });
            restores.push_back(timer.nsecsElapsed() / 1e9);
            QFile::remove(file);
        }
        if (db->scalar(QStringLiteral("SELECT COUNT(*) FROM ItemMoveTable")).toLongLong() != moves)
            qFatal("the restore lost rows");
        std::printf("%s: %lld items, %lld ledger rows, backup file %.1f MB: backup %.2f s, restore %.2f s (median of %d)\n",
                    db->isPostgres() ? "PostgreSQL" : "SQLite", items, moves, size / 1048576.0, median(backups),
                    median(restores), int(restores.size()));
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
