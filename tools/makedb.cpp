// Builds the empty database that ships in the program's Data folder: the
// whole schema, the company and cost-run rows and the default rows.
//   kelvo_makedb <output file>

#include "core/defaults.h"
#include "db/database.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: kelvo_makedb <output file>\n");
        return 2;
    }
    const QString out = QFileInfo(args.at(1)).absoluteFilePath();
    const QString tmp = out + QStringLiteral(".tmp");
    QDir().mkpath(QFileInfo(out).absolutePath());
    for (const QString &f : {tmp, tmp + QStringLiteral("-wal"), tmp + QStringLiteral("-shm")})
        QFile::remove(f);
    // A build step that works for no user: it makes the file whole, its
    // log mode and its compaction included.
    kelvo::db::Database::setWriteChecksRequired(false);
    try {
        auto db = kelvo::db::Database::openSqlite(tmp);
        kelvo::createDatabaseContents(*db, QDate::currentDate());
        // One self-contained file, without a write-ahead log beside it.
        db->exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        db->exec(QStringLiteral("VACUUM"));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "kelvo_makedb: %s\n", e.what());
        QFile::remove(tmp);
        return 1;
    }
    QFile::remove(out);
    if (!QFile::rename(tmp, out)) {
        std::fprintf(stderr, "kelvo_makedb: cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}
