#pragma once
// A PostgreSQL cluster of the test's own in a temporary folder, reached
// through its socket folder only (no TCP port). Unlike the shared test
// server it may be stopped and started again while the test runs (a server
// restart under a running program), made with other initdb arguments (a
// default locale of its own), or made to ask for a password.
//
//   test::PrivateCluster pg;
//   QVERIFY2(pg.isUp(), qPrintable(pg.error()));
//   const QString name = pg.createProgramDatabase();
//   auto db = pg.open(name);
//   pg.stop(); ... pg.start();
//
// initdb runs once for each set of its arguments: its data folder is kept
// and every cluster that asks for the same starts as a copy of it (in
// TMPDIR, for every test process of a run of scripts/test.sh, which removes
// that folder at the end; otherwise for this process). A class that needs
// many clusters alike (one for each test) makes one, sets it up, stops it
// and takes copyOf() it for each test.

#include "db/database.h"

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace kelvo::test {

class PrivateCluster {
public:
    // password: when set, every login must give it (scram-sha-256).
    // serverSettings: "name=value" settings the server starts with (a small
    // max_connections).
    explicit PrivateCluster(const QStringList &initdbArgs = {}, const QString &password = {},
                            const QStringList &serverSettings = {});
    ~PrivateCluster();
    // A cluster of its own whose data folder starts as a copy of the given
    // one's, which must be stopped; it starts with the same settings and
    // password.
    static std::unique_ptr<PrivateCluster> copyOf(const PrivateCluster &stopped);
    PrivateCluster(const PrivateCluster &) = delete;
    PrivateCluster &operator=(const PrivateCluster &) = delete;

    bool isUp() const { return m_up; }
    QString error() const { return m_error; }
    QString host() const { return m_dir.path(); }
    int port() const { return m_port; }
    QString user() const;
    // "host:port" as the settings file writes a server.
    QString server() const { return host() + QLatin1Char(':') + QString::number(port()); }

    // A fast stop: the server ends every session at once, as a restart does.
    bool stop();
    bool start();
    // Stops every process of the server where it stands (SIGSTOP), as a
    // server machine that hangs: nothing answers, nothing is ended; resume()
    // lets them go on. The destructor resumes a paused server. Needs the
    // server's user or root.
    bool pause();
    bool resume();

    std::unique_ptr<db::Database> open(const QString &database, const QString &password = {}) const;
    // A database with the program's whole schema and default rows; returns
    // its name.
    QString createProgramDatabase(const QString &name = QStringLiteral("kelvojxc"));

private:
    PrivateCluster(const QString &password, const QStringList &serverSettings);
    bool prepare();
    bool makeData(const QStringList &initdbArgs);
    bool copyData(const QString &from);
    QString data() const { return m_dir.filePath(QStringLiteral("data")); }
    bool run(const QString &program, const QStringList &args);
    QTemporaryDir m_dir;
    QString m_bin;
    QString m_error;
    QString m_password;
    QStringList m_settings;
    int m_port = 0;
    bool m_up = false;
    bool signalServer(int signal);
    bool m_paused = false;
};

}  // namespace kelvo::test
