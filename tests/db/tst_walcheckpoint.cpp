// The log of an SQLite database is copied back into the database file by
// a thread of its own, not inside the commit that fills it: the rows reach
// the file while the program's connection stays open, nothing is lost when
// the connections close, and two connections to one file share the thread.
#include "db/database.h"
#include "db/walcheckpoint.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

class TestWalCheckpoint : public QObject {
    Q_OBJECT
private slots:
    void logGoesBackInTheBackground()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("wal.db");
        const QByteArray block(64 * 1024, 'x');
        {
            std::unique_ptr<db::Database> db = db::Database::openSqlite(path);
            // A reader on the same file: it takes no part in the checkpoint.
            std::unique_ptr<db::Database> reader = db::Database::openSqlite(path);
            db->exec("CREATE TABLE Blocks (n INTEGER PRIMARY KEY, b BLOB)");
            const qint64 emptyFile = QFileInfo(path).size();
            const int before = db::walCheckpointsRun();
            // About 5,000 log pages in transactions of about 250.
            for (int t = 0; t < 20; ++t) {
                db::Transaction tx(*db);
                for (int i = 0; i < 16; ++i)
                    db->exec("INSERT INTO Blocks (b) VALUES (:b)", {{"b", block}});
                tx.commit();
            }
            QCOMPARE(reader->scalar("SELECT COUNT(*) FROM Blocks").toInt(), 320);
            // The commits asked the thread for checkpoints; once it has run
            // what they asked for, at least one has been made.
            db::waitForWalCheckpoints();
            QVERIFY(db::walCheckpointsRun() > before);
            // What was checkpointed is in the database file itself.
            QVERIFY2(QFileInfo(path).size() > emptyFile + 4 * 1024 * 1024,
                     qPrintable(QString::number(QFileInfo(path).size())));
            // The log was written over from its start again rather than grown
            // past the point where the committing connection would step in.
            QVERIFY(QFileInfo(path + "-wal").size() < qint64(db::kWalInlineCheckpointPages) * 4096);
        }
        // Every row is there after the connections (and the thread) are gone.
        std::unique_ptr<db::Database> again = db::Database::openSqlite(path);
        QCOMPARE(again->scalar("SELECT COUNT(*) FROM Blocks").toInt(), 320);
        QCOMPARE(again->scalar("SELECT SUM(length(b)) FROM Blocks").toLongLong(), 320LL * block.size());
    }
};

KELVO_TEST_GUILESS_MAIN(TestWalCheckpoint)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_walcheckpoint.moc"
