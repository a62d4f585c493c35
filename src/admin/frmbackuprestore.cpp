#include "admin/frmbackuprestore.h"

#include "admin/registeradmin.h"
#include "core/backuplist.h"
#include "core/appcontext.h"
#include "core/inifile.h"
#include "core/log.h"
#include "core/numbering.h"
#include "platform/session.h"
#include "base/privatefile.h"
#include "core/rights.h"
#include "db/backup.h"
#include "db/cancellablework.h"
#include "platform/barbutton.h"
#include "platform/datagrid.h"
#include "platform/frmwait.h"
#include "platform/gridsettings.h"
#include "platform/mdiwindow.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <functional>
#include <memory>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace kelvo::admin {

namespace {

const QString kConnectionSection = QStringLiteral("ConnectionString");
const QString kKey = QStringLiteral("BackupPath");

TfrmBackupRestore::Asker g_folderAsker;
TfrmBackupRestore::Asker g_openAsker;
std::function<void()> g_ender;

// The progress of a long piece of work in its wait window: the time it has
// taken in the window's caption (format has one %1, the seconds; the window
// keeps it moving in every phase of the work), the share done in its bar;
// false once 取消 was pressed there.
std::function<bool(qint64, qint64)> timedProgress(ui::WaitWindow &wait, const QString &format)
{
    if (ui::TfrmWait *w = wait.window())
        w->setElapsedCaption(format);
    return [&wait](qint64 done, qint64 total) {
        ui::TfrmWait *w = wait.window();
        return !w || w->setProgress(done, total);
    };
}


// What went wrong with a backup or its file, in the user's words.
QString backupFailureText(db::backup::BackupFailure reason, bool restoring)
{
    using db::backup::BackupFailure;
    switch (reason) {
    case BackupFailure::Missing:
        return QStringLiteral("备份文件不存在");
    case BackupFailure::Exists:
        return QStringLiteral("同名备份文件已存在");
    case BackupFailure::Damaged:
        return QStringLiteral("备份文件已损坏或不完整");
    case BackupFailure::Foreign:
        return QStringLiteral("不是本系统的备份文件");
    case BackupFailure::Newer:
        return QStringLiteral("备份文件由更新版本的本系统制作，请先升级本程序");
    case BackupFailure::SqliteBackup:
        return QStringLiteral("这是单机版（SQLite）数据库的备份文件，不能恢复到服务器（PostgreSQL）数据库");
    case BackupFailure::ServerBackup:
        return QStringLiteral("这是服务器（PostgreSQL）数据库的备份文件，不能恢复到单机版（SQLite）数据库");
    case BackupFailure::DiskFull:
        return QStringLiteral("磁盘空间不足");
    case BackupFailure::NoPermission:
        return restoring ? QStringLiteral("没有读取备份文件的权限") : QStringLiteral("没有写入备份目录的权限");
    case BackupFailure::NoFolder:
        return QStringLiteral("备份目录不存在或不是目录");
    case BackupFailure::Inconsistent:
        return QStringLiteral("备份文件的版本记录与其中的表不符，无法升级到本程序的版本");
    case BackupFailure::LogDamaged:
        return QStringLiteral("备份文件旁的日志文件（-wal）已损坏，无法读出完整的数据");
    case BackupFailure::Dependents:
        return QStringLiteral("数据库中有不属于本系统的对象（例如视图或外键）依赖本系统的资料表，"
                              "请先移除这些对象再恢复");
    case BackupFailure::BadValue:
        return QStringLiteral("备份文件中含有本系统不会保存的数据");
    case BackupFailure::LiveNewer:
        return QStringLiteral("数据库已由较新版本的本系统升级，本程序不能恢复它，请用较新版本的程序恢复");
    case BackupFailure::FirmRule:
        return QStringLiteral("备份文件中的资料不符合数据库中另外加在本系统资料表上的约束");
    case BackupFailure::RowSecurity:
        return restoring ? QStringLiteral("行级安全策略使本系统无法读出资料表的全部资料")
                         : QStringLiteral("资料表启用了强制行级安全（FORCE ROW LEVEL SECURITY），备份无法读出其全部资料："
                                          "请数据库管理员取消强制（ALTER TABLE 资料表 NO FORCE ROW LEVEL SECURITY）后再备份");
    case BackupFailure::Cancelled:
        return restoring ? QStringLiteral("恢复已取消，数据库保持原样") : QStringLiteral("备份已取消，没有写入备份文件");
    case BackupFailure::ServerRefused:
        return restoring ? QStringLiteral("恢复时数据库拒绝了其中的一步") : QStringLiteral("备份时数据库拒绝了其中的一步");
    case BackupFailure::Other:
        break;
    }
    return restoring ? QStringLiteral("恢复时发生错误，详细内容已写入日志")
                     : QStringLiteral("备份时发生错误，详细内容已写入日志");
}

// Objects named in a message: the first ten, and how many there are.
QString objectList(const QStringList &objects)
{
    return objects.mid(0, 10).join(QStringLiteral("、")) +
           (objects.size() > 10 ? QStringLiteral("等 %1 个").arg(objects.size()) : QString());
}

// A step the server refused: what the work was doing and who refused it,
// in the firm's words (the server's own line follows in the window).
QString refusalText(const db::backup::BackupError &e)
{
    const QString doing = e.doing().isEmpty() ? QStringLiteral("处理数据库") : e.doing();
    return QStringLiteral("在%1时，%2").arg(doing, e.refusedBy().isEmpty() ? QStringLiteral("数据库拒绝了这一步") : e.refusedBy());
}

// The server's own line of an error, to follow the program's words.
QString serverLine(const db::DbError &e)
{
    const QString line = ui::reasonOf(e);
    return line.isEmpty() ? QString() : QStringLiteral("\n数据库的回答：") + line;
}

// Why a restore was refused, naming what the refusal names.
QString restoreFailureText(const db::backup::BackupError &e)
{
    using db::backup::BackupFailure;
    switch (e.reason()) {
    case BackupFailure::BadValue:
        if (!e.row().isEmpty())
            return QStringLiteral("备份文件中资料表【%1】的资料【%2】，其栏位【%3】含有本系统不会保存的数据")
                .arg(e.table(), e.row(), e.column());
        return QStringLiteral("备份文件中资料表【%1】的栏位【%2】含有本系统不会保存的数据").arg(e.table(), e.column());
    case BackupFailure::Dependents:
        if (e.objects().isEmpty())
            break;
        return QStringLiteral("数据库中有不属于本系统的对象依赖本系统的资料表：%1。请先移除这些对象再恢复")
            .arg(objectList(e.objects()));
    case BackupFailure::LiveNewer:
        return QStringLiteral("数据库已由较新版本的本系统升级到第 %1 步，本程序只认识到第 %2 步，不能恢复它："
                              "请用较新版本的程序恢复")
            .arg(e.found())
            .arg(e.known());
    case BackupFailure::Newer:
        if (e.found() <= 0)
            break;
        return QStringLiteral("备份文件由更新版本的本系统制作，其资料库结构已到第 %1 步，本程序只认识到第 %2 步："
                              "请先升级本程序再恢复")
            .arg(e.found())
            .arg(e.known());
    case BackupFailure::ServerRefused:
        return refusalText(e);
    case BackupFailure::FirmRule:
        if (e.objects().isEmpty())
            break;
        return QStringLiteral("备份文件中的资料不符合数据库中另外加在本系统资料表上的约束：%1。"
                              "请先移除或修改这些约束再恢复")
            .arg(objectList(e.objects()));
    default:
        break;
    }
    return backupFailureText(e.reason(), true);
}

// Why a backup failed, naming what the failure names.
QString backupFailureText(const db::backup::BackupError &e)
{
    if (e.reason() == db::backup::BackupFailure::ServerRefused)
        return refusalText(e);
    if (e.reason() == db::backup::BackupFailure::RowSecurity && !e.objects().isEmpty()) {
        QStringList statements;
        for (const QString &table : e.objects().mid(0, 10))
            statements << QStringLiteral("ALTER TABLE %1 NO FORCE ROW LEVEL SECURITY;").arg(table);
        return QStringLiteral("资料表 %1 启用了强制行级安全（FORCE ROW LEVEL SECURITY），本系统的数据库用户读不到其全部资料，"
                              "无法备份：请数据库管理员执行 %2 后再备份")
            .arg(objectList(e.objects()), statements.join(QLatin1Char(' ')));
    }
    return backupFailureText(e.reason(), false);
}

// Another workstation of this program by its user and computer
// ("user@computer"); one where nobody has logged in yet says so.
QString workstationName(const QString &userAtComputer)
{
    const qsizetype at = userAtComputer.lastIndexOf(QLatin1Char('@'));
    if (at < 0 || at > 0)
        return userAtComputer;
    const QString computer = userAtComputer.mid(at + 1);
    return computer.isEmpty() ? QStringLiteral("尚未登录的工作站") : computer + QStringLiteral("（尚未登录）");
}

QString programFolder()
{
    return login().ExePath.isEmpty() ? QCoreApplication::applicationDirPath() : login().ExePath;
}

}  // namespace

