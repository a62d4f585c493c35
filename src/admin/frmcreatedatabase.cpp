#include "admin/frmcreatedatabase.h"

#include "app/startup.h"
#include "core/defaults.h"
#include "core/inifile.h"
#include "core/loginstate.h"
#include "db/admin.h"
#include "db/database.h"
#include "db/schema.h"
#include "platform/messagebox.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace kelvo::admin {

namespace {

const QString kSection = QStringLiteral("ConnectionString");
const QString kWebSite = QStringLiteral("www.kelvojxc.example");
const QString kDownload = QStringLiteral("https://www.postgresql.org/download/");

const QString kConnectFailed =
    QStringLiteral("数据库服务器、数据库用户名或数据库密码录入有误或没有安装PostgreSQL数据服务器！");
const QString kCreateFailed = QStringLiteral("创建数据库时发生错误,请您查阅数据库安装帮助文件！");

// A message with the reason the database gave on its second line.
QString withReason(const QString &text, const std::exception &e)
{
    QString reason;
    if (const auto *dbe = dynamic_cast<const db::DbError *>(&e))
        reason = dbe->message();
    else
        reason = QString::fromUtf8(e.what());
    // libpq indents its hint lines with tabs.
    QStringList lines;
    for (const QString &line : reason.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    return lines.isEmpty() ? text : text + QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
}

QString pgpassField(QString v)
{
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    v.replace(QLatin1Char(':'), QStringLiteral("\\:"));
    return v;
}

QString defaultFolder()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty())
        dir = login().ExePath + QStringLiteral("DataBase");
    return QDir::toNativeSeparators(dir);
}

}  // namespace

