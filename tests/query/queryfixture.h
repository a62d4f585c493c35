#pragma once
// What the query screens' tests set up alike: a fresh database made the
// program's connection, the user T01 with the given forms granted, logged
// in on the business date, a program folder without kelvojxc.ini; the
// period dialog answered; a screen of a query member shown; a grid row made
// current by a field's value; a column of a grid or of a query.

#include "platform/session.h"
#include "dialogdriver.h"
#include "fixtures.h"
#include "platform/datagrid.h"
#include "querybase/findgobal.h"
#include "querybase/querywindow.h"
#include "querybase/frmsearchbase.h"
#include "testdb.h"

#include <QDateEdit>
#include <QFile>
#include <QSqlQuery>
#include <QObject>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

namespace kelvo::test {

// The base of a query screen's test object; its init() calls openDatabase()
// and logIn(), its cleanup() closeDatabase().
class QueryScreenTest : public QObject {
protected:
    std::unique_ptr<TestDatabase> t;
    std::unique_ptr<TestUser> user;
    QTemporaryDir exeDir;

    db::Database &db() { return t->db(); }

    // A fresh database as the program's connection, nobody logged in, the
    // program folder without kelvojxc.ini.
    void openDatabase()
    {
        login().reset();
        login().ExePath = exeDir.path() + "/";
        QFile::remove(exeDir.filePath("kelvojxc.ini"));
        t = std::make_unique<TestDatabase>();
        t->installAsAppDb();
    }
    // T01 with forms granted, logged in on day.
    void logIn(const QDate &day, const QStringList &forms = {})
    {
        user = std::make_unique<TestUser>(db(), "T01");
        // The forms' rows in one transaction.
        if (!forms.isEmpty())
            seeded(db(), [&] {
                for (const QString &f : forms)
                    user->grant(f);
            });
        user->logIn(day);
    }
    void closeDatabase()
    {
        user.reset();
        t.reset();
    }
};

// Answers the period dialog TfrmFindLSCase with from..to, or Cancel when
// from is null.
inline void answerPeriod(DialogDriver &driver, const QDate &from, const QDate &to)
{
    driver.onDialog([from, to](QDialog *d) {
        auto *dlg = qobject_cast<query::TfrmFindLSCase *>(d);
        QVERIFY(dlg);
        if (from.isNull()) {
            d->reject();
            return;
        }
        dlg->DateTimePicker1->setDate(from);
        dlg->DateTimePicker2->setDate(to);
        dlg->BitBtn1Click();
    });
}

// Makes current the first row whose field's text passes; false when none does.
inline bool selectRow(ui::DataGrid &grid, const QString &field, const std::function<bool(const QString &)> &passes)
{
    for (int r = 0; r < grid.rowCount(); ++r)
        if (passes(grid.value(r, field).toString())) {
            grid.setCurrentRow(r);
            return true;
        }
    return false;
}

// The field's texts of every row, in the grid's order.
inline QStringList gridColumn(const ui::DataGrid &grid, const QString &field)
{
    QStringList out;
    for (int r = 0; r < grid.rowCount(); ++r)
        out << grid.value(r, field).toString();
    return out;
}

// The field's texts of every row, sorted.
inline QStringList sortedColumn(const ui::DataGrid &grid, const QString &field)
{
    QStringList out = gridColumn(grid, field);
    out.sort();
    return out;
}

// The member's screen, shown offscreen at 1100 x 600, every row read.
inline std::unique_ptr<query::QueryWindow> showMember(const query::QueryMember &m)
{
    auto f = std::make_unique<query::QueryWindow>(m);
    f->setAttribute(Qt::WA_DeleteOnClose, false);
    f->resize(1100, 600);
    f->show();
    f->fetchAll();
    return f;
}

// The column `name` of the statement's rows.
inline QStringList pick(db::Database &db, const db::Sql &s, const QString &name)
{
    QSqlQuery q = db.exec(s.text, s.params);
    QStringList out;
    while (q.next())
        out << db::val(q, name).toString();
    return out;
}

}  // namespace kelvo::test
