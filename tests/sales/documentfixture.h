#pragma once
// What the tests of the partner document screens (deliveries, returns,
// orders, quotations, receipts) share: a test database installed as the
// program's with a user and a message recorder, a folder for the settings
// files, reading single values back, typing into a lookup box and saving
// a new document.

#include "db/database.h"
#include "fixtures.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "testdb.h"

#include <QTemporaryDir>
#include <memory>

namespace kelvo::test {

class DocumentFixture {
protected:
    // A fresh database installed as the program's (in init, before the rows
    // of the case are written).
    db::Database &openDatabase()
    {
        t = std::make_unique<TestDatabase>();
        t->installAsAppDb();
        return t->db();
    }
    // The user T01 "测试员" and a fresh message recorder (after the rows).
    void addUser()
    {
        user = std::make_unique<TestUser>(t->db(), "T01", "测试员");
        msgs = std::make_unique<ui::MessageRecorder>();
    }
    // In cleanup: recorder, user and database go, in that order.
    void closeDatabase()
    {
        msgs.reset();
        user.reset();
        t.reset();
    }

    QString value(const QString &sql, const db::Params &p = {}) { return t->db().scalar(sql, p).toString(); }
    double number(const QString &sql, const db::Params &p = {}) { return t->db().scalar(sql, p).toDouble(); }

    std::unique_ptr<TestDatabase> t;
    std::unique_ptr<TestUser> user;
    std::unique_ptr<ui::MessageRecorder> msgs;
    QTemporaryDir dir;
};

// Types a number into a lookup box and leaves it (the box resolves it).
inline void typeInto(ui::TLookupBox *box, const QString &text)
{
    box->setText(text);
    box->leave();
}

// 保存 of the document in entry: its number, or empty when the save was
// refused (the form stays in entry).
template <class Form>
QString saveShown(Form &w)
{
    w.SaveButtonClick();
    if (w.inEntry())
        return {};
    return w.currentNumber();
}

}  // namespace kelvo::test
