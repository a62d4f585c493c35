#include "core/rightcheck.h"

#include "core/documentdesc.h"
#include "db/database.h"

#include <QSqlQuery>
#include <stdexcept>

namespace kelvo {

// What the database layer's write check takes as a checked right: given
// here only, by the checks below.
class WriteAuthority {
public:
    static void grant(db::Database &db) { db.authorizeWrites(); }
};

namespace {

// The flag column of a command; empty for Open.
QString commandFlagColumn(Command command)
{
    switch (command) {
    case Command::Open:
        break;
    case Command::Add:
        return QStringLiteral("AddFlag");
    case Command::Edit:
        return QStringLiteral("EditFlag");
    case Command::Delete:
        return QStringLiteral("DeleteFlag");
    case Command::Audit:
        return QStringLiteral("CheckFlag");
    case Command::CancelAudit:
        return QStringLiteral("UnCheckFlag");
    case Command::Set:
        return QStringLiteral("SetFlag");
    }
    return {};
}

// The mark of a transaction while a checked write runs in it.
const QString &checkedWriteMark()
{
    static const QString m = QStringLiteral("rights/checked-write");
    return m;
}

// The mark of a check that passed in this transaction.
QString checkMark(const QString &what, const QString &userNo, const QString &subject, int command = 0)
{
    return QStringLiteral("rights/%1/%2/%3/%4").arg(what, userNo, subject.toLower()).arg(command);
}

}  // namespace

QString noRightText() { return QStringLiteral("您不具备使用本程式的权限！"); }

namespace {

// One statement reads all a check needs: the user's rights row (held: a
// change of rights takes SetUserTable whole, see writeRights, so it waits
// for this write or this waits for it), whether he has an employee row
// (column 0), and `columns` of the rights row and beside it (from 1 on).
// Refused when he has no rights row or no employee row.
QSqlQuery heldUserRow(db::Database &db, const QString &userNo, const QString &columns, db::Params params)
{
    if (!db.inTransaction())
        throw std::logic_error("a right is checked inside the transaction that writes");
    if (userNo.trimmed().isEmpty())
        throw RightRefused(noRightText());
    // A write acts for the user of its connection: the number of another
    // user, given by whoever calls, checks nothing and gets no further.
    const QString acting = db.actingUser().trimmed();
    if (!acting.isEmpty() && acting.compare(userNo.trimmed(), Qt::CaseInsensitive) != 0)
        throw RightRefused(noRightText());
    params.append({QStringLiteral("u"), userNo});
    QSqlQuery q = db.exec(QStringLiteral("SELECT CASE WHEN EXISTS (SELECT 1 FROM UserTable e WHERE e.UserNo = "
                                         "s.SetUserNo) THEN 1 ELSE 0 END%1 FROM SetUserTable s WHERE s.SetUserNo = :u")
                                  .arg(columns.isEmpty() ? QString() : QStringLiteral(", ") + columns) +
                              db.forKeyShare(),
                          params);
    if (!q.next() || q.value(0).toInt() == 0)
        throw RightRefused(noRightText());
    return q;
}

// A check of a command's right (or of the user's own rows) that passed:
// the transaction's writes act on it.
void passed(db::Database &db, const QString &mark)
{
    db.markTransaction(mark);
    WriteAuthority::grant(db);
}

}  // namespace

void requireUser(db::Database &db, const QString &userNo)
{
    const QString mark = checkMark(QStringLiteral("user"), userNo, {});
    if (db.transactionMarked(mark))
        return;
    heldUserRow(db, userNo, {}, {});
    // He may log in: that alone opens no write.
    db.markTransaction(mark);
}

void requireOwnUser(db::Database &db, const QString &userNo)
{
    if (!db.inTransaction())
        throw std::logic_error("a right is checked inside the transaction that writes");
    const QString acting = db.actingUser();
    if (acting.trimmed().isEmpty() || acting != userNo)
        throw RightRefused(noRightText());
    const QString mark = checkMark(QStringLiteral("own"), userNo, {});
    if (db.transactionMarked(mark))
        return;
    heldUserRow(db, userNo, {}, {});
    passed(db, mark);
}

void requireRight(db::Database &db, const QString &userNo, const QString &formName, Command command)
{
    const QString mark = checkMark(QStringLiteral("form"), userNo, formName, int(command));
    if (db.transactionMarked(mark))
        return;
    const QString flag = commandFlagColumn(command);
    // Each placeholder stands once: the form's name bound twice.
    auto formFlag = [](const QString &column, const QString &placeholder) {
        return QStringLiteral("(SELECT d.%1 FROM SetUserDetailTable d WHERE d.UserNo = s.SetUserNo AND "
                              "d.FormName = :%2)")
            .arg(column, placeholder);
    };
    QString columns = formFlag(QStringLiteral("SearchFlag"), QStringLiteral("f"));
    db::Params params{{QStringLiteral("f"), formName}};
    if (!flag.isEmpty()) {
        columns += QStringLiteral(", ") + formFlag(flag, QStringLiteral("f2"));
        params.append({QStringLiteral("f2"), formName});
    }
    QSqlQuery q = heldUserRow(db, userNo, columns, params);
    // No row of the form, or a null flag, is off, as the screens read it
    // (ReadFormRights).
    if (q.value(1).toInt() == 0 || (!flag.isEmpty() && q.value(2).toInt() == 0))
        throw RightRefused(noRightText());
    passed(db, mark);
}

void requireCategoryRight(db::Database &db, const QString &userNo, masters::Master category, Command command)
{
    QString kind, verb;
    switch (category) {
    case masters::Master::ItemCategory:
        kind = QStringLiteral("ItemType");
        break;
    case masters::Master::PartnerCategory:
        kind = QStringLiteral("CustomerType");
        break;
    case masters::Master::EmployeeCategory:
        kind = QStringLiteral("UserType");
        break;
    default:
        throw std::logic_error("no category rights for this kind");
    }
    switch (command) {
    case Command::Add:
        verb = QStringLiteral("Add");
        break;
    case Command::Edit:
        verb = QStringLiteral("Edit");
        break;
    case Command::Delete:
        verb = QStringLiteral("Delete");
        break;
    default:
        throw std::logic_error("no category right for this command");
    }
    requireUserFlag(db, userNo, verb + kind);
}

const QStringList &userRightFlags()
{
    static const QStringList c{
        QStringLiteral("AddUserType"),     QStringLiteral("EditUserType"),     QStringLiteral("DeleteUserType"),
        QStringLiteral("AddCustomerType"), QStringLiteral("EditCustomerType"), QStringLiteral("DeleteCustomerType"),
        QStringLiteral("AddItemType"),     QStringLiteral("EditItemType"),     QStringLiteral("DeleteItemType"),
        QStringLiteral("SelfCheck"),       QStringLiteral("AddReport"),        QStringLiteral("DeleteReport"),
        QStringLiteral("DesignReport"),    QStringLiteral("ShowAppPrice"),     QStringLiteral("ShowInPrice")};
    return c;
}

void requireUserFlag(db::Database &db, const QString &userNo, const QString &flag)
{
    if (!userRightFlags().contains(flag))
        throw std::logic_error("no such flag of a user's rights");
    const QString mark = checkMark(QStringLiteral("flag"), userNo, flag);
    if (db.transactionMarked(mark))
        return;
    if (heldUserRow(db, userNo, QStringLiteral("s.") + flag, {}).value(1).toInt() == 0)
        throw RightRefused(noRightText());
    passed(db, mark);
}

void writeChecked(db::Database &db, const std::function<void()> &check, const std::function<void()> &work)
{
    posting::runDocumentTransaction(db, [&] {
        check();
        // The mark goes when work ends, also when a caller that joined this
        // transaction catches what work threw and goes on.
        const bool outer = !db.transactionMarked(checkedWriteMark());
        db.markTransaction(checkedWriteMark());
        struct Unmark {
            db::Database &db;
            bool outer;
            ~Unmark()
            {
                if (outer)
                    db.unmarkTransaction(checkedWriteMark());
            }
        } unmark{db, outer};
        work();
    });
}

bool inCheckedWrite(const db::Database &db) { return db.transactionMarked(checkedWriteMark()); }

QString kindRightsForm(const DocumentDescription &kind)
{
    return kind.rightsKey.isEmpty() ? kind.formName : kind.rightsKey;
}

void writeOwnChecked(db::Database &db, const std::function<void()> &check, const std::function<void()> &work)
{
    if (inCheckedWrite(db))
        posting::runDocumentTransaction(db, work);
    else
        writeChecked(db, check, work);
}

void writeOwnChecked(db::Database &db, const QString &userNo, const QString &formName, Command command,
                     const std::function<void()> &work)
{
    writeOwnChecked(db, [&] { requireRight(db, userNo, formName, command); }, work);
}

void writeWithRight(db::Database &db, const QString &userNo, const QString &formName, Command command,
                    const std::function<void()> &work)
{
    writeChecked(db, [&] { requireRight(db, userNo, formName, command); }, work);
}

}  // namespace kelvo