TfrmCreateDataBase::TfrmCreateDataBase(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCreateDataBase"));
    setWindowTitle(QStringLiteral("Kelvo进销存系统(%1)").arg(kWebSite));
    setModal(true);

    auto *outer = new QVBoxLayout(this);
    Label8 = new QLabel(QStringLiteral("第一次使用本系统，您必需创建一个数据库"), this);
    Label8->setObjectName(QStringLiteral("Label8"));
    QFont f = Label8->font();
    f.setBold(true);
    Label8->setFont(f);
    outer->addWidget(Label8);

    Label1 = new QLabel(QStringLiteral("使用本机数据库无需另外安装数据库软件；使用PostgreSQL数据库服务器前请确保服务器已安装，"
                                       "如果您电脑中没有安装此数据库，请您点击【数据库下载】进行下载数据库安装程序。"
                                       "安装或使用过程中如有任何问题敬请联络我们。"),
                        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    outer->addWidget(Label1);

    rbEmbedded = new QRadioButton(QStringLiteral("本机数据库(随程序提供，无需安装数据库服务器)"), this);
    rbEmbedded->setObjectName(QStringLiteral("rbEmbedded"));
    rbServer = new QRadioButton(QStringLiteral("PostgreSQL数据库服务器"), this);
    rbServer->setObjectName(QStringLiteral("rbServer"));
    outer->addWidget(rbEmbedded);
    outer->addWidget(rbServer);

    auto *grid = new QGridLayout;
    int row = 0;
    auto addEdit = [&](const QString &name, const QString &label, QLineEdit *&edit, const QString &note = {}) {
        auto *l = new QLabel(label, this);
        edit = new QLineEdit(this);
        edit->setObjectName(name);
        grid->addWidget(l, row, 0);
        grid->addWidget(edit, row, 1);
        if (!note.isEmpty())
            grid->addWidget(new QLabel(note, this), row, 2);
        ++row;
    };
    addEdit(QStringLiteral("Edit5"), QStringLiteral("服务器名称"), Edit5, QStringLiteral("电脑名称或IP地址"));
    addEdit(QStringLiteral("Edit1"), QStringLiteral("数据库名称"), Edit1);
    addEdit(QStringLiteral("Edit2"), QStringLiteral("数据库用户"), Edit2);
    addEdit(QStringLiteral("Edit3"), QStringLiteral("数据库密码"), Edit3);
    Edit3->setEchoMode(QLineEdit::Password);
    chkSavePassword = new QCheckBox(QStringLiteral("将密码保存在配置文件中"), this);
    chkSavePassword->setObjectName(QStringLiteral("chkSavePassword"));
    grid->addWidget(chkSavePassword, row++, 1);
    addEdit(QStringLiteral("Edit4"), QStringLiteral("数据库路径"), Edit4);
    Edit4->setReadOnly(true);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("..."));
    grid->addWidget(SpeedButton1, row - 1, 2);
    outer->addLayout(grid);

    chk1 = new QCheckBox(QStringLiteral("系统数据库已存在(指安装过Kelvo进销系统)"), this);
    chk1->setObjectName(QStringLiteral("chk1"));
    outer->addWidget(chk1);

    auto *buttons = new QHBoxLayout;
    BitBtn3 = new QPushButton(QStringLiteral("数据库下载"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("取消"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    buttons->addWidget(BitBtn3);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    outer->addLayout(buttons);

    connect(BitBtn1, &QPushButton::clicked, this, &TfrmCreateDataBase::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn3, &QPushButton::clicked, this, &TfrmCreateDataBase::BitBtn3Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &TfrmCreateDataBase::SpeedButton1Click);
    connect(rbEmbedded, &QRadioButton::toggled, this, &TfrmCreateDataBase::updateMode);

    // Initial values: only the user's own defaults, never a password.
    Edit5->setText(qEnvironmentVariable("PGHOST"));
    Edit1->setText(QStringLiteral("kelvojxc"));
    QString user = qEnvironmentVariable("PGUSER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
    Edit2->setText(user);
    Edit4->setText(defaultFolder());
    rbEmbedded->setChecked(true);
    updateMode();
}

void TfrmCreateDataBase::updateMode()
{
    const bool embedded = rbEmbedded->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(Edit5), static_cast<QWidget *>(Edit1), static_cast<QWidget *>(Edit2),
                       static_cast<QWidget *>(Edit3), static_cast<QWidget *>(chkSavePassword)})
        w->setEnabled(!embedded);
    Edit4->setEnabled(embedded);
    SpeedButton1->setEnabled(embedded);
}

void TfrmCreateDataBase::SpeedButton1Click()
{
    const QString dir = QFileDialog::getExistingDirectory(this, QString(), Edit4->text());
    if (!dir.isEmpty())
        Edit4->setText(QDir::toNativeSeparators(dir));
}

void TfrmCreateDataBase::BitBtn3Click() { QDesktopServices::openUrl(QUrl(kDownload)); }

bool TfrmCreateDataBase::checkInputs()
{
    auto refuse = [this](QLineEdit *edit, const QString &text) {
        ui::msgWarning(text, this);
        edit->setFocus();
        return false;
    };
    if (rbServer->isChecked()) {
        if (Edit5->text().trimmed().isEmpty())
            return refuse(Edit5, QStringLiteral("服务器名称不可为空，请您重新录入！"));
        if (Edit1->text().trimmed().isEmpty())
            return refuse(Edit1, QStringLiteral("数据库名称不可为空，请您重新录入！"));
        if (Edit2->text().trimmed().isEmpty())
            return refuse(Edit2, QStringLiteral("数据库用户不可为空，请您重新录入！"));
    } else if (Edit4->text().trimmed().isEmpty()) {
        return refuse(Edit4, QStringLiteral("数据库路径不可为空，您必需选择一个合法的路径！"));
    }
    return true;
}

QString TfrmCreateDataBase::passwordFilePath()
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

bool TfrmCreateDataBase::storeServerPassword(const QString &host, int port, const QString &database,
                                             const QString &user, const QString &password)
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

bool TfrmCreateDataBase::saveSettings(const QString &server, const QString &database, const QString &user)
{
    IniFile ini(login().ExePath);
    const QString password = Edit3->text();
    bool ok = ini.writeString(kSection, QStringLiteral("Server"), server) &&
              ini.writeString(kSection, QStringLiteral("DataBase"), database) &&
              ini.writeString(kSection, QStringLiteral("UserID"), user);
    if (!ok)
        return false;
    if (rbServer->isChecked() && chkSavePassword->isChecked())
        return ini.writeString(kSection, QStringLiteral("Password"), password);
    ok = ini.deleteKey(kSection, QStringLiteral("Password"));
    if (ok && rbServer->isChecked() && !password.isEmpty()) {
        QString host;
        int port = 5432;
        db::Database::splitServer(server, host, port);
        ok = storeServerPassword(host, port, database, user, password);
    }
    return ok;
}

bool TfrmCreateDataBase::createEmbedded(const QString &folder)
{
    const QString source = login().ExePath + QStringLiteral("Data/") + databaseFileName();
    const QString target = QDir(QDir::fromNativeSeparators(folder)).absoluteFilePath(databaseFileName());
    if (QFileInfo::exists(target)) {
        ui::msgWarning(QStringLiteral("数据库文件【%1】已存在，系统不会覆盖它。请选择其它路径，或勾选“系统数据库已存在”。")
                           .arg(QDir::toNativeSeparators(target)),
                       this);
        return false;
    }
    if (!QFileInfo::exists(source) || !QDir().mkpath(QFileInfo(target).absolutePath()) ||
        !QFile::copy(source, target)) {
        ui::msgWarning(kCreateFailed, this);
        return false;
    }
    QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    try {
        // The copy is brought to this program's schema and opens the
        // current year for audits.
        auto db = db::Database::openSqlite(target);
        if (db::schema::currentVersion(*db) < db::schema::latestVersion())
            db::schema::upgrade(*db);
        ensureOpenYear(*db, QDate::currentDate().year());
    } catch (const std::exception &e) {
        QFile::remove(target);
        ui::msgWarning(withReason(kCreateFailed, e), this);
        return false;
    }
    if (!saveSettings(QString(), QDir::toNativeSeparators(target), QString())) {
        ui::msgWarning(kCreateFailed, this);
        return false;
    }
    return true;
}

bool TfrmCreateDataBase::createOnServer()
{
    QString host;
    int port = 5432;
    db::Database::splitServer(Edit5->text(), host, port);
    const QString name = Edit1->text().trimmed();
    const QString user = Edit2->text().trimmed();
    const QString password = Edit3->text();

    std::unique_ptr<db::Database> maint;
    try {
        maint = db::Database::openPostgres(host, port, QStringLiteral("postgres"), user, password);
    } catch (const std::exception &e) {
        ui::msgWarning(withReason(kConnectFailed, e), this);
        return false;
    }
    try {
        if (db::serverDatabaseExists(*maint, name)) {
            ui::msgWarning(QStringLiteral("数据库【%1】已存在，系统不会覆盖它。请换一个数据库名称，或勾选“系统数据库已存在”。")
                               .arg(name),
                           this);
            return false;
        }
        db::createServerDatabase(*maint, name);
    } catch (const std::exception &e) {
        ui::msgWarning(withReason(kCreateFailed, e), this);
        return false;
    }
    try {
        auto db = db::Database::openPostgres(host, port, name, user, password);
        createDatabaseContents(*db, QDate::currentDate());
    } catch (const std::exception &e) {
        // Take the half-made database away again so that a retry can work.
        try {
            db::dropServerDatabase(*maint, name);
        } catch (...) {
        }
        ui::msgWarning(withReason(kCreateFailed, e), this);
        return false;
    }
    if (!saveSettings(Edit5->text().trimmed(), name, user)) {
        ui::msgWarning(kCreateFailed, this);
        return false;
    }
    return true;
}

void TfrmCreateDataBase::BitBtn1Click()
{
    if (!checkInputs())
        return;
    const bool embedded = rbEmbedded->isChecked();
    if (chk1->isChecked()) {
        // An existing database: only its settings are recorded.
        bool ok;
        if (embedded) {
            const QString file =
                QDir(QDir::fromNativeSeparators(Edit4->text().trimmed())).absoluteFilePath(databaseFileName());
            ok = saveSettings(QString(), QDir::toNativeSeparators(file), QString());
        } else {
            ok = saveSettings(Edit5->text().trimmed(), Edit1->text().trimmed(), Edit2->text().trimmed());
        }
        if (!ok) {
            ui::msgWarning(kCreateFailed, this);
            return;
        }
        ui::msgInfo(QStringLiteral("数据库设置成功！"), this);
        accept();
        return;
    }
    const bool ok = embedded ? createEmbedded(Edit4->text().trimmed()) : createOnServer();
    if (!ok)
        return;
    ui::msgInfo(QStringLiteral("数据库成功创建！"), this);
    accept();
}

bool runFirstSetup()
{
    TfrmCreateDataBase dlg;
    return dlg.exec() == QDialog::Accepted;
}

}  // namespace kelvo::admin

// Registered once the application object exists, so that the order in which
// static objects of different files are built does not matter.
static void kelvoRegisterFirstSetup() { kelvo::app::setFirstSetupDialog(&kelvo::admin::runFirstSetup); }
Q_COREAPP_STARTUP_FUNCTION(kelvoRegisterFirstSetup)

#include "moc_frmcreatedatabase.cpp"
