/*
 * Sets up the program's data source through a dialog, for either an embedded SQLite file or a
 * PostgreSQL database. The OK handler validates the fields and then takes one of three routes:
 * copy the shipped file, create on the server, or record what exists. All three end in
 * saveSettings, so the settings file changes only after the database has been opened or filled.
 * The server routes share fillWhenEmpty for a database that is there but empty, and m_filled
 * carries that fact back to the closing message. Each failure shows its own message and returns
 * false, which leaves the dialog open for another try.
 */
#include "admin/frmcreatedatabase.h"

#include "core/helpers.h"
#include "base/privatefile.h"
#include "core/connectionsettings.h"
#include "platform/firstsetup.h"
#include "core/defaults.h"
#include "core/inifile.h"
#include "core/log.h"
#include "platform/session.h"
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

// startFromStoredSettings looks for this section and saveSettings writes it. If the two named
// different sections, a finished set-up would not be found again.
const QString kSection = QStringLiteral("ConnectionString");
const QString kWebSite = QStringLiteral("www.kelvojxc.example");
const QString kDownload = QStringLiteral("https://www.postgresql.org/download/");

// First line of the message for a refused server connection; refuseConnection puts what to check
// below it.
const QString kConnectFailed =
    QStringLiteral("数据库服务器、数据库用户名或数据库密码录入有误或没有安装PostgreSQL数据服务器！");
const QString kCreateFailed = QStringLiteral("创建数据库时发生错误！");
// Used as the second line only where log::failure has just recorded the exception, so the text
// holds true when the user reads it.
const QString kLogged = QStringLiteral("详细原因已记入程序目录中的日志文件kelvojxc.log。");

// A message with what to check on its second line.
QString withHint(const QString &text, const QString &hint) { return text + QLatin1Char('\n') + hint; }

// Proposes a folder for the embedded database. QStandardPaths returns an empty string when it
// cannot determine a location, so each further choice is tried only after the one before came back
// empty.
QString defaultFolder()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Last resort, beside the program. ExePath is joined without a separator here and in
    // createEmbedded, so it has to end with one.
    if (dir.isEmpty())
        dir = login().ExePath + QStringLiteral("DataBase");
    return QDir::toNativeSeparators(dir);
}

}  // namespace

// Builds the widgets, connects them and then fills in the defaults. startFromStoredSettings may
// replace some of these afterwards, so it has to run on a finished dialog.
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
    // Adds one labelled line to the grid and moves row on. The edit is passed as a reference to
    // the member pointer, because the lambda itself creates the widget and stores it there.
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
    chkSavePassword = new QCheckBox(QStringLiteral("记住数据库密码"), this);
    chkSavePassword->setObjectName(QStringLiteral("chkSavePassword"));
    chkSavePassword->setToolTip(QStringLiteral("密码存入本机当前用户的PostgreSQL密码文件，其他用户无法读取；"
                                               "配置文件中不保存密码。"));
    chkSavePassword->setChecked(true);
    // The four server fields took rows 0 to 3, so the check box lands in row 4, and row++ leaves 5
    // for the folder field.
    grid->addWidget(chkSavePassword, row++, 1);
    addEdit(QStringLiteral("Edit4"), QStringLiteral("数据库路径"), Edit4);
    // Read-only, so the folder comes from the default, the stored settings or the folder picker,
    // not from typing.
    Edit4->setReadOnly(true);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("..."));
    // addEdit has already moved row on to 6, so row - 1 puts the button in row 5, beside the
    // folder field.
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
    // One radio button is enough to watch: the two share a parent and exclude each other, so
    // choosing the server also toggles this one off.
    connect(rbEmbedded, &QRadioButton::toggled, this, &TfrmCreateDataBase::updateMode);

    // Initial values: only the user's own defaults, never a password.
    Edit5->setText(qEnvironmentVariable("PGHOST"));
    Edit1->setText(QStringLiteral("kelvojxc"));
    // PGUSER comes first, as PostgreSQL's own tools read it. An empty value counts as missing
    // here; after that USER is taken, and USERNAME only when USER is not set at all.
    QString user = qEnvironmentVariable("PGUSER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
    Edit2->setText(user);
    Edit4->setText(defaultFolder());
    rbEmbedded->setChecked(true);
    // Called directly as well, so that the enabled fields match the mode without depending on the
    // toggled signal having fired.
    updateMode();
}

