// KELVO_DB_TEST
// The program's log file: failed statements with their reason and text but
// without their values, and the file kept to its size.
#include "core/log.h"
#include "testdb.h"

#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

namespace {
QString readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}
}  // namespace

class TestLog : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString logPath() const { return dir.filePath("kelvojxc.log"); }

private slots:
    void init()
    {
        QFile::remove(logPath());
        QFile::remove(logPath() + ".1");
        log::installLogFile(dir.path());
        QCOMPARE(log::logFilePath(), logPath());
    }
    void cleanup() { log::removeLogFile(); }

    // Some servers quote the offending value in their reason (PostgreSQL's
    // "Key (k)=(…) already exists", "invalid input syntax …: "…"").
    void failedStatementIsLoggedWithoutItsValues_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("twice");
        QTest::addColumn<bool>("postgresOnly");
        QTest::newRow("duplicate key") << "INSERT INTO log_probe (k, n) VALUES (:k, 1)" << true << false;
        QTest::newRow("unknown column") << "INSERT INTO log_probe (k, nope) VALUES (:k, 1)" << false << false;
        // SQLite takes any text as a number.
        QTest::newRow("not a number") << "SELECT k FROM log_probe WHERE n = CAST(:k AS INTEGER)" << false << true;
    }
    void failedStatementIsLoggedWithoutItsValues()
    {
        QFETCH(QString, sql);
        QFETCH(bool, twice);
        QFETCH(bool, postgresOnly);
        if (postgresOnly && !test::TestDatabase::postgresRequested())
            QSKIP("the statement does not fail on SQLite");
        test::TestDatabase t(false);
        t->exec("CREATE TABLE log_probe (k VARCHAR(40) PRIMARY KEY, n INTEGER)");
        const QString secret = QStringLiteral("Geheim-密码-4711");
        const db::Params params{{"k", secret}};
        if (twice)
            t->exec(sql, params);
        QString reason;
        try {
            t->exec(sql, params);
            QFAIL("the statement should have failed");
        } catch (const db::DbError &e) {
            reason = e.message();
        }
        const QString logged = readAll(logPath());
        QVERIFY2(logged.contains(" kelvo.db: "), qPrintable(logged));
        QVERIFY2(logged.contains("statement: " + sql), qPrintable(logged));
        QVERIFY2(!logged.contains(secret), qPrintable(logged));
        // The reason itself is there (up to the blanked value).
        const QString firstLine = reason.section('\n', 0, 0).trimmed();
        if (!firstLine.contains(secret))
            QVERIFY2(logged.contains(firstLine), qPrintable(logged));
        QCOMPARE(logged.count("kelvo.db: "), 1);
    }

    void fileRotatesAtItsSizeKeepingOneOldFile()
    {
        const qint64 limit = 2000;
        log::installLogFile(dir.path(), limit);
        const QString filler(100, QLatin1Char('x'));
        int n = 0;
        // Enough lines for three files: the second rotation replaces ".1".
        for (; n < 60; ++n)
            qCWarning(log::lcDb).noquote() << QStringLiteral("line %1 ").arg(n, 3, 10, QLatin1Char('0')) << filler;
        QVERIFY(QFile::exists(logPath() + ".1"));
        QVERIFY(!QFile::exists(logPath() + ".2"));
        QVERIFY(QFileInfo(logPath()).size() <= limit);
        QVERIFY(QFileInfo(logPath() + ".1").size() <= limit);
        QVERIFY(QFileInfo(logPath() + ".1").size() > limit / 2);
        // Lines run on from the old file into the current one, none lost
        // between them, none split.
        const QString old = readAll(logPath() + ".1");
        const QString current = readAll(logPath());
        QVERIFY(current.contains("line 059 "));
        QVERIFY(!current.contains("line 000 "));
        const int lastOld = old.section("line ", -1).left(3).toInt();
        const int firstCurrent = current.section("line ", 1, 1).left(3).toInt();
        QCOMPARE(firstCurrent, lastOld + 1);
        QVERIFY(old.endsWith(filler + "\n"));
        QVERIFY(current.endsWith(filler + "\n"));
    }

    void whatGoesIntoTheFile()
    {
        qCDebug(log::lcApp) << "our debug line";
        qDebug() << "someone else's debug line";
        qWarning() << "a warning of Qt";
        const QString logged = readAll(logPath());
        QVERIFY(logged.contains("debug kelvo.app: our debug line"));
        QVERIFY(!logged.contains("someone else's"));
        QVERIFY(logged.contains("warning default: a warning of Qt"));
        // Continuation lines are indented under their message.
        qCWarning(log::lcDb).noquote() << "first\nsecond";
        QVERIFY(readAll(logPath()).contains("first\n    second\n"));
    }

    void reportedFailureIsLoggedOnce()
    {
        test::TestDatabase t(false);
        // Thrown by a failed statement (logged there) and reported again.
        try {
            t->exec("SELECT * FROM no_such_table");
        } catch (const db::DbError &e) {
            log::dbError(e);
        }
        QCOMPARE(readAll(logPath()).count("kelvo.db: "), 1);
        // Not from a statement: logged when reported.
        log::dbError(db::DbError("unknown table: Foo"));
        log::failure(std::runtime_error("template unreadable"));
        const QString logged = readAll(logPath());
        QCOMPARE(logged.count("kelvo.db: "), 2);
        QVERIFY(logged.contains("kelvo.db: unknown table: Foo"));
        QVERIFY(logged.contains("kelvo.app: template unreadable"));
    }
};

KELVO_TEST_GUILESS_MAIN(TestLog)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_log.moc"
