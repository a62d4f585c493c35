#pragma once
// TfrmCreateDataBase: the first set-up of a workstation. It either copies
// the empty database shipped in the program's Data folder into a folder the
// user picks (the embedded engine), creates a new database on a PostgreSQL
// server (UTF-8, with the program's fixed collation, see db/admin.h) and
// loads the schema and default rows into it, or only records the
// settings of a database that already exists. The settings go into section
// ConnectionString of "kelvojxc.ini" beside the program; a server password
// goes into PostgreSQL's own password file unless the user asks to keep it
// in the settings file. A failure names its reason on the message's
// second line.

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace kelvo::admin {

class TfrmCreateDataBase : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCreateDataBase(QWidget *parent = nullptr);

    QLabel *Label8 = nullptr;
    QLabel *Label1 = nullptr;
    QRadioButton *rbEmbedded = nullptr;  // the database shipped with the program
    QRadioButton *rbServer = nullptr;    // a PostgreSQL server
    QLineEdit *Edit5 = nullptr;          // server ("host" or "host:port")
    QLineEdit *Edit1 = nullptr;          // database name
    QLineEdit *Edit2 = nullptr;          // database user
    QLineEdit *Edit3 = nullptr;          // password
    QCheckBox *chkSavePassword = nullptr;
    QLineEdit *Edit4 = nullptr;          // folder of the embedded database
    QToolButton *SpeedButton1 = nullptr;
    QCheckBox *chk1 = nullptr;           // only record an existing database
    QPushButton *BitBtn1 = nullptr;      // "确定"
    QPushButton *BitBtn2 = nullptr;      // "取消"
    QPushButton *BitBtn3 = nullptr;      // "数据库下载"

    // File name of the embedded database, in the Data folder and in the
    // folder the user picks.
    static QString databaseFileName() { return QStringLiteral("kelvojxc.db"); }
    // Where the PostgreSQL password file is (PGPASSFILE when set).
    static QString passwordFilePath();
    // Adds or replaces the line for host, port, database and user in the
    // password file (created with owner-only access).
    static bool storeServerPassword(const QString &host, int port, const QString &database, const QString &user,
                                    const QString &password);

public slots:
    void BitBtn1Click();

private slots:
    void SpeedButton1Click();
    void BitBtn3Click();
    void updateMode();

private:
    bool checkInputs();
    bool createEmbedded(const QString &folder);
    bool createOnServer();
    bool saveSettings(const QString &server, const QString &database, const QString &user);
};

// Shows the dialog modally; true when it ended with OK.
bool runFirstSetup();

}  // namespace kelvo::admin
