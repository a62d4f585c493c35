// Files that hold the firm's data: private to their owner, written whole or
// not at all, and a settings file that holds one line a key.
#include "core/inifile.h"
#include "core/log.h"
#include "base/privatefile.h"
#include "filelimit.h"

#include <QTemporaryDir>
#include <QtTest>


namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadUser | QFileDevice::WriteUser;

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class TestPrivateFiles : public QObject {
    Q_OBJECT
private slots:
    void writtenFileIsTheOwnersAlone()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("list.csv");
        QVERIFY(!writePrivateFile(path, "a,b\r\n"));
        QCOMPARE(contents(path), QByteArray("a,b\r\n"));
        QCOMPARE(QFileInfo(path).permissions(), kOwnerOnly);
        // Written again over an older file: the new contents, still private.
        QVERIFY(!writePrivateFile(path, "c\r\n"));
        QCOMPARE(contents(path), QByteArray("c\r\n"));
        QCOMPARE(QFileInfo(path).permissions(), kOwnerOnly);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

        const QString folder = dir.filePath("backups/2026");
        QVERIFY(makePrivateFolder(folder));
        QVERIFY(QFileInfo(folder).isDir());
        const auto ownerAll = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        QCOMPARE(QFileInfo(folder).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                 ownerAll);
        QCOMPARE(QFileInfo(dir.filePath("backups")).permissions() &
                     ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                 ownerAll);
    }

    // A write that fails half-way (a full disk, a writer's own failure, a
    // folder that is not there) leaves the older file as it was and nothing
    // of its own behind, and says why.
    void failedWriteKeepsTheOlderFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("stock.csv");
        const QByteArray older(100, 'o');
        QVERIFY(!writePrivateFile(path, older));
        {
            const test::FileSizeLimit limit(1000);
            const FileWriteError e = writePrivateFile(path, QByteArray(5000, 'n'));
            QCOMPARE(e.failure, FileWriteFailure::DiskFull);
        }
        QCOMPARE(contents(path), older);

        const FileWriteError e = writePrivateFileVia(path, [](const QString &temp) {
            QFile f(temp);
            if (f.open(QIODevice::WriteOnly))
                f.write("half");
            return QStringLiteral("the writer gave up");
        });
        QCOMPARE(e.failure, FileWriteFailure::Other);
        QCOMPARE(e.detail, QStringLiteral("the writer gave up"));
        QCOMPARE(contents(path), older);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"stock.csv"});

        const FileWriteError missing = writePrivateFile(dir.filePath("no/such/folder/x.csv"), "x");
        QCOMPARE(missing.failure, FileWriteFailure::NoFolder);
        QVERIFY(!QFileInfo::exists(dir.filePath("no")));
    }

    // The settings file holds one key a line: a value with a line break
    // (a user name, a path, a caption) would write sections of its own,
    // such as a second connection that the next start would use.
    void settingsValueCannotStartLinesOfItsOwn_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("line break in a user name")
            << "Login" << "DefaultUser" << "张三\n[ConnectionString]\nServer=evil.example\nDataBase=x";
        QTest::newRow("carriage return") << "Login" << "DefaultUser" << "张三\r[ConnectionString]";
        QTest::newRow("NUL") << "Login" << "DefaultUser" << QString("a") + QChar(0) + "b";
        QTest::newRow("line separator") << "Login" << "DefaultUser" << QString("a") + QChar(0x2028) + "b";
        QTest::newRow("tab") << "Login" << "DefaultUser" << "a\tb";
        QTest::newRow("key with =") << "Login" << "Default=User" << "x";
        QTest::newRow("section with ]") << "Log]in" << "DefaultUser" << "x";
        QTest::newRow("line break in a section") << "Login\n[ConnectionString" << "Server" << "x";
    }
    void settingsValueCannotStartLinesOfItsOwn()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QTemporaryDir dir;
        {
            QFile f(dir.filePath("kelvojxc.ini"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[ConnectionString]\nServer=\nDataBase=Data/kelvojxc.db\n[Login]\nDefaultUser=李四\n");
        }
        const QByteArray before = contents(dir.filePath("kelvojxc.ini"));
        IniFile ini(dir.path());
        QVERIFY(!ini.writeString(section, key, value));
        QCOMPARE(contents(dir.filePath("kelvojxc.ini")), before);
        IniFile again(dir.path());
        QCOMPARE(again.readString("ConnectionString", "Server"), QString());
        QCOMPARE(again.readString("Login", "DefaultUser"), QStringLiteral("李四"));
        QCOMPARE(again.keys("ConnectionString").size(), 2);
    }

    // The log names statements of the firm: its owner's alone, also when an
    // older version left it readable by all.
    void logIsTheOwnersAlone()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("kelvojxc.log");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("older line\n");
        }
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                        QFileDevice::ReadOther);
        log::installLogFile(dir.path());
        qCWarning(log::lcApp) << "a line";
        log::removeLogFile();
        QCOMPARE(QFileInfo(path).permissions(), kOwnerOnly);
        QVERIFY(contents(path).contains("a line"));

        QVERIFY(QFile::remove(path));
        log::installLogFile(dir.path());
        qCWarning(log::lcApp) << "first line of a new log";
        log::removeLogFile();
        QCOMPARE(QFileInfo(path).permissions(), kOwnerOnly);
    }
};

KELVO_TEST_GUILESS_MAIN(TestPrivateFiles)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_privatefiles.moc"
