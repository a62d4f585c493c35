#include "app/startup.h"

#include "app/frmjxcmain.h"
#include "app/frmlogin.h"
#include "core/appcontext.h"
#include "core/helpers.h"
#include "core/inifile.h"
#include "core/log.h"
#include "core/loginstate.h"
#include "db/schema.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

namespace kelvo::app {

namespace {
FirstSetupDialog g_firstSetup;
FormOpener g_formOpener;
const QString kSection = QStringLiteral("ConnectionString");
}  // namespace

void setFirstSetupDialog(FirstSetupDialog dialog) { g_firstSetup = std::move(dialog); }
void setStartupFormOpener(FormOpener opener) { g_formOpener = std::move(opener); }

bool needsFirstSetup(const IniFile &ini) { return !ini.hasSection(kSection); }

db::ConnectionSettings readConnectionSettings(const IniFile &ini)
{
    db::ConnectionSettings s;
    s.server = ini.readString(kSection, QStringLiteral("Server"));
    s.database = ini.readString(kSection, QStringLiteral("DataBase"));
    s.user = ini.readString(kSection, QStringLiteral("UserID"));
    s.password = ini.readString(kSection, QStringLiteral("Password"));
    return s;
}

QString passwordFilePath()
{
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
    const QString key = pgpassField(host) + QLatin1Char(':') + QString::number(port) + QLatin1Char(':') +
                        pgpassField(database) + QLatin1Char(':') + pgpassField(user) + QLatin1Char(':');
    QStringList lines;
    {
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
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    // Owner-only before anything is written: libpq ignores a file that
    // others can read.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    if (!out.commit())
        return false;
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString connectionProblemText(db::ConnectProblem problem, const db::ConnectionSettings &s, const QString &exePath)
{
    const QString database = s.database.trimmed();
    if (s.isEmbedded()) {
        QString path = database;
        if (QFileInfo(path).isRelative() && !exePath.isEmpty())
            path = QDir(exePath).filePath(path);
        path = QDir::toNativeSeparators(path);
        if (problem == db::ConnectProblem::NoDatabase)
            return QStringLiteral("数据库文件【%1】不存在，请检查数据库路径。").arg(path);
        return QStringLiteral("文件【%1】不是本系统的数据库，请检查数据库路径。").arg(path);
    }
    QString host;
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
    }
    return {};
}

bool connectDatabase(const IniFile &ini, const QString &exePath)
{
    const db::ConnectionSettings settings = readConnectionSettings(ini);
    try {
        auto db = db::Database::open(settings, exePath);
        if (db::schema::currentVersion(*db) < db::schema::latestVersion())
            db::schema::upgrade(*db);
        // The company options must be readable for the whole run.
        db->exec(QStringLiteral("Select * From CompanyTable"));
        setAppDb(std::move(db));
    } catch (const db::DbError &e) {
        log::failure(e);
        db::ConnectProblem problem = db::checkConnection(settings, exePath);
        // It opens and holds the schema: the failure came later (the upgrade).
        const QString reason = problem == db::ConnectProblem::None
                                   ? QStringLiteral("数据库升级失败，详细原因已记入日志文件kelvojxc.log。")
                                   : connectionProblemText(problem, settings, exePath);
        ui::msgDetailed(QStringLiteral("无法连接数据库，请确认资料库配置是否有误！"), reason, ui::MsgIcon::Warning, false);
        return false;
    }
    // A password an older version kept in the settings file goes into the
    // user's own password file, readable by nobody else.
    if (!settings.isEmbedded() && ini.hasKey(kSection, QStringLiteral("Password"))) {
        QString host;
        int port = 5432;
        db::Database::splitServer(settings.server, host, port);
        bool moved = settings.password.isEmpty() ||
                     storeServerPassword(host, port, settings.database.trimmed(), settings.user.trimmed(),
                                         settings.password);
        if (moved)
            IniFile(exePath).deleteKey(kSection, QStringLiteral("Password"));
    }
    return true;
}

QStringList startupForms(const IniFile &ini, const std::function<bool(const QString &)> &hasPermission)
{
    QStringList out;
    for (const QString &form : {QStringLiteral("FrmItemMinStocks"), QStringLiteral("FrmFindItemMaxStocks"),
                                QStringLiteral("FrmFindLS")}) {
        if (hasPermission(form) && ini.readBool(form, QStringLiteral("StarShow"), false))
            out << form;
    }
    return out;
}

void openStartupForms()
{
    const IniFile ini(login().ExePath);
    const QStringList forms = startupForms(ini, [](const QString &f) { return HasPermission(f); });
    if (g_formOpener)
        for (const QString &f : forms)
            g_formOpener(f);
}

int runProgram(QApplication &app)
{
    // No display name: the window system would append it to every title.
    app.setApplicationName(QStringLiteral("kelvojxc"));
    login().ExePath = QDir(QCoreApplication::applicationDirPath()).absolutePath() + QLatin1Char('/');

    {
        const IniFile ini(login().ExePath);
        if (needsFirstSetup(ini) && g_firstSetup) {
            if (g_firstSetup())
                ui::msgInfo(QStringLiteral("数据库文件已成功创建，请您重新启动Kelvo进销存软件！"));
            return 0;
        }
    }

    auto main = std::make_unique<TFrmJxcMain>();
    // Settings that do not connect (a moved server, a changed password) can
    // be set again here, as often as needed.
    while (!connectDatabase(IniFile(login().ExePath), login().ExePath)) {
        if (!g_firstSetup || !ui::msgQuestion(QStringLiteral("是否重新设置数据库连接？")) || !g_firstSetup())
            return 0;
    }
    {
        TFrmLogin dlg;
        if (dlg.exec() != QDialog::Accepted) {
            main.reset();
            closeAppDb();
            return 0;
        }
    }
    // The navigation page opens without the permission test.
    if (g_formOpener && ui::ScreenRegistry::instance().contains(QStringLiteral("FrmNav")))
        g_formOpener(QStringLiteral("FrmNav"));
    // The StarShow query forms open from the main window's first show, once
    // the business date and the company options are loaded.
    main->showMaximized();
    const int rc = app.exec();
    main.reset();
    closeAppDb();
    return rc;
}

}  // namespace kelvo::app