// Overwrites the constructor's defaults with the stored values. Without the section it returns
// before touching a widget, so a first start keeps the defaults and the first-use heading.
bool TfrmCreateDataBase::startFromStoredSettings()
{
    const IniFile ini(login().ExePath);
    if (!ini.hasSection(kSection))
        return false;
    const db::ConnectionSettings stored = readConnectionSettings(ini);
    Label8->setText(QStringLiteral("无法使用现有的数据库设置连接数据库，请您检查后重新设置"));
    // Recording an existing database is the likely wish here, and it keeps OK from trying to
    // create one that is already there.
    chk1->setChecked(true);
    if (stored.isEmbedded()) {
        // A relative path counts from the program folder, and only the folder is shown because
        // enteredSettings adds the file name again. With the program in /opt/kelvo,
        // "data/kelvojxc.db" shows as /opt/kelvo/data. An empty entry leaves the default folder
        // standing.
        if (!stored.database.trimmed().isEmpty())
            Edit4->setText(QDir::toNativeSeparators(
                QFileInfo(QDir(login().ExePath).filePath(stored.database.trimmed())).absolutePath()));
    } else {
        // Also unticks rbEmbedded. The password field is left empty, so the user has to enter a
        // password again if one is to be used from the dialog.
        rbServer->setChecked(true);
        Edit5->setText(stored.server);
        Edit1->setText(stored.database);
        Edit2->setText(stored.user);
    }
    updateMode();
    return true;
}

// Enables the fields of the chosen mode only. Disabled fields keep their text, so switching back
// and forth loses nothing, and checkInputs uses the enabled state to skip them in its control
// character test.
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
    // An empty result means the picker was cancelled; the folder shown before then stays.
    if (!dir.isEmpty())
        Edit4->setText(QDir::toNativeSeparators(dir));
}

void TfrmCreateDataBase::BitBtn3Click() { QDesktopServices::openUrl(QUrl(kDownload)); }

// Stops at the first field that fails, warns and puts the focus there. It must pass before
// enteredSettings is used, which does no checks of its own.
bool TfrmCreateDataBase::checkInputs()
{
    auto refuse = [this](QLineEdit *edit, const QString &text) {
        ui::msgWarning(text, this);
        edit->setFocus();
        return false;
    };
    // Blanks are trimmed before the test, just as enteredSettings trims them, so a name of spaces
    // only is refused. The password may be empty, since a server can accept a login without one.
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
    // What is kept in the settings file and in the password file is one
    // line a value.
    for (QLineEdit *edit : {Edit5, Edit1, Edit2, Edit3, Edit4})
        if (edit->isEnabled() && (hasControlCharacters(edit->text()) || !edit->text().isValidUtf16()))
            return refuse(edit, QStringLiteral("录入的内容中含有换行等控制字符，请您重新录入！"));
    return true;
}

// Turns the fields into settings for the chosen mode. For the embedded engine only the database
// path is set; server, user and password stay as the defaults of the structure.
db::ConnectionSettings TfrmCreateDataBase::enteredSettings() const
{
    db::ConnectionSettings c;
    if (rbServer->isChecked()) {
        c.server = Edit5->text().trimmed();
        c.database = Edit1->text().trimmed();
        c.user = Edit2->text().trimmed();
        // Not trimmed, unlike the other fields, because blanks at either end can belong to a
        // password.
        c.password = Edit3->text();
    } else {
        // Builds the same path as createEmbedded: the folder /home/shop/data gives
        // /home/shop/data/kelvojxc.db.
        c.database = QDir::toNativeSeparators(
            QDir(QDir::fromNativeSeparators(Edit4->text().trimmed())).absoluteFilePath(databaseFileName()));
    }
    return c;
}

// Returns false in every case so that a caller can show the message and leave with one return
// statement. The refusal text is passed on to connectionProblemText for either kind of message.
bool TfrmCreateDataBase::refuseConnection(const QString &text, db::ConnectProblem problem, const QString &refusal)
{
    // A login the program turns away for its rights is no typing error:
    // its own reason is all the message says.
    if (problem == db::ConnectProblem::LoginRights) {
        ui::msgWarning(connectionProblemText(problem, enteredSettings(), login().ExePath, refusal), this);
        return false;
    }
    ui::msgWarning(withHint(text, connectionProblemText(problem, enteredSettings(), login().ExePath, refusal)), this);
    return false;
}