void TfrmBackupRestore::setFolderAsker(Asker asker) { g_folderAsker = std::move(asker); }
void TfrmBackupRestore::setOpenFileAsker(Asker asker) { g_openAsker = std::move(asker); }
void TfrmBackupRestore::setProgramEnder(std::function<void()> ender) { g_ender = std::move(ender); }

TfrmBackupRestore::TfrmBackupRestore(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmBackupRestore"));
    setWindowTitle(QStringLiteral("数据库备份与恢复"));
    setAttribute(Qt::WA_DeleteOnClose);
    ui::setOpensMaximised(this);

    BarManager = new QToolBar(this);
    BarManager->setObjectName(QStringLiteral("BarManager"));
    BarManager->setToolButtonStyle(Qt::ToolButtonTextOnly);
    BarManager->setMovable(false);
    AddButton = ui::barButton(BarManager, QStringLiteral("AddButton"), QStringLiteral("数据备份"));
    BarManager->addSeparator();
    EditButton = ui::barButton(BarManager, QStringLiteral("EditButton"), QStringLiteral("快速恢复"));
    Edit1Button = ui::barButton(BarManager, QStringLiteral("Edit1Button"), QStringLiteral("定位恢复"));
    BarManager->addSeparator();
    DeleteButton = ui::barButton(BarManager, QStringLiteral("DeleteButton"), QStringLiteral("删除记录"));
    BarManager->addSeparator();
    CloseButton = ui::barButton(BarManager, QStringLiteral("CloseButton"), QStringLiteral("退出"));

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto *h = new QHBoxLayout(panel);
    h->setContentsMargins(6, 4, 6, 4);
    h->addWidget(new QLabel(QStringLiteral("备份文件目录"), panel));
    Edit1 = new QLineEdit(panel);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    h->addWidget(Edit1, 1);
    SpeedButton1 = new QPushButton(QStringLiteral("..."), panel);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setFixedWidth(32);
    h->addWidget(SpeedButton1);
    auto *warn = new QLabel(QStringLiteral("备份及恢复文件目录中不要存在空格"), panel);
    warn->setObjectName(QStringLiteral("Label2"));
    warn->setStyleSheet(QStringLiteral("color: #c00000"));
    h->addWidget(warn);

    DBGridEh1 = new kelvo::ui::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setFormName(objectName());

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("dxStatusBar1"));
    status->setSizeGripEnabled(false);
    StatusPanel = new QLabel(QStringLiteral("数据库备份及恢复功能建议您在数据库服务器上执行,以获得更好的性能。"), status);
    status->addWidget(StatusPanel, 1);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(BarManager);
    lay->addWidget(panel);
    lay->addWidget(DBGridEh1, 1);
    lay->addWidget(status);

    connect(AddButton, &QAction::triggered, this, &TfrmBackupRestore::AddButtonClick);
    connect(EditButton, &QAction::triggered, this, &TfrmBackupRestore::EditButtonClick);
    connect(Edit1Button, &QAction::triggered, this, &TfrmBackupRestore::Edit1ButtonClick);
    connect(DeleteButton, &QAction::triggered, this, &TfrmBackupRestore::DeleteButtonClick);
    connect(CloseButton, &QAction::triggered, this, &TfrmBackupRestore::CloseButtonClick);
    connect(SpeedButton1, &QPushButton::clicked, this, &TfrmBackupRestore::SpeedButton1Click);

    for (QAction *a : {AddButton, EditButton, Edit1Button, DeleteButton})
        a->setEnabled(false);
}

