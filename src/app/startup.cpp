#include "app/startup.h"

#include "app/frmjxcmain.h"
#include "app/frmlogin.h"
#include "core/appcontext.h"
#include "core/helpers.h"
#include "core/inifile.h"
#include "core/loginstate.h"
#include "db/schema.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"

#include <QApplication>
#include <QDir>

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

bool connectDatabase(const IniFile &ini, const QString &exePath)
{
    try {
        auto db = db::Database::open(readConnectionSettings(ini), exePath);
        if (db::schema::currentVersion(*db) < db::schema::latestVersion())
            db::schema::upgrade(*db);
        // The company options must be readable for the whole run.
        db->exec(QStringLiteral("Select * From CompanyTable"));
        setAppDb(std::move(db));
        return true;
    } catch (const db::DbError &e) {
        ui::msgWarning(QStringLiteral("无法连接数据库，请确认资料库配置是否有误！"), e);
        return false;
    }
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
    {
        const IniFile ini(login().ExePath);
        if (!connectDatabase(ini, login().ExePath))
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