// Last step of each route, run once the database is known to work. On false the settings were not
// completely written, and the two routes that created a database take it away again.
bool TfrmCreateDataBase::saveSettings(const db::ConnectionSettings &c)
{
    const bool server = !c.isEmbedded();
    // A password is kept only in the user's own password file, and only
    // when asked to; settings that need one that is not kept are refused.
    if (server && !c.password.isEmpty()) {
        QString host;
        // PostgreSQL's standard port, which stands unless splitServer finds another one in the
        // server text.
        int port = 5432;
        db::Database::splitServer(c.server, host, port);
        if (chkSavePassword->isChecked()) {
            if (!storeServerPassword(host, port, c.database, c.user, c.password)) {
                ui::msgWarning(withHint(kCreateFailed, QStringLiteral("无法写入密码文件【%1】：请检查该文件及其目录的权限。")
                                                           .arg(QDir::toNativeSeparators(passwordFilePath()))),
                               this);
                return false;
            }
        } else {
            // Tries the login without the password, as the next start will have to do. If that
            // works, for instance because the server asks for none, nothing needs to be kept;
            // otherwise the settings would be useless later and are refused here.
            db::ConnectionSettings without = c;
            without.password.clear();
            if (db::checkConnection(without) != db::ConnectProblem::None) {
                ui::msgWarning(QStringLiteral("数据库服务器要求输入密码：请勾选“记住数据库密码”，否则下次启动时将无法连接数据库。"),
                               this);
                chkSavePassword->setFocus();
                return false;
            }
        }
    }
    IniFile ini(login().ExePath);
    // The chain stops at the first write that fails. Server and UserID are written for the
    // embedded engine too, where they replace those of an earlier server set-up, and a Password
    // key left in the section is removed.
    const bool ok = ini.writeString(kSection, QStringLiteral("Server"), c.server) &&
                    ini.writeString(kSection, QStringLiteral("DataBase"), c.database) &&
                    ini.writeString(kSection, QStringLiteral("UserID"), c.user) &&
                    ini.deleteKey(kSection, QStringLiteral("Password"));
    if (!ok)
        ui::msgWarning(withHint(kCreateFailed, QStringLiteral("无法写入配置文件【%1】：请检查程序目录是否可写。")
                                                   .arg(QDir::toNativeSeparators(ini.path()))),
                       this);
    return ok;
}

// Checks both paths before it writes anything, then copies, upgrades and records. From the opening
// of the copy onwards, each failure removes it again, so that a retry does not stop at an existing
// file.
bool TfrmCreateDataBase::createEmbedded(const QString &folder)
{
    const QString source = login().ExePath + QStringLiteral("Data/") + databaseFileName();
    const QString target = QDir(QDir::fromNativeSeparators(folder)).absoluteFilePath(databaseFileName());
    // The removals further down rely on this test: since nothing was at the target before, the
    // file they delete is the copy made here and not somebody's data.
    if (QFileInfo::exists(target)) {
        ui::msgWarning(QStringLiteral("数据库文件【%1】已存在，系统不会覆盖它。请选择其它路径，或勾选“系统数据库已存在”。")
                           .arg(QDir::toNativeSeparators(target)),
                       this);
        return false;
    }
    if (!QFileInfo::exists(source)) {
        ui::msgWarning(withHint(kCreateFailed, QStringLiteral("程序目录中缺少随程序提供的数据库文件【%1】：请重新安装本程序。")
                                                   .arg(QDir::toNativeSeparators(source))),
                       this);
        return false;
    }
    // The firm's database is its owner's alone (QFile::copy keeps the
    // shipped file's mode, readable by all).
    if (!makePrivateFolder(QFileInfo(target).absolutePath()) || !QFile::copy(source, target) ||
        !QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner)) {
        ui::msgWarning(withHint(kCreateFailed, QStringLiteral("无法在【%1】建立数据库文件：请检查该路径是否可写。")
                                                   .arg(QDir::toNativeSeparators(QFileInfo(target).absolutePath()))),
                       this);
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
        log::failure(e);
        QFile::remove(target);
        ui::msgWarning(withHint(kCreateFailed, kLogged), this);
        return false;
    }
    // Only the path is set, which is what marks these settings as embedded for saveSettings.
    db::ConnectionSettings c;
    c.database = QDir::toNativeSeparators(target);
    if (!saveSettings(c)) {
        QFile::remove(target);
        return false;
    }
    return true;
}