TfrmBackupRestore::~TfrmBackupRestore() = default;

void TfrmBackupRestore::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

QString TfrmBackupRestore::backupFolder() const { return m_folder; }

void TfrmBackupRestore::FormShow()
{
    try {
        const FormRights r = ReadFormRights(QStringLiteral("FrmBackupRestore"));
        EditFlag = r.edit;
        DeleteFlag = r.remove;
    } catch (const std::exception &e) {
        ui::msgFailure(e, this);
    }
    AddButton->setEnabled(EditFlag);
    EditButton->setEnabled(EditFlag);
    Edit1Button->setEnabled(EditFlag);
    DeleteButton->setEnabled(DeleteFlag);
    ui::LoadFormBounds(this);
    openList();
    kelvo::ui::BuildGridColumns(objectName(), DBGridEh1);
    const IniFile ini(programFolder());
    QString folder = ini.readString(kConnectionSection, kKey).trimmed();
    if (folder.isEmpty())
        folder = QStringLiteral("Backup");
    // A relative folder is taken from the program's folder.
    m_folder = QDir::cleanPath(QDir(programFolder()).absoluteFilePath(folder));
    Edit1->setText(QDir::toNativeSeparators(m_folder));
}

void TfrmBackupRestore::openList()
{
    try {
        if (DBGridEh1->sql().isEmpty())
            DBGridEh1->open(QStringLiteral("Select * From BackupView Order by BackupDate"));
        else
            DBGridEh1->reopen();
    } catch (const std::exception &e) {
        ui::msgFailure(e, this);
    }
}

