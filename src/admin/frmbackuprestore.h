#pragma once
// TfrmBackupRestore "数据库备份与恢复": backs the program's database up into
// "Bck" + yyyyMMddHHmmss + ".bak" in the backup folder (BackupPath of the
// settings file; "Backup" beside the program when none is set), lists the
// backups made (BackupView), restores the selected one or a file the user
// picks, and deletes backups.
//
// The copy itself is the database layer's (db/backup.h); this window writes
// the BackupTable row. A restore on PostgreSQL is refused while other
// sessions of other workstations use the database (this program's own
// connections do not count). After a successful restore the program says
// that it will now close and ends, so that no window goes on with data of
// the replaced database; the next start brings an older backup up to the
// current schema. A refused restore or a failed backup says in the user's
// words what was wrong (a damaged or cut-off file, no backup of this
// program, one of a newer version or of the other engine, a full disk, no
// permission); the tools' own words go to the log. A backup file is
// deleted only when it lies inside the backup folder.

#include <QString>
#include <QWidget>
#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;

namespace kelvo::ui {
class DataGrid;
}

namespace kelvo::admin {

class TfrmBackupRestore : public QWidget {
    Q_OBJECT
public:
    explicit TfrmBackupRestore(QWidget *parent = nullptr);
    ~TfrmBackupRestore() override;

    // Rights of the row "FrmBackupRestore": EditFlag backs up and restores,
    // DeleteFlag deletes.
    bool EditFlag = false, DeleteFlag = false;

    QToolBar *BarManager = nullptr;
    QAction *AddButton = nullptr, *EditButton = nullptr, *Edit1Button = nullptr, *DeleteButton = nullptr,
            *CloseButton = nullptr;
    QLineEdit *Edit1 = nullptr;       // the backup folder (read-only)
    QPushButton *SpeedButton1 = nullptr;
    kelvo::ui::DataGrid *DBGridEh1 = nullptr;
    QLabel *StatusPanel = nullptr;

    // The backup folder as an absolute path.
    QString backupFolder() const;

    void FormShow();
    void SpeedButton1Click();
    void AddButtonClick();
    void EditButtonClick();
    void Edit1ButtonClick();
    void DeleteButtonClick();
    void CloseButtonClick();
    // Restores from the file; true when the database was replaced.
    bool restoreFrom(const QString &file);

    // Replaceable by tests: the folder dialog and the open dialog (an empty
    // text is Cancel), and what ends the program after a restore.
    using Asker = std::function<QString(QWidget *parent)>;
    static void setFolderAsker(Asker asker);
    static void setOpenFileAsker(Asker asker);
    static void setProgramEnder(std::function<void()> ender);

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void openList();
    bool m_shown = false;
    bool m_restored = false;
    QString m_folder;
};

}  // namespace kelvo::admin
