#pragma once
// TfrmCreateDataBase: the set-up of a workstation, on its first start and
// again whenever the stored settings do not connect (it then starts with
// them). It either copies the empty database shipped in the program's Data
// folder into a folder the user picks (the embedded engine), creates a new
// database on a PostgreSQL server (UTF-8, with the program's fixed
// collation, see db/admin.h) and loads the schema and default rows into it,
// or records the settings of a database that already exists, once they are
// seen to open a database of this program. The settings go into section
// ConnectionString of "kelvojxc.ini" beside the program, never with a
// password: a server password goes into PostgreSQL's own password file of
// the user (readable by the user alone) when "记住数据库密码" is ticked, and
// nowhere otherwise (settings that would then not connect are refused). A
// failure says on the message's second line what to check (server name and
// port, user and password, database name or path); the database's own
// words go to the log file.

#include "db/admin.h"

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
    // Starts from the settings file's settings, which did not connect (the
    // database recorded as existing); false when it has none.
    bool startFromStoredSettings();

public slots:
    void BitBtn1Click();

private slots:
    void SpeedButton1Click();
    void BitBtn3Click();
    void updateMode();

private:
    bool checkInputs();
    db::ConnectionSettings enteredSettings() const;
    // Shows text with what to check for the problem below it; false.
    bool refuseConnection(const QString &text, db::ConnectProblem problem, const QString &refusal = {});
    bool createEmbedded(const QString &folder);
    bool createOnServer();
    bool recordExisting();
    bool saveSettings(const db::ConnectionSettings &settings);
    // A database that exists on the server: filled with the schema when the
    // server's administrator made it empty for the user. `filled` tells
    // whether that was done; false (with the refusal shown) when it could
    // not be, or was not empty.
    enum class ExistingDatabase { Filled, NotEmpty, Refused };
    ExistingDatabase fillWhenEmpty(const db::ConnectionSettings &settings);
    bool m_filled = false;  // the last OK filled an empty database
};

// Shows the dialog modally, from the stored settings when there are any;
// true when it ended with OK.
bool runFirstSetup();

}  // namespace kelvo::admin