void TfrmBackupRestore::SpeedButton1Click()
{
    const QString chosen = g_folderAsker ? g_folderAsker(this)
                                         : QFileDialog::getExistingDirectory(this, QString(), m_folder);
    if (chosen.isEmpty())
        return;
    m_folder = QDir::cleanPath(QDir(programFolder()).absoluteFilePath(chosen));
    Edit1->setText(QDir::toNativeSeparators(m_folder));
    IniFile ini(programFolder());
    ini.writeString(kConnectionSection, kKey, QDir::toNativeSeparators(m_folder));
}

void TfrmBackupRestore::AddButtonClick()
{
    if (!EditFlag)
        return;
    // A folder made for the backups is its owner's alone.
    if (!makePrivateFolder(m_folder)) {
        ui::msgError(QStringLiteral("目录无法创建，可能是盘符不存在！"), this);
        return;
    }
    db::Database &db = appDb();
    const QString file = db::backup::backupFileName(m_folder);
    QString failure, refused;
    QString line;  // the server's own line, after the program's words
    bool cancelled = false;
    {
        // One 取消 for all of it, in the progress window or in the wait of
        // any of its statements, until the file is in place.
        db::CancellableWork work;
        ui::WaitWindow wait(this, QStringLiteral("正在执行备份，请稍候..."), true);
        const auto progress = timedProgress(wait, QStringLiteral("正在执行备份，已用时 %1 秒..."));
        try {
            // The row goes in first, so that the backup lists itself once
            // it is restored.
            // The right is read again as the row is written.
            recordBackup(db, file);
            try {
                db::backup::backupDatabase(db, file, progress);
            } catch (...) {
                // What was done is undone whatever happens meanwhile.
                const db::CancellableWork::Uncancellable undoing(QStringLiteral("正在撤销未完成的备份，请稍候"));
                unrecordBackup(db, file);
                throw;
            }
        } catch (const RightRefused &e) {
            refused = e.message();
        } catch (const db::backup::BackupError &e) {
            cancelled = e.reason() == db::backup::BackupFailure::Cancelled;
            if (!cancelled) {
                log::failure(e);
                failure = backupFailureText(e);
                if (e.reason() == db::backup::BackupFailure::ServerRefused)
                    line = serverLine(e);
            }
        } catch (const db::DbError &e) {
            // 取消 in the wait of one of its statements.
            cancelled = e.isCancelled();
            if (!cancelled) {
                log::failure(e);
                // What the program was doing, then the server's words.
                failure = e.isConnectionLost() ? QStringLiteral("与数据库的连接中断")
                                               : QStringLiteral("登记或撤销备份记录时数据库拒绝了这一步");
                line = serverLine(e);
            }
        } catch (const std::exception &e) {
            log::failure(e);
            failure = ui::reasonOf(e);
            if (failure.isEmpty())
                failure = QStringLiteral("?");
        }
    }
    if (!refused.isEmpty()) {
        ui::msgWarning(refused, this);
        return;
    }
    if (cancelled) {
        // Stopped by the user: no failure; the unfinished file is gone.
        ui::msgInfo(QStringLiteral("备份已取消，原有备份文件未作任何改动。"), this);
        return;
    }
    if (!failure.isEmpty()) {
        ui::msgError(QStringLiteral("数据库备份时发生错误，错误内容为【") + failure + QStringLiteral("】。") + line, this);
        return;
    }
    ui::msgInfo(QStringLiteral("数据库成功备份！"), this);
    openList();
}