// Checks the login, connects to a maintenance database, then creates the new one, fills it and
// saves the settings. A database of that name which already exists goes to fillWhenEmpty instead
// of being created.
bool TfrmCreateDataBase::createOnServer()
{
    const db::ConnectionSettings entered = enteredSettings();
    QString host;
    int port = 5432;
    db::Database::splitServer(entered.server, host, port);
    const QString &name = entered.database;
    const QString &user = entered.user;
    const QString &password = entered.password;

    std::unique_ptr<db::Database> maint;
    // Asked first, because the loop below swallows its errors; the specific reason for a refused
    // login would otherwise be lost.
    const db::ConnectProblem refused = db::checkServerLogin(host, port, user, password);
    if (refused != db::ConnectProblem::None)
        return refuseConnection(kConnectFailed, refused);
    // PostgreSQL accepts CREATE DATABASE only from a session in some existing database. The first
    // of these two that opens is used, so a server without a usable "postgres" still works.
    for (const QString &maintName : {QStringLiteral("postgres"), QStringLiteral("template1")}) {
        try {
            maint = db::Database::openPostgres(host, port, maintName, user, password);
            break;
        } catch (const db::DbError &) {
        }
    }
    if (!maint)
        return refuseConnection(kConnectFailed, db::ConnectProblem::LoginRefused);
    try {
        if (db::serverDatabaseExists(*maint, name)) {
            // Made empty for the user by the server's administrator: filled
            // here. Anything else is never overwritten.
            maint.reset();
            // Filled and Refused end the attempt here, Refused having shown its message already.
            // Only NotEmpty goes on to the warning below.
            switch (fillWhenEmpty(entered)) {
            case ExistingDatabase::Filled:
                return saveSettings(entered);
            case ExistingDatabase::Refused:
                return false;
            case ExistingDatabase::NotEmpty:
                break;
            }
            ui::msgWarning(QStringLiteral("数据库【%1】已存在且其中已有资料，系统不会覆盖它。请换一个数据库名称，"
                                          "或勾选“系统数据库已存在”。")
                               .arg(name),
                           this);
            return false;
        }
        db::createServerDatabase(*maint, name);
    } catch (const db::DbError &e) {
        log::failure(e);
        // SQLSTATE 42501: the user may not create databases.
        ui::msgWarning(withHint(kCreateFailed, e.code() == QLatin1String("42501")
                                                   ? QStringLiteral("数据库用户【%1】没有建立数据库的权限：请使用有此权限的"
                                                                    "数据库用户，或请数据库管理员先建立空的数据库【%2】"
                                                                    "（%3;），再按“确定”由系统在其中建立资料表。")
                                                         .arg(user, name, db::createForUserStatement(name, user))
                                                   : kLogged),
                       this);
        return false;
    }
    // Defined only after the creation succeeded, so it can drop no database that was there before.
    // It works through the maintenance connection, as PostgreSQL does not drop the database a
    // session is connected to. A failing drop is only logged, which leaves the message to the
    // first error.
    auto dropAgain = [&] {
        // Take the half-made database away again so that a retry can work.
        try {
            db::dropServerDatabase(*maint, name);
        } catch (const db::DbError &e) {
            log::failure(e);
        }
    };
    try {
        // Lives only within the try block: the session must be closed before dropAgain runs, since
        // PostgreSQL refuses to drop a database that is in use.
        auto db = db::Database::openPostgres(host, port, name, user, password);
        createDatabaseContents(*db, QDate::currentDate());
    } catch (const std::exception &e) {
        log::failure(e);
        dropAgain();
        ui::msgWarning(withHint(kCreateFailed, kLogged), this);
        return false;
    }
    if (!saveSettings(entered)) {
        dropAgain();
        return false;
    }
    return true;
}

// Tests the settings first and saves them only when the test finds no problem, or when an empty
// server database could be filled.
bool TfrmCreateDataBase::recordExisting()
{
    // Settings are kept only when they open a database of this program.
    const db::ConnectionSettings entered = enteredSettings();
    QString refusal;
    const db::ConnectProblem problem = db::checkConnection(entered, login().ExePath, &refusal);
    if (problem == db::ConnectProblem::NotProgramDatabase && !entered.isEmbedded()) {
        // An empty database made for the user: filled with the schema.
        switch (fillWhenEmpty(entered)) {
        case ExistingDatabase::Filled:
            return saveSettings(entered);
        case ExistingDatabase::Refused:
            return false;
        case ExistingDatabase::NotEmpty:
            break;
        }
    }
    // After NotEmpty the problem is still NotProgramDatabase, so a database with foreign contents
    // is refused here along with the failed connections.
    if (problem != db::ConnectProblem::None)
        return refuseConnection(entered.isEmbedded() ? QStringLiteral("数据库设置失败！") : kConnectFailed, problem, refusal);
    return saveSettings(entered);
}

