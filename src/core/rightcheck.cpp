#include "core/rightcheck.h"

#include "core/loginstate.h"
#include "db/database.h"

#include <stdexcept>

namespace kelvo {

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

}  // namespace

QString noRightText() { return QStringLiteral("您不具备使用本程式的权限！"); }

QString actingUser() { return login().CurrentUserNo; }

void requireUser(db::Database &db, const QString &userNo)
{
    if (!db.inTransaction())
        throw std::logic_error("a right is checked inside the transaction that writes");
    if (userNo.trimmed().isEmpty())
        throw RightRefused(noRightText());
    // The rights row first, held: a change of rights takes SetUserTable
    // whole (writeRights), so it waits for this write or this waits for it.
    const db::Params p{{QStringLiteral("u"), userNo}};
    const bool hasRights =
        db.exec(QStringLiteral("SELECT SetUserNo FROM SetUserTable WHERE SetUserNo = :u") + db.forKeyShare(), p).next();
    if (!hasRights || !db.exec(QStringLiteral("SELECT UserNo FROM UserTable WHERE UserNo = :u"), p).next())
        throw RightRefused(noRightText());
}

void requireRight(db::Database &db, const QString &userNo, const QString &formName, Command command)
{
    requireUser(db, userNo);
    const QString flag = commandFlagColumn(command);
    QSqlQuery q = db.exec(QStringLiteral("SELECT SearchFlag%1 FROM SetUserDetailTable WHERE UserNo = :u AND FormName = :f")
                              .arg(flag.isEmpty() ? QString() : QStringLiteral(", ") + flag),
                          {{QStringLiteral("u"), userNo}, {QStringLiteral("f"), formName}});
    // A null flag is off, as the screens read it (ReadFormRights).
    if (!q.next() || q.value(0).toInt() == 0 || (!flag.isEmpty() && q.value(1).toInt() == 0))
        throw RightRefused(noRightText());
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
    requireUser(db, userNo);
    const QVariant on = db.scalar(QStringLiteral("SELECT %1 FROM SetUserTable WHERE SetUserNo = :u").arg(flag),
                                  {{QStringLiteral("u"), userNo}});
    if (on.toInt() == 0)
        throw RightRefused(noRightText());
}

void writeChecked(db::Database &db, const std::function<void()> &check, const std::function<void()> &work)
{
    posting::runDocumentTransaction(db, [&] {
        check();
        work();
    });
}

void writeWithRight(db::Database &db, const QString &userNo, const QString &formName, Command command,
                    const std::function<void()> &work)
{
    writeChecked(db, [&] { requireRight(db, userNo, formName, command); }, work);
}

}  // namespace kelvo