void TfrmBackupRestore::EditButtonClick()
{
    if (!EditFlag)
        return;
    if (DBGridEh1->isEmpty() || DBGridEh1->currentRow() < 0) {
        ui::msgInfo(QStringLiteral("没有可供恢复的备份文件！"), this);
        return;
    }
    if (!ui::msgQuestion(QStringLiteral("执行数据库恢复作业，原数据库将会被覆盖，确定要这样做吗？"), this))
        return;
    restoreFrom(DBGridEh1->currentValue(QStringLiteral("BackupFileName")).toString());
}

void TfrmBackupRestore::Edit1ButtonClick()
{
    if (!EditFlag)
        return;
    if (!ui::msgQuestion(QStringLiteral("执行数据库恢复作业，原数据库将会被覆盖，确定要这样做吗？"), this))
        return;
    const QString file = g_openAsker ? g_openAsker(this)
                                     : QFileDialog::getOpenFileName(this, QString(), m_folder,
                                                                    QStringLiteral("备份文件 (*.bak);;所有文件 (*)"));
    if (file.isEmpty())
        return;
    restoreFrom(file);
}

bool TfrmBackupRestore::restoreFrom(const QString &file)
{
    db::Database &db = appDb();
    // This program's query windows stop reading: their connections are its
    // own, and the restore replaces the tables under them.
    returnReadConnections();
    // Who is connected, so that he can be asked to quit: another
    // workstation by its user and computer, any other program by its name,
    // the server's user and the address.
    auto refuseOthers = [this](const QList<db::backup::OtherSession> &list) {
        QStringList names;
        for (const db::backup::OtherSession &o : list) {
            if (!o.workstation.isEmpty()) {
                names << workstationName(o.workstation);
                continue;
            }
            QString who = QStringLiteral("数据库用户") + o.serverUser;
            if (!o.address.isEmpty())
                who += QStringLiteral("，地址") + o.address;
            names << (o.program.isEmpty() ? who : o.program + QStringLiteral("（") + who + QStringLiteral("）"));
        }
        // A workstation with several connections is named once.
        names.removeDuplicates();
        ui::msgWarning(QStringLiteral("另有%1个连接正在使用数据库：%2。请其它工作站退出后再恢复。")
                           .arg(names.size())
                           .arg(names.join(QStringLiteral("、"))),
                       this);
    };
    try {
        db::CancellableWork work;
        // The user's right read again on the database that is replaced.
        writeWithRight(db, db.actingUser(), QStringLiteral("FrmBackupRestore"), Command::Edit, [] {});
        const QList<db::backup::OtherSession> list = db::backup::otherSessionList(db);
        if (!list.isEmpty()) {
            refuseOthers(list);
            return false;
        }
    } catch (const RightRefused &e) {
        ui::msgWarning(e.message(), this);
        return false;
    } catch (const std::exception &e) {
        if (ui::msgIfNoFailure(e, this, QStringLiteral("恢复已取消，数据库未作任何改动。")))
            return false;
        log::failure(e);
        const auto *dbe = dynamic_cast<const db::DbError *>(&e);
        ui::msgDetailed(QStringLiteral("数据库恢复失败！"),
                        QStringLiteral("在检查恢复的权限和正在使用数据库的连接时发生错误，数据库未作任何改动。") +
                            (dbe ? serverLine(*dbe) : QStringLiteral("\n") + ui::reasonOf(e)),
                        ui::MsgIcon::Error, false, this);
        return false;
    }
    QList<db::backup::OtherSession> others;
    std::unique_ptr<db::DbError> error;
    QString reason;  // what was wrong with the file
    QString line;    // the server's own line, after the program's words
    bool cancelled = false;
    {
        // One 取消 for the whole restore, in the progress window or in the
        // wait of any of its statements.
        db::CancellableWork work;
        // 取消 stops it at any point before the restored rows take the
        // place of the old ones; the window shows the time it has taken.
        ui::WaitWindow wait(this, QStringLiteral("正在恢复数据，请稍候..."), true);
        const auto progress = timedProgress(wait, QStringLiteral("正在恢复数据，已用时 %1 秒..."));
        try {
            db::backup::restoreDatabase(
                db, file, [](db::Database &rebuilt) { LevelNumberSeries(rebuilt); }, progress);
        } catch (const db::backup::OtherSessionsError &e) {
            others = e.list();
        } catch (const db::backup::BackupError &e) {
            error = std::make_unique<db::DbError>(e);
            cancelled = e.reason() == db::backup::BackupFailure::Cancelled;
            reason = restoreFailureText(e);
            if (e.reason() == db::backup::BackupFailure::ServerRefused)
                line = serverLine(e);
        } catch (const db::DbError &e) {
            cancelled = e.isCancelled();
            error = std::make_unique<db::DbError>(e);
        } catch (const std::exception &e) {
            error = std::make_unique<db::DbError>(ui::reasonOf(e));
        }
        // 取消 was taken: the restore never came to its point of no return,
        // whatever else stopped it on the way (a connection cut because the
        // server no longer answered): nothing was changed.
        if (error && !cancelled && work.cancelRequested()) {
            log::failure(*error);
            cancelled = true;
        }
    }
    if (!others.isEmpty()) {
        refuseOthers(others);
        return false;
    }
    if (cancelled) {
        // Stopped by the user: no failure.
        ui::msgInfo(QStringLiteral("恢复已取消，数据库未作任何改动。"), this);
        return false;
    }
    if (error && !reason.isEmpty()) {
        // The tools' own words go to the log only.
        log::failure(*error);
        ui::msgDetailed(QStringLiteral("数据库恢复失败！"), reason + QStringLiteral("，数据库未作任何改动。") + line,
                        ui::MsgIcon::Error, false, this);
        return false;
    }
    if (error) {
        // Never the server's words alone: what failed, then them.
        log::failure(*error);
        ui::msgDetailed(QStringLiteral("数据库恢复失败！"),
                        QStringLiteral("恢复数据库时发生错误，数据库未作任何改动。") + serverLine(*error),
                        ui::MsgIcon::Error, false, this);
        return false;
    }
    m_restored = true;
    ui::msgDetailed(QStringLiteral("数据库成功恢复!"),
                    QStringLiteral("程序现在将关闭，以免任何窗口继续使用恢复前的数据；请重新启动本程序。"),
                    ui::MsgIcon::Information, false, this);
    // No window may go on with data of the replaced database.
    if (g_ender)
        g_ender();
    else
        QCoreApplication::exit(0);
    return true;
}

