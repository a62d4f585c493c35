#include "app/startup.h"

#include "app/frmjxcmain.h"
#include "app/frmlogin.h"
#include "core/appcontext.h"
#include "core/connectionsettings.h"
#include "core/helpers.h"
#include "core/inifile.h"
#include "core/log.h"
#include "platform/dbbusywait.h"
#include "platform/session.h"
#include "db/backup.h"
#include "db/schema.h"
#include "platform/firstsetup.h"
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
FormOpener g_formOpener;
}  // namespace

void setStartupFormOpener(FormOpener opener) { g_formOpener = std::move(opener); }

bool connectDatabase(const IniFile &ini, const QString &exePath)
{
    const db::ConnectionSettings settings = readConnectionSettings(ini);
    try {
        auto db = db::Database::open(settings, exePath);
        // Another workstation replaces the database by a backup: nobody
        // works on it until that is done.
        if (db::backup::restoreRunning(*db)) {
            ui::msgDetailed(QStringLiteral("无法连接数据库，请确认资料库配置是否有误！"),
                            QStringLiteral("另一个工作站正在恢复数据库，请等恢复完成后再启动本程序。"),
                            ui::MsgIcon::Warning, false);
            return false;
        }
        if (db::schema::currentVersion(*db) < db::schema::latestVersion())
            db::schema::upgrade(*db);
        // The company options must be readable for the whole run.
        db->exec(QStringLiteral("Select * From CompanyTable"));
        setAppDb(std::move(db));
    } catch (const db::DbError &e) {
        log::failure(e);
        if (e.isDiskFull()) {
            ui::msgDetailed(QStringLiteral("无法连接数据库，请确认资料库配置是否有误！"),
                            QStringLiteral("磁盘空间不足：数据库所在的磁盘已满，请清理磁盘空间后再启动本程序。"),
                            ui::MsgIcon::Warning, false);
            return false;
        }
        QString refusal;
        db::ConnectProblem problem = db::checkConnection(settings, exePath, &refusal);
        // It opens and holds the schema: the failure came later (the upgrade).
        const QString reason = problem == db::ConnectProblem::None
                                   ? QStringLiteral("数据库升级失败，详细原因已记入日志文件kelvojxc.log。")
                                   : connectionProblemText(problem, settings, exePath, refusal);
        ui::msgDetailed(QStringLiteral("无法连接数据库，请确认资料库配置是否有误！"), reason, ui::MsgIcon::Warning, false);
        return false;
    }
    // A password an older version kept in the settings file goes into the
    // user's own password file, readable by nobody else.
    if (!settings.isEmbedded() && ini.hasKey(connectionSection(), QStringLiteral("Password"))) {
        QString host;
        int port = 5432;
        db::Database::splitServer(settings.server, host, port);
        bool moved = settings.password.isEmpty() ||
                     storeServerPassword(host, port, settings.database.trimmed(), settings.user.trimmed(),
                                         settings.password);
        if (moved)
            IniFile(exePath).deleteKey(connectionSection(), QStringLiteral("Password"));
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

void removeKilledRunLeftovers(const QString &exePath)
{
    const IniFile ini(exePath);
    QString folder = ini.readString(connectionSection(), QStringLiteral("BackupPath")).trimmed();
    if (folder.isEmpty())
        folder = QStringLiteral("Backup");
    db::backup::removeLeftovers(QDir::cleanPath(QDir(exePath).absoluteFilePath(folder)));
}

int runProgram(QApplication &app)
{
    // No display name: the window system would append it to every title.
    app.setApplicationName(QStringLiteral("kelvojxc"));
    login().ExePath = QDir(QCoreApplication::applicationDirPath()).absolutePath() + QLatin1Char('/');
    // What a backup or restore of a run that was killed left behind (a
    // tool's password file above all) goes before anything else.
    removeKilledRunLeftovers(login().ExePath);

    {
        const IniFile ini(login().ExePath);
        if (needsFirstSetup(ini) && ui::firstSetupDialog()) {
            if (ui::firstSetupDialog()())
                ui::msgInfo(QStringLiteral("数据库设置已完成，请您重新启动Kelvo进销存软件！"));
            return 0;
        }
    }

    // A statement the server is still working on past the bound of an
    // answer shows its time and 取消 instead of a frozen window.
    ui::installDbBusyWait();
    auto main = std::make_unique<TFrmJxcMain>();
    // Settings that do not connect (a moved server, a changed password) can
    // be set again here, as often as needed.
    while (!connectDatabase(IniFile(login().ExePath), login().ExePath)) {
        if (!ui::firstSetupDialog() || !ui::msgQuestion(QStringLiteral("是否重新设置数据库连接？")) || !ui::firstSetupDialog()())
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