// Opens the database, asks for its state and loads the schema only when that state is Fillable.
// Refused means the user has already seen a message; NotEmpty shows none and leaves the wording to
// the caller.
TfrmCreateDataBase::ExistingDatabase TfrmCreateDataBase::fillWhenEmpty(const db::ConnectionSettings &c)
{
    QString host;
    int port = 5432;
    db::Database::splitServer(c.server, host, port);
    std::unique_ptr<db::Database> db;
    db::EmptyDatabase state;
    try {
        db = db::Database::openPostgres(host, port, c.database, c.user, c.password);
        state = db::emptyDatabaseState(*db);
    } catch (const db::DbError &e) {
        log::failure(e);
        // A refusal over rights has a reason of its own, so it is shown here and reported as
        // Refused to keep the caller from adding a second message.
        if (e.isLoginRightsRefusal()) {
            refuseConnection(kConnectFailed, db::ConnectProblem::LoginRights, e.message());
            return ExistingDatabase::Refused;
        }
        return ExistingDatabase::NotEmpty;
    }
    switch (state) {
    case db::EmptyDatabase::NotEmpty:
        return ExistingDatabase::NotEmpty;
    case db::EmptyDatabase::NoRight:
        // The two names are passed to one arg call, which replaces each occurrence of %1 and %2 in
        // a single pass; a name that itself contains "%2" is therefore left alone.
        ui::msgWarning(withHint(kCreateFailed, QStringLiteral("数据库【%1】是空的，但数据库用户【%2】无权在其中建立资料表："
                                                              "请数据库管理员把该数据库的所有者设为【%2】"
                                                              "（ALTER DATABASE %1 OWNER TO %2;）。")
                                                   .arg(c.database, c.user)),
                       this);
        return ExistingDatabase::Refused;
    case db::EmptyDatabase::NotUtf8:
        ui::msgWarning(withHint(kCreateFailed, QStringLiteral("数据库【%1】的字符编码不是UTF8，本系统无法使用：请数据库管理员"
                                                              "重新建立该数据库（%2;）。")
                                                   .arg(c.database, db::createForUserStatement(c.database, c.user))),
                       this);
        return ExistingDatabase::Refused;
    case db::EmptyDatabase::Fillable:
        break;
    }
    try {
        createDatabaseContents(*db, QDate::currentDate());
    } catch (const std::exception &e) {
        log::failure(e);
        // What the fill made goes again, so that it can be tried again.
        try {
            // The rollback has to come first: after an error PostgreSQL rejects further statements
            // until the failed transaction has ended. An error in this clean-up is only logged.
            db->rollback();
            db::clearFilledSchema(*db);
        } catch (const std::exception &again) {
            log::failure(again);
        }
        ui::msgWarning(withHint(kCreateFailed, kLogged), this);
        return ExistingDatabase::Refused;
    }
    // Tells BitBtn1Click to say that the database was empty before and has been filled.
    m_filled = true;
    return ExistingDatabase::Filled;
}

// Runs the route that the check box and the radio buttons select, and closes the dialog only when
// it succeeds.
void TfrmCreateDataBase::BitBtn1Click()
{
    if (!checkInputs())
        return;
    // Cleared for each attempt, as the dialog may still be open after one that filled the database
    // but could not save its settings. The next attempt must not claim that fill as its own.
    m_filled = false;
    if (chk1->isChecked()) {
        // An existing database: its settings, once they are seen to work.
        if (!recordExisting())
            return;
        ui::msgInfo(m_filled ? QStringLiteral("数据库【%1】原是空的，系统已在其中建立资料表，数据库设置成功！")
                                   .arg(enteredSettings().database)
                             : QStringLiteral("数据库设置成功！"),
                    this);
        accept();
        return;
    }
    const bool ok = rbEmbedded->isChecked() ? createEmbedded(Edit4->text().trimmed()) : createOnServer();
    if (!ok)
        return;
    // Only the server routes set m_filled, so the name shown is a database name and not a file
    // path.
    ui::msgInfo(m_filled ? QStringLiteral("数据库【%1】原是空的，系统已在其中建立资料表，数据库成功创建！")
                               .arg(enteredSettings().database)
                         : QStringLiteral("数据库成功创建！"),
                this);
    accept();
}

// The result of startFromStoredSettings is not needed: with or without stored settings the dialog
// is shown, just with other starting values.
bool runFirstSetup()
{
    TfrmCreateDataBase dlg;
    dlg.startFromStoredSettings();
    return dlg.exec() == QDialog::Accepted;
}

}  // namespace kelvo::admin

#include "moc_frmcreatedatabase.cpp"
