/*
 * Gives a database its first rows and can empty a used one back to that state.
 * createDatabaseContents and clearDatabase both end in writeDefaultRows, the first only when there
 * is no login, the second after deleting the rows of each table that clearableTables returns. The
 * default rows rely on ProgramTable being filled already, and it keeps its rows through a
 * clearing. writeDefaultRows opens its own transaction inside that of its caller, so the default
 * rows stand or fall with the caller's work.
 */
#include "core/defaults.h"
#include "core/rightcheck.h"

#include "core/password.h"
#include "db/schema.h"

#include <QRegularExpression>

namespace kelvo {

namespace {

const QString kAdmin = QStringLiteral("Admin");

// Inserts one row into the first columns of a table, in table order (the
// dictionaries, movement types and period rows are written this way).
void insertValues(db::Database &db, const QString &table, const QVariantList &values)
{
    // Values are matched to columns by position alone, so the order of columns in the schema
    // matters here. Columns beyond the given values are left out of the statement and get whatever
    // default the database has for them.
    const QStringList cols = db.columns(table);
    // Checked first because the loop below takes one column for each value.
    if (cols.size() < values.size())
        throw db::DbError(QStringLiteral("%1 has fewer columns than the row to insert").arg(table));
    QStringList names, marks;
    db::Params params;
    for (int i = 0; i < values.size(); ++i) {
        names << cols.at(i);
        const QString p = QStringLiteral("p%1").arg(i);
        marks << QLatin1Char(':') + p;
        params.append({p, values.at(i)});
    }
    // Names cannot be bound as parameters and are placed in the text, while the values are bound.
    // Two values give "(a,b) VALUES (:p0,:p1)".
    db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(db.canonicalTable(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
            params);
}

// The position in the list becomes the third column, counted from 1: 现金 gets 1 and 银行转账 gets 2.
// The second column stays empty.
void insertDictionary(db::Database &db, const QString &table, const QStringList &entries)
{
    int seq = 0;
    for (const QString &e : entries)
        insertValues(db, table, {e, QString(), ++seq});
}

}  // namespace

// A table not named here loses its rows in clearDatabase, so a new table that describes the
// program has to be added to this list.
QStringList clearingSurvivors()
{
    return {QStringLiteral("CompanyTable"),  QStringLiteral("ProgramTable"),     QStringLiteral("DBFieldTable"),
            QStringLiteral("DBTable"),       QStringLiteral("BaseProgramTable"), QStringLiteral("ReportTable"),
            QStringLiteral("ComputeTable"),  QStringLiteral("SchemaVersion"),    QStringLiteral("SchemaViews")};
}

// A year that already has a row is left as it is, including any months closed in it, so calling
// this again does no harm.
void ensureOpenYear(db::Database &db, int year)
{
    const QString y = QString::number(year);
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM LockTable WHERE LockYear = :y"), {{QStringLiteral("y"), y}})
            .toInt() > 0)
        return;
    // Thirteen values in table order: the year, then a 1 for each of the twelve months. LockTable
    // must begin with these columns.
    QVariantList row{y};
    for (int m = 1; m <= 12; ++m)
        row << 1;
    insertValues(db, QStringLiteral("LockTable"), row);
}

void writeDefaultRows(db::Database &db, const QDate &businessDate)
{
    db::Transaction t(db);

    insertValues(db, QStringLiteral("UserTypeTable"), {QStringLiteral("000000"), QStringLiteral("所有员工"), QString()});

    // The administrator as an employee: entry date = the business date.
    db.exec(QStringLiteral(
                "INSERT INTO UserTable (UserTypeNo, UserNo, UserName, UserSex, UserBirthDay, UserGrade, UserComeDate, "
                "UserPlace, UserAddress, UserRate, UserPostCode, UserPhone1, UserPhone2, UserMobile, UserMSN, UserMail, "
                "UserNote, UserDefine1, UserDefine2, UserDefine3, UserWorkUser, UserWorkDate, EnabledFlag) "
                "VALUES ('000000', :no, :nm, '男', '1980-01-01', '', '2007-01-01', '', '', 0, '', '', '', '', '', '', "
                "'', '', '', '', '', :d, '在职')"),
            {{QStringLiteral("no"), kAdmin},
             {QStringLiteral("nm"), kAdmin},
             {QStringLiteral("d"), businessDate.toString(QStringLiteral("yyyy-MM-dd"))}});

    // The login: empty password (kept as a hash), every right but the two
    // price-hiding switches.
    db.exec(QStringLiteral(
                "INSERT INTO SetUserTable (SetUserNo, SetUserPassword, AddUserType, EditUserType, DeleteUserType, "
                "AddCustomerType, EditCustomerType, DeleteCustomerType, AddItemType, EditItemType, DeleteItemType, "
                "SelfCheck, AddReport, DeleteReport, DesignReport, ShowAppPrice, ShowInPrice) "
                "VALUES (:no, :pw, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0)"),
            {{QStringLiteral("no"), kAdmin}, {QStringLiteral("pw"), hashPassword(QString())}});

    // One rights row comes from each row of ProgramTable, so an empty ProgramTable would leave the
    // administrator with none.
    db.exec(QStringLiteral(
                "INSERT INTO SetUserDetailTable (UserNo, FormName, AddFlag, EditFlag, DeleteFlag, SearchFlag, SetFlag, "
                "GridSetFlag, ExportFlag, PrintFlag, SelectFlag, CheckFlag, UnCheckFlag) "
                "SELECT :no, FormName, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 FROM ProgramTable"),
            {{QStringLiteral("no"), kAdmin}});

    insertValues(db, QStringLiteral("ItemTypeTable"), {QStringLiteral("000000"), QStringLiteral("所有商品"), QString()});
    insertValues(db, QStringLiteral("CustomerTypeTable"),
              {QStringLiteral("000000"), QStringLiteral("所有厂商客户"), QString()});

    insertDictionary(db, QStringLiteral("PaymentTypeTable"), {QStringLiteral("现金"), QStringLiteral("银行转账")});
    insertDictionary(db, QStringLiteral("InvoiceTypeTable"),
                     {QStringLiteral("普通发票"), QStringLiteral("增值税发票"), QStringLiteral("普通收据")});
    insertDictionary(db, QStringLiteral("CustomerGradeTable"), {QStringLiteral("一般客户"), QStringLiteral("一般厂商")});

    insertValues(db, QStringLiteral("MoveTypeTable"), {QStringLiteral("入库"), QStringLiteral("期初入库"), QString()});
    insertValues(db, QStringLiteral("MoveTypeTable"), {QStringLiteral("出库"), QStringLiteral("领料出库"), QString()});

    // Open periods: the years a fresh installation always had, and the
    // current business year so that the firm can audit at once.
    for (int y = 2011; y <= 2016; ++y)
        ensureOpenYear(db, y);
    // An invalid date has no year to open. A business year from 2011 to 2016 was opened by the
    // loop and adds no second row.
    if (businessDate.isValid())
        ensureOpenYear(db, businessDate.year());

    t.commit();
}

void createDatabaseContents(db::Database &db, const QDate &today)
{
    // The schema must exist before the counts below can be read.
    db::schema::upgrade(db);
    // A new database's first rows, before anybody can log in.
    const db::Database::UncheckedWrites made(db, db::Database::NoRightNeeded::SchemaUpgrade);
    // Each part is guarded by its own count, so a second call on a filled database adds nothing.
    db::Transaction t(db);
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM CompanyTable")).toInt() == 0)
        db.exec(QStringLiteral("INSERT INTO CompanyTable (CompanyName, StockinTaxRate, SalesStockinTaxRate, AppType, "
                               "CostType, Quantity, UnitPrice, Price, TotalPrice, StockinUnitPrice1, SalesUnitPrice1) "
                               "VALUES ('', 13, 13, 1, 1, 2, 2, 2, 2, 1, 1)"));
    // The earliest possible time: the first cost run recomputes every row.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM ComputeTable")).toInt() == 0)
        db.exec(QStringLiteral("INSERT INTO ComputeTable (ComputeDate) VALUES ('1900-01-01 00:00:00')"));
    // The presence of any login stands for all default rows: once one exists, none of the others
    // are checked or added.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM SetUserTable")).toInt() == 0)
        writeDefaultRows(db, today);
    t.commit();
}

QStringList clearableTables(db::Database &db)
{
    // The whole list is read before any name is looked up: a look-up while
    // the list is still being read would cost the rest of it.
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    const QStringList tables = db.tableNames();
    const QStringList survivors = clearingSurvivors();
    QStringList out;
    for (const QString &name : tables) {
        // Names are pasted into the DELETE statement, so one that is not a plain identifier, such
        // as "my table", is skipped and its rows stay.
        if (!ident.match(name).hasMatch() || survivors.contains(name, Qt::CaseInsensitive))
            continue;
        out << db.canonicalTable(name);
    }
    // clearDatabase deletes in this alphabetical order, which takes no account of tables referring
    // to each other.
    out.sort(Qt::CaseInsensitive);
    return out;
}

void clearDatabase(db::Database &db, const QDate &businessDate)
{
    // The first call goes through writeOwnChecked and comes back here inside the checked write,
    // where the clearing itself runs.
    if (!inCheckedWrite(db))
        return writeOwnChecked(db, db.actingUser(), QStringLiteral("FrmClear"), Command::Open,
                               [&] { clearDatabase(db, businessDate); });
    db::Transaction t(db);
    // Logins and rights are among the rows deleted, so afterwards the only login is the one
    // writeDefaultRows adds.
    for (const QString &table : clearableTables(db))
        db.exec(QStringLiteral("DELETE FROM %1").arg(table));
    writeDefaultRows(db, businessDate);
    t.commit();
}

}  // namespace kelvo
