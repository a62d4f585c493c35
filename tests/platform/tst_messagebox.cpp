// Message boxes that carry the reason of a failure below their message.
#include "core/log.h"
#include "db/database.h"
#include "platform/application.h"
#include "platform/messagebox.h"

#include <QLabel>
#include <QMessageBox>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using ui::MsgIcon;

namespace {
// A sink written against the plain interface (message and icon only).
struct PlainSink : ui::MessageSink {
    QStringList texts;
    bool show(QWidget *, const QString &text, MsgIcon, bool) override
    {
        texts << text;
        return true;
    }
};

QStringList labelTexts(QWidget *w)
{
    QStringList out;
    for (auto *l : w->findChildren<QLabel *>())
        if (!l->text().isEmpty())
            out << l->text();
    return out;
}
}  // namespace

class TestMessageBox : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void cleanup() { log::removeLogFile(); }

    void reasonGoesBelowTheMessage_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("details");
        QTest::addColumn<int>("icon");
        const QString unique = "UNIQUE constraint failed: ReportTable.ReportName";
        QTest::newRow("database error, warning") << 0 << "  " + unique + "\n" << unique << int(MsgIcon::Warning);
        QTest::newRow("database error, error") << 1 << unique << unique << int(MsgIcon::Error);
        // The server's quote of the statement it ran is no reason for a user.
        QTest::newRow("statement quote left out")
            << 0
            << "ERROR:  invalid input syntax for type integer: \"abc\"\nLINE 1: EXECUTE qpsqlpstmt_4 ('abc')\n"
               "                              ^\n(22P02)"
            << "ERROR:  invalid input syntax for type integer: \"abc\"\n(22P02)" << int(MsgIcon::Warning);
        QTest::newRow("other failure") << 2 << "disk full" << "disk full" << int(MsgIcon::Warning);
    }
    void reasonGoesBelowTheMessage()
    {
        QFETCH(int, kind);
        QFETCH(QString, reason);
        QFETCH(QString, details);
        QFETCH(int, icon);
        const QString text = QStringLiteral("报表新增过程中发生错误，请您稍候再试!");
        ui::MessageRecorder rec;
        const db::DbError dbe(reason, "INSERT INTO ReportTable (ReportName) VALUES (:A1)");
        if (kind == 0)
            ui::msgWarning(text, dbe);
        else if (kind == 1)
            ui::msgError(text, dbe);
        else
            ui::msgWarning(text, std::runtime_error(reason.toStdString()));
        QCOMPARE(rec.messages.size(), 1);
        QCOMPARE(rec.last(), text);  // the message reads as it always did
        QVERIFY(rec.has(text));
        QCOMPARE(rec.lastDetails(), details);
        QCOMPARE(int(rec.lastIcon()), icon);
    }

    void plainMessagesHaveNoDetailsAndOldSinksStillWork()
    {
        {
            ui::MessageRecorder rec;
            ui::msgInfo(QStringLiteral("系统初始化成功！"));
            QCOMPARE(rec.lastDetails(), QString());
            // A failure without a message of its own: its reason is the message.
            ui::msgFailure(db::DbError("no such table: Foo", "SELECT * FROM Foo"));
            QCOMPARE(rec.last(), QStringLiteral("no such table: Foo"));
            QCOMPARE(rec.lastIcon(), MsgIcon::Error);
            QCOMPARE(rec.lastDetails(), QString());
        }
        PlainSink sink;
        ui::setMessageSink(&sink);
        ui::msgError(QStringLiteral("格式保存时发生错误！"), db::DbError("database is locked"));
        ui::setMessageSink(nullptr);
        QCOMPARE(sink.texts, QStringList{QStringLiteral("格式保存时发生错误！")});
    }

    void reportedFailuresAreLogged()
    {
        log::installLogFile(dir.path());
        ui::MessageRecorder rec;
        ui::msgWarning(QStringLiteral("系统初始化过程中发生错误，请您稍候再试！"), db::DbError("unknown table: Foo"));
        QFile f(log::logFilePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(f.readAll()).contains("kelvo.db: unknown table: Foo"));
    }

    // The user's own 取消 of a database wait is no failure, whichever way a
    // screen reports it: information, with what the screen says was kept
    // or the database's words of the cancel, never the failure's message;
    // nothing goes to the log. Another workstation's restore is said in
    // its own words.
    void cancelAndRestoreAreNoFailure_data()
    {
        QTest::addColumn<int>("way");
        QTest::addColumn<bool>("cancel");
        const char *ways[] = {"warning", "error", "failure", "transaction", "escaped", "the cancel's words alone",
                              "the screen's own words"};
        for (int way = 0; way < 7; ++way) {
            QTest::addRow("%s, cancel", ways[way]) << way << true;
            if (way < 5)
                QTest::addRow("%s, restored elsewhere", ways[way]) << way << false;
        }
    }
    void cancelAndRestoreAreNoFailure()
    {
        QFETCH(int, way);
        QFETCH(bool, cancel);
        const QTemporaryDir own;
        log::installLogFile(own.path());
        const QString failed = QStringLiteral("作业新增过程中发生错误，错误原因为【%1】。");
        const db::DbError e = cancel ? db::DbError::cancelled("UPDATE ItemTable SET ItemName = :A1")
                                     : db::DbError::restoredElsewhere("SELECT 1");
        QVERIFY(e.isCancelled() == cancel && e.isRestoredElsewhere() == !cancel);
        ui::MessageRecorder rec;
        switch (way) {
        case 0: ui::msgWarning(failed, e); break;
        case 1: ui::msgError(failed, e); break;
        case 2: ui::msgFailure(e); break;
        case 3: ui::msgTransactionFailed(failed.arg(e.message()), e); break;
        case 4: ui::reportEscapedFailure(e); break;
        case 5: ui::msgWarning(e.message()); break;
        case 6: QVERIFY(ui::msgIfNoFailure(e, nullptr, QStringLiteral("作业已取消，单据未保存。"))); break;
        }
        QCOMPARE(rec.messages.size(), 1);
        QCOMPARE(rec.last(), way == 6 ? QStringLiteral("作业已取消，单据未保存。") : e.message());
        QCOMPARE(rec.lastIcon(), cancel ? MsgIcon::Information : MsgIcon::Warning);
        QCOMPARE(rec.lastDetails(), QString());
        QCOMPARE(rec.lastCaption(), QStringLiteral("提示信息"));
        QVERIFY(!QFileInfo::exists(log::logFilePath()));
        // Any other failure is none of them.
        QVERIFY(!ui::msgIfNoFailure(db::DbError("canceling statement due to statement timeout", "SELECT 1", "57014")));
        QVERIFY(!ui::msgIfNoFailure(std::runtime_error("x")));
        QCOMPARE(rec.messages.size(), 1);
    }

    // The real box: caption, message, reason as a second line, plain text
    // even when the reason looks like markup. Saved for a look by eye.
    void realBoxShowsTheReason()
    {
        const QString text = QStringLiteral("报表新增过程中发生错误，请您稍候再试!");
        const QString reason = QStringLiteral("ERROR:  duplicate key value violates unique constraint \"reporttable_pkey\"\n"
                                              "DETAIL:  Key (reporttype, reportname)=(销售单, <模板一>) already exists.");
        QStringList labels;
        QString title;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            title = box->windowTitle();
            labels = labelTexts(box);
            const QString out = qEnvironmentVariable("KELVO_SHOT_DIR");
            if (!out.isEmpty())
                box->grab().save(out + "/messagebox-details.png");
            box->accept();
        });
        ui::msgWarning(text, db::DbError(reason, "INSERT INTO ReportTable"));
        QCOMPARE(title, QStringLiteral("提示信息"));
        QVERIFY(labels.contains(text));
        const QString second = labels.filter("duplicate key").value(0);
        QVERIFY2(second.contains("&lt;模板一&gt;"), qPrintable(second));  // shown as written
        QVERIFY(second.contains("<br"));                                  // its line break kept
    }
};

KELVO_TEST_MAIN(TestMessageBox)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_messagebox.moc"