void TfrmBackupRestore::DeleteButtonClick()
{
    if (!DeleteFlag || DBGridEh1->currentRow() < 0)
        return;
    if (!ui::msgQuestion(QStringLiteral("确定要删除当前备份文件吗？"), this))
        return;
    const QString file = DBGridEh1->currentValue(QStringLiteral("BackupFileName")).toString();
    const QString userNo = DBGridEh1->currentValue(QStringLiteral("UserNo")).toString();
    // The right read again before the file goes, and with the row.
    auto deleteChecked = [&](const std::function<void()> &work) {
        writeWithRight(appDb(), appDb().actingUser(), QStringLiteral("FrmBackupRestore"), Command::Delete, work);
    };
    try {
        deleteChecked([] {});
    } catch (const RightRefused &e) {
        ui::msgWarning(e.message(), this);
        return;
    } catch (const std::exception &e) {
        ui::msgFailure(e, this);
        return;
    }
    if (QFileInfo::exists(file)) {
        if (!db::backup::isInsideFolder(file, m_folder)) {
            ui::msgWarning(QStringLiteral("文件【%1】不在备份目录【%2】中，不能删除！")
                               .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(m_folder)),
                           this);
            return;
        }
        if (!QFile::remove(file)) {
            ui::msgWarning(QStringLiteral("文件【%1】无法删除！").arg(QDir::toNativeSeparators(file)), this);
            return;
        }
    }
    try {
        deleteBackupRow(appDb(), userNo, file);
    } catch (const RightRefused &e) {
        ui::msgWarning(e.message(), this);
    } catch (const std::exception &e) {
        ui::msgFailure(e, this);
    }
    openList();
}

void TfrmBackupRestore::CloseButtonClick()
{
    if (parentWidget() && parentWidget()->inherits("QMdiSubWindow"))
        parentWidget()->close();
    else
        close();
}

void TfrmBackupRestore::closeEvent(QCloseEvent *e)
{
    // After a restore nothing is written into the restored database.
    if (hasAppDb() && !m_restored) {
        kelvo::ui::SaveGridSettings(login().CurrentUserNo, objectName(), DBGridEh1);
        ui::SaveFormBounds(this);
    }
    QWidget::closeEvent(e);
}

void registerFrmBackupRestore(ui::ScreenRegistry &screens)
{
    screens.add({QStringLiteral("frmBackupRestore"), QStringLiteral("TfrmBackupRestore"),
                 ui::ScreenKind::MdiChild,
                 [](QWidget *parent) -> QWidget * { return new TfrmBackupRestore(parent); }});
}

}  // namespace kelvo::admin

#include "moc_frmbackuprestore.cpp"
