/*
 * Reads the database settings, maintains the user's PostgreSQL password file and words a failed
 * connection for the user. The reading functions share one section name, and storeServerPassword
 * writes to the path that passwordFilePath picks, the place where libpq itself looks. The problem
 * text is built only from its arguments and opens no connection.
 */
#include "core/connectionsettings.h"

#include "core/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

namespace kelvo {

QString connectionSection() { return QStringLiteral("ConnectionString"); }

// Only the presence of the section counts; a section with empty values is not treated as a first
// set-up here.
bool needsFirstSetup(const IniFile &ini) { return !ini.hasSection(connectionSection()); }

db::ConnectionSettings readConnectionSettings(const IniFile &ini)
{
    db::ConnectionSettings s;
    s.server = ini.readString(connectionSection(), QStringLiteral("Server"));
    s.database = ini.readString(connectionSection(), QStringLiteral("DataBase"));
    s.user = ini.readString(connectionSection(), QStringLiteral("UserID"));
    s.password = ini.readString(connectionSection(), QStringLiteral("Password"));
    return s;
}

QString passwordFilePath()
{
    // A variable that is set but empty is handled like an unset one and falls through to the
    // platform's default place.
    const QString env = qEnvironmentVariable("PGPASSFILE");
    if (!env.isEmpty())
        return env;
#ifdef Q_OS_WIN
    return QDir(qEnvironmentVariable("APPDATA")).filePath(QStringLiteral("postgresql/pgpass.conf"));
#else
    return QDir::home().filePath(QStringLiteral(".pgpass"));
#endif
}

namespace {
// Backslashes are escaped first; the other way round, the backslash added before a colon would be
// doubled and the colon would split the field again. For example, a:b\c becomes a\:b\\c.
QString pgpassField(QString v)
{
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    v.replace(QLatin1Char(':'), QStringLiteral("\\:"));
    return v;
}
}  // namespace

bool storeServerPassword(const QString &host, int port, const QString &database, const QString &user,
                         const QString &password)
{
    const QString path = passwordFilePath();
    // The closing colon belongs to the key: with it, the entry of user "ann" does not match a line
    // of user "anna".
    const QString key = pgpassField(host) + QLatin1Char(':') + QString::number(port) + QLatin1Char(':') +
                        pgpassField(database) + QLatin1Char(':') + pgpassField(user) + QLatin1Char(':');
    QStringList lines;
    {
        // The braces close the file before it is replaced below. A file that does not exist yet
        // yields no lines, and the result then holds the new entry alone.
        QFile in(path);
        if (in.open(QIODevice::ReadOnly | QIODevice::Text)) {
            QTextStream ts(&in);
            while (!ts.atEnd()) {
                const QString line = ts.readLine();
                if (!line.startsWith(key))
                    lines << line;
            }
        }
    }
    lines << key + pgpassField(password);
    // QSaveFile does not create folders, so the directory has to exist before it opens.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Writes go to a temporary file that takes the real name on commit, so a failure before that
    // leaves the old entries in place.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    // Owner-only before anything is written: libpq ignores a file that
    // others can read.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    // Also fails when an earlier write did, which is why the result of write is not tested on its
    // own.
    if (!out.commit())
        return false;
    // False at this point means the permissions could not be set; the new entry is already stored.
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString connectionProblemText(db::ConnectProblem problem, const db::ConnectionSettings &s, const QString &exePath,
                              const QString &refusal)
{
    const QString database = s.database.trimmed();
    // Embedded settings name a file, so they are answered before the server text is parsed.
    if (s.isEmbedded()) {
        QString path = database;
        // A relative path is shown in full, so the user sees where the file was expected:
        // data/a.db with exePath /opt/app becomes /opt/app/data/a.db. Without exePath it stays
        // relative.
        if (QFileInfo(path).isRelative() && !exePath.isEmpty())
            path = QDir(exePath).filePath(path);
        path = QDir::toNativeSeparators(path);
        if (problem == db::ConnectProblem::NoDatabase)
            return QStringLiteral("数据库文件【%1】不存在，请检查数据库路径。").arg(path);
        return QStringLiteral("文件【%1】不是本系统的数据库，请检查数据库路径。").arg(path);
    }
    QString host;
    // PostgreSQL's default port, as the starting value for splitServer.
    int port = 5432;
    db::Database::splitServer(s.server, host, port);
    const QString server = QStringLiteral("%1，端口%2").arg(host).arg(port);
    switch (problem) {
    case db::ConnectProblem::None: return {};
    case db::ConnectProblem::NoServer:
        return QStringLiteral("无法连接到数据库服务器【%1】：请检查服务器名称和端口是否正确，"
                              "数据库服务器是否已启动，网络是否畅通。")
            .arg(server);
    case db::ConnectProblem::ServerNotReady:
        return QStringLiteral("数据库服务器【%1】现在不接受连接（可能正在启动或关闭），请稍候再试。").arg(server);
    case db::ConnectProblem::LoginRefused:
        return QStringLiteral("数据库服务器拒绝了数据库用户【%1】的登录：请检查数据库用户和数据库密码是否正确。")
            .arg(s.user.trimmed());
    case db::ConnectProblem::NoDatabase:
        return QStringLiteral("数据库服务器上没有数据库【%1】，或数据库用户【%2】无权使用它：请检查数据库名称。")
            .arg(database, s.user.trimmed());
    case db::ConnectProblem::NotProgramDatabase:
        return QStringLiteral("数据库【%1】不是本系统的数据库：请检查数据库名称。").arg(database);
    case db::ConnectProblem::NoTableRight:
        return QStringLiteral("数据库用户【%1】无权读取数据库【%2】的资料表：请数据库管理员把资料表的权限授予该用户，"
                              "或以资料表的所有者登录。")
            .arg(s.user.trimmed(), database);
    case db::ConnectProblem::LoginRights: return refusal;
    }
    // The switch has no default label, so a compiler can warn when a new problem is left without a
    // text; a value outside the enumerators ends here with an empty one.
    return {};
}

}  // namespace kelvo
