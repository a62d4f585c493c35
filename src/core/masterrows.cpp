/*
 * Guards, writes and deletes master rows such as items, partners and categories. tableOf maps each
 * kind to its table and key columns, and nearly all statements are built from it. Writers first
 * check the acting user's right, then texts, keys and references, and only then change rows;
 * deletes lock the row before they look for places that still name it. MasterRefs gathers the keys
 * a write is about to name and require checks and locks them, so it belongs in the same
 * transaction as that write. Refusals come back as texts or enum values, while missing references
 * and changed rows are thrown.
 */
#include "core/masterrows.h"
#include "core/rightcheck.h"

#include "core/documentdesc.h"
#include "core/mastertexts.h"
#include "core/moneydocs.h"
#include "db/database.h"
#include "db/dialect.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>

namespace kelvo::masters {

namespace {

// Table and column names go straight into SQL text, so they must stay fixed literals and never
// come from input.
struct TableOf {
    const char *table;
    const char *key;
    const char *second;  // the second key column; nullptr: none
    const char *what;    // the row's name in a refusal
};

// The entries are static, so the returned reference stays valid for the whole run. A new kind
// needs an entry, a case here and a place in the list of masterOfTable.
const TableOf &tableOf(Master kind)
{
    static const TableOf item{"ItemTable", "ItemNo", nullptr, "商品编号"};
    static const TableOf partner{"CustomerTable", "CustomerNo", nullptr, "往来单位编号"};
    static const TableOf warehouse{"WarehouseTable", "WarehouseNo", nullptr, "仓库编号"};
    static const TableOf employee{"UserTable", "UserNo", nullptr, "员工编号"};
    static const TableOf account{"AccountTable", "AccountName", nullptr, "帐户"};
    static const TableOf moveType{"MoveTypeTable", "MoveType", "MoveName", "异动方式"};
    static const TableOf itemCategory{"ItemTypeTable", "ItemTypeNo", nullptr, "商品类别编号"};
    static const TableOf partnerCategory{"CustomerTypeTable", "CustomerTypeNo", nullptr, "客户类别编号"};
    static const TableOf employeeCategory{"UserTypeTable", "UserTypeNo", nullptr, "部门编号"};
    switch (kind) {
    case Master::Item: return item;
    case Master::Partner: return partner;
    case Master::Warehouse: return warehouse;
    case Master::Employee: return employee;
    case Master::Account: return account;
    case Master::MoveType: return moveType;
    case Master::ItemCategory: return itemCategory;
    case Master::PartnerCategory: return partnerCategory;
    case Master::EmployeeCategory: return employeeCategory;
    }
    // Reached only by a value outside the enum, since each kind has its case above.
    return item;
}

// Only for the ASCII names of tables and columns. The Chinese texts in TableOf::what must go
// through fromUtf8 instead, or they come out garbled.
QString L(const char *s) { return QString::fromLatin1(s); }

// Keys compare as the key columns do: without case, trimmed.
QString folded(const QString &key) { return key.trimmed().toLower(); }

// A column's value in a row read from the database (names in any case).
QString storedValue(const QVariantMap &row, const QString &column)
{
    // QVariantMap finds keys by exact case, hence the walk. A column that is not in the row gives
    // an empty text, the same as an empty value.
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        if (it.key().compare(column, Qt::CaseInsensitive) == 0)
            return it.value().toString();
    return {};
}

QString displayKey(Master kind, const QStringList &key)
{
    // A movement type reads as direction/name, for example "入库/" followed by its name; every other
    // kind has a single key part.
    return kind == Master::MoveType ? key.value(0) + QLatin1Char('/') + key.value(1) : key.value(0);
}

// One place that keeps a row: a count of rows naming it above 0 refuses.
struct Usage {
    QString table;
    QString column;
    QString label;
};

struct DeleteRules {
    // The usages are tried in list order and the first hit supplies the label, so the order
    // decides which reason the user reads.
    QString usageText;     // %1: the usage's label
    QList<Usage> usages;
};

// A place outside the documents, at its place among the documents' places.
struct OwnPlace {
    // Counted on the same scale as guard.place of the documents; the lower place is checked first.
    int place;
    const char *table;
    const char *column;
    QString label;
};

// The places of the documents that name a row of the master (read off the
// kinds' descriptions) with the master's own places merged in by place.
DeleteRules rulesOf(Master master, const QString &usageText, const QList<OwnPlace> &own)
{
    QList<std::pair<int, Usage>> places;
    for (const MasterReference &r : guardedReferences(master))
        places.append({r.guard.place, {r.table, r.column, r.guard.label}});
    for (const OwnPlace &o : own)
        places.append({o.place, {L(o.table), L(o.column), o.label}});
    // The sort is stable, so at equal places the documents stay ahead of the master's own places
    // and keep the order guardedReferences gave them.
    std::stable_sort(places.begin(), places.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    DeleteRules r{usageText, {}};
    for (const auto &p : places)
        r.usages.append(p.second);
    return r;
}

const DeleteRules &itemRules()
{
    // Built once on first use and then shared, as are the rules of the other masters; the
    // initialisation of a local static is thread-safe.
    static const DeleteRules r = rulesOf(Master::Item, QStringLiteral("当前商品资料仍存在于%1,您无法进行删除作业!"),
                                         {{12, "PriceTable", "ItemNo", QStringLiteral("价格政策档")},
                                          {13, "ItemInOutMasterTable", "ItemInOutNo", QStringLiteral("商品拆组主档")},
                                          {14, "ItemInOutDetailTable", "ItemNo", QStringLiteral("商品拆组明细档")}});
    return r;
}

const DeleteRules &partnerRules()
{
    static const DeleteRules r = rulesOf(Master::Partner, QStringLiteral("当前客户/供应商仍存在%1,您无法进行删除作业!"),
                                         {{10, "ItemTable", "ItemPrimaryCustomer", QStringLiteral("商品主档")},
                                          {11, "PriceTable", "ObjectNo", QStringLiteral("价格政策档")},
                                          // Rows the partner's balances rest on.
                                          {12, "CustomerPaymentTable", "CustomerNo", QStringLiteral("应付帐款")},
                                          {13, "CustomerAcceptTable", "CustomerNo", QStringLiteral("应收帐款")}});
    return r;
}

const DeleteRules &warehouseRules()
{
    static const DeleteRules r = rulesOf(Master::Warehouse, QStringLiteral("当前仓库资料仍有%1存在,您无法进行删除作业!"),
                                         {{14, "ItemMoveTable", "WarehouseNo", QStringLiteral("库存异动记录")}});
    return r;
}

const DeleteRules &employeeRules()
{
    static const DeleteRules r = rulesOf(Master::Employee, QStringLiteral("当前员工资料仍有%1存在,您无法进行删除作业!"),
                                         {{16, "SetUserTable", "SetUserNo", QStringLiteral("权限资料")},
                                          {17, "WarehouseTable", "WarehouseStorer", QStringLiteral("仓库管理员资料")},
                                          {18, "CustomerTable", "CustomerPerson", QStringLiteral("往来单位业务员资料")}});
    return r;
}

const DeleteRules &accountRules()
{
    // No places of its own: the journal needs a condition that a plain usage cannot express, so
    // masterUsageRefusal checks it separately.
    static const DeleteRules r = rulesOf(Master::Account, QStringLiteral("当前帐户仍存在于%1,您无法进行删除作业!"), {});
    return r;
}

const QString kIn = QStringLiteral("入库");
const QString kOut = QStringLiteral("出库");

// The text in extra is placed directly behind the key condition, so it must begin with " AND" and
// be fixed text. Its values come through more, under names other than A1. LIMIT 1 ends the search
// at the first hit, since only existence matters.
bool used(db::Database &db, const QString &table, const QString &column, const QString &key, const QString &extra = {},
          const db::Params &more = {})
{
    db::Params p{{QStringLiteral("A1"), key}};
    p.append(more);
    return db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :A1%3 LIMIT 1").arg(table, column, extra), p)
        .isValid();
}

QString firstUsage(db::Database &db, const DeleteRules &rules, const QString &key)
{
    // Runs one query per place and stops at the first that names the key. An empty result means
    // that none does.
    for (const Usage &u : rules.usages)
        if (used(db, u.table, u.column, key))
            return QString(rules.usageText).replace(QStringLiteral("%1"), u.label);
    return {};
}

// Locks the row for its delete; false when it is gone.
bool lockForDelete(db::Database &db, Master kind, const QStringList &key)
{
    const TableOf &t = tableOf(kind);
    db::Params p{{QStringLiteral("A1"), key.value(0)}};
    QString where = QStringLiteral("%1 = :A1").arg(L(t.key));
    // A movement type is identified by direction and name together; locking by direction alone
    // would take every row of that direction.
    if (t.second) {
        where += QStringLiteral(" AND %1 = :A2").arg(L(t.second));
        p.append({QStringLiteral("A2"), key.value(1)});
    }
    // The lock lasts only as long as the transaction, so the call belongs in the one that deletes.
    // Taken before the usage checks, it keeps a concurrent require on the same row waiting where
    // the database has such row locks.
    return db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(L(t.table), where) + db.forUpdate(), p).isValid();
}

// The table whose rows are filed under a category. Any kind not listed, including
// EmployeeCategory, falls to the employees.
const char *categoryMembers(Master kind)
{
    switch (kind) {
    case Master::ItemCategory: return "ItemTable";
    case Master::PartnerCategory: return "CustomerTable";
    default: return "UserTable";
    }
}

// The column in which a category names the one above it, in the category's own table.
const char *categoryParent(Master kind)
{
    switch (kind) {
    case Master::ItemCategory: return "ItemTypeParent";
    case Master::PartnerCategory: return "CustomerTypeParent";
    default: return "UserTypeParent";
    }
}

}  // namespace

namespace {
QString missingText(Master kind, const QString &key)
{
    // An account says what the money postings always said.
    if (kind == Master::Account)
        return QStringLiteral("账户【") + key + QStringLiteral("】不存在，请选择已有的账户！");
    // For the warehouse 01 the text begins 仓库编号【01】. The label is UTF-8, so fromLatin1 would not
    // do here.
    return QString::fromUtf8(tableOf(kind).what) + QStringLiteral("【") + key +
           QStringLiteral("】不存在或已被其他用户删除，请您重新录入。");
}
}  // namespace

// Kind and key are kept beside the text, so a catcher can tell which reference failed without
// parsing the message.
MasterMissing::MasterMissing(Master kind, const QString &key)
    : posting::PostingRefused(missingText(kind, key)), m_kind(kind), m_key(key)
{
}

MasterRefs &MasterRefs::add(Master kind, const QString &key)
{
    // A blank key means that nothing is named and is dropped, so callers can pass optional fields
    // without testing them. Keys are stored trimmed, and require looks them up in that form.
    if (!key.trimmed().isEmpty())
        m_refs.append({kind, {key.trimmed()}});
    return *this;
}

MasterRefs &MasterRefs::addAll(Master kind, const QStringList &keys)
{
    for (const QString &k : keys)
        add(kind, k);
    return *this;
}

MasterRefs &MasterRefs::addMoveType(const QString &direction, const QString &name)
{
    // Only a blank name is skipped. The direction is taken as given, so it must match the stored
    // one.
    if (!name.trimmed().isEmpty())
        m_refs.append({Master::MoveType, {direction, name.trimmed()}});
    return *this;
}

// Throws MasterMissing at the first key that has no row. Movement types are looked up while the
// keys are still being gathered, so a missing one is reported ahead of any other kind. The share
// locks on the rows found hold only until the transaction ends; outside the transaction of the
// write, the check would promise nothing.
void MasterRefs::require(db::Database &db) const
{
    // Each kind's keys in order of first mention, each once.
    QList<Master> kinds;
    // QHash has no order of its own, so kinds separately remembers the order of first mention.
    QHash<int, QStringList> keysOf;
    QSet<QString> seen;
    for (const auto &[kind, key] : m_refs) {
        // The mark joins kind and folded key: Item "A1" and Item "a1" give the same mark and are
        // checked once, while Partner "A1" gives another. The separator keeps the two parts of a
        // movement type from running together.
        const QString mark = QString::number(int(kind)) + QLatin1Char('\x1f') + folded(key.join(QLatin1Char('\x1f')));
        if (seen.contains(mark))
            continue;
        seen.insert(mark);
        if (!kinds.contains(kind))
            kinds.append(kind);
        if (kind == Master::MoveType) {
            // Few and with two key columns: one statement each.
            const TableOf &t = tableOf(kind);
            if (!db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :A1 AND %3 = :A2").arg(L(t.table), L(t.key), L(t.second)) +
                               db.forKeyShare(),
                           {{QStringLiteral("A1"), key.value(0)}, {QStringLiteral("A2"), key.value(1)}})
                     .isValid())
                throw MasterMissing(kind, displayKey(kind, key));
            continue;
        }
        keysOf[int(kind)].append(key.value(0));
    }
    // Keeps the number of bound values in one statement bounded: 450 keys are read as 200, 200 and
    // 50.
    constexpr int kChunk = 200;
    for (Master kind : kinds) {
        const QStringList keys = keysOf.value(int(kind));
        const TableOf &t = tableOf(kind);
        for (int from = 0; from < keys.size(); from += kChunk) {
            const QStringList part = keys.mid(from, kChunk);
            QStringList marks;
            db::Params p;
            for (int i = 0; i < part.size(); ++i) {
                // Only the placeholders :k0, :k1 and so on enter the SQL text; the keys themselves
                // are bound.
                marks << QStringLiteral(":k%1").arg(i);
                p.append({QStringLiteral("k%1").arg(i), part.at(i)});
            }
            QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %1 IN (%3)").arg(L(t.key), L(t.table), marks.join(QLatin1Char(','))) +
                                      db.forKeyShare(),
                                  p);
            // Compared in folded form, because the database may match a typed "a1" with the stored
            // "A1" and return the latter.
            QSet<QString> found;
            while (q.next())
                found.insert(folded(q.value(0).toString()));
            // Releases the result before the next statement runs or an exception leaves the loop.
            q.finish();
            // Goes through the keys as mentioned, not through the rows found, so the exception
            // names the first missing key in the caller's order.
            for (const QString &k : part)
                if (!found.contains(folded(k)))
                    throw MasterMissing(kind, k);
        }
    }
}

// A blank key passes without a query, because add drops it.
void requireMaster(db::Database &db, Master kind, const QString &key) { MasterRefs().add(kind, key).require(db); }

QList<UsageSite> masterUsageSites(Master kind)
{
    const DeleteRules *rules = nullptr;
    // Lists only the plain places of the rules. The extra conditions on stock and on the account
    // journal live in masterUsageRefusal and do not appear here, and kinds without rules give an
    // empty list.
    switch (kind) {
    case Master::Item: rules = &itemRules(); break;
    case Master::Partner: rules = &partnerRules(); break;
    case Master::Warehouse: rules = &warehouseRules(); break;
    case Master::Employee: rules = &employeeRules(); break;
    case Master::Account: rules = &accountRules(); break;
    default: return {};
    }
    QList<UsageSite> out;
    for (const Usage &u : rules->usages)
        out.append({u.table, u.column, u.label});
    return out;
}

MasterRowChanged::MasterRowChanged() : db::DbError(rowChangedText()) {}

QString rowChangedText() { return QStringLiteral("资料已被其他用户修改，请重新读取。"); }

MasterKeyTaken::MasterKeyTaken(const QString &key) : db::DbError(masterKeyTakenText(key)) {}

QString masterKeyTakenText(const QString &key) { return QStringLiteral("资料【%1】已存在！").arg(key); }

// Names from the caller are first resolved to the database's own spelling, the table before the
// column because the column is looked up in it. The key itself is bound and compared as given.
bool masterKeyTaken(db::Database &db, const QString &table, const QString &keyColumn, const QVariant &key)
{
    const QString t = db.canonicalTable(table);
    return db
        .scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :A1").arg(t, db.canonicalColumn(t, keyColumn)),
                {{QStringLiteral("A1"), key}})
        .isValid();
}

// Gives the key that must still be free, or an invalid value when there is nothing to check. An
// add returns its key; an edit returns it only when it really changes: "a1" to "A1" does not
// count, "A1" to "A2" does. Without this, an edit that keeps its key would collide with its own
// row.
QVariant newMasterKey(const MasterRowWrite &row)
{
    for (auto it = row.values.cbegin(); it != row.values.cend(); ++it) {
        if (it.key().compare(row.keyColumn, Qt::CaseInsensitive) != 0)
            continue;
        if (row.add || folded(it.value().toString()) != folded(row.oldKey.toString()))
            return it.value();
        return {};
    }
    return {};
}

// The kind of a master table; a table of no kind is a fault of the caller.
Master masterOfTable(db::Database &db, const QString &table)
{
    const QString name = db.canonicalTable(table);
    for (Master kind : {Master::Item, Master::Partner, Master::Warehouse, Master::Employee, Master::Account,
                        Master::MoveType, Master::ItemCategory, Master::PartnerCategory, Master::EmployeeCategory})
        if (name.compare(QLatin1String(tableOf(kind).table), Qt::CaseInsensitive) == 0)
            return kind;
    throw std::logic_error("not a master table");
}

// The acting user's right to give the command on rows of the kind: the
// right of its list's form, for categories the category flags of his
// rights row.
void requireMasterRight(db::Database &db, Master kind, Command command)
{
    // The user is taken from the database object, so callers have no way to name a different one
    // for the check.
    const QString user = db.actingUser();
    switch (kind) {
    case Master::Item:
        return requireRight(db, user, QStringLiteral("FrmItem"), command);
    case Master::Partner:
        return requireRight(db, user, QStringLiteral("FrmCustomer"), command);
    case Master::Warehouse:
        return requireRight(db, user, QStringLiteral("FrmWarehouse"), command);
    case Master::Employee:
        return requireRight(db, user, QStringLiteral("FrmUser"), command);
    case Master::Account:
        return requireRight(db, user, QStringLiteral("FrmAccount"), command);
    case Master::MoveType:
        return requireRight(db, user, QStringLiteral("FrmMoveType"), command);
    case Master::ItemCategory:
    case Master::PartnerCategory:
    case Master::EmployeeCategory:
        return requireCategoryRight(db, user, kind, command);
    }
}

// Adds or edits one row and returns the key it has afterwards. The kind found from the table
// decides which right is needed. Inside the write the order matters: texts, free key and
// references are checked before the INSERT or UPDATE, so a refusal comes as a clear message and
// not as a database error. Any failed check leaves by exception.
QVariant writeMasterRow(db::Database &db, const MasterRowWrite &row)
{
    const Command command = row.add ? Command::Add : Command::Edit;
    return writeOwnCheckedResult(db, [&] { requireMasterRight(db, masterOfTable(db, row.table), command); }, [&]() -> QVariant {
        const QString table = db.canonicalTable(row.table);
        // Resolved once here, so the key column can be recognised among the values below by plain
        // comparison.
        const QString keyColumn = db.canonicalColumn(table, row.keyColumn);
        // Each text a single line, as the editor's boxes take them.
        QList<std::pair<QString, QVariant>> texts;
        for (auto it = row.values.cbegin(); it != row.values.cend(); ++it)
            texts.append({it.key(), it.value()});
        requireSingleLineTexts(table, texts);
        requireGoodsPricesNotBelowZero(table, texts);
        // A key taken is told before the database refuses it (on PostgreSQL a
        // refused statement would end the caller's transaction).
        if (const QVariant taken = newMasterKey(row); taken.isValid() && masterKeyTaken(db, table, keyColumn, taken))
            throw MasterKeyTaken(taken.toString());
        QStringList cols, marks, sets;
        db::Params params;
        QVariant key;
        int n = 0;
        // One pass fills the lists for both statements. Values for ItemName and ItemNo give the
        // marks :P1,:P2 for an INSERT and ItemName=:P1,ItemNo=:P2 for an UPDATE; params serves
        // either.
        for (auto it = row.values.cbegin(); it != row.values.cend(); ++it) {
            const QString c = db.canonicalColumn(table, it.key());
            const QString p = QStringLiteral("P") + QString::number(++n);
            cols << c;
            marks << QLatin1Char(':') + p;
            sets << c + QStringLiteral("=:") + p;
            params.append({p, it.value()});
            if (c == keyColumn)
                key = it.value();
        }
        MasterRefs refs;
        for (const auto &[column, kind] : row.references) {
            const QString value = row.values.value(column).toString();
            // An edit checks only the references it changes, so a row whose old reference no
            // longer exists can still be saved for its other fields. An add checks them all. Blank
            // values pass, because add drops them.
            if (row.add || folded(value) != folded(storedValue(row.storedValues, column)))
                refs.add(kind, value);
        }
        // Run just before the write in the same body, so the rows named stay locked while this row
        // is stored.
        refs.require(db);
        if (row.add) {
            db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                    params);
            return key;
        }
        // An edit that does not carry the key column leaves the key as it was.
        if (!key.isValid())
            key = row.oldKey;
        // The row is found by its old key, since SET may be giving it a new one. K1 and V1 cannot
        // clash with the numbered P names.
        params.append({QStringLiteral("K1"), row.oldKey});
        QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3=:K1").arg(table, sets.join(QLatin1Char(',')), keyColumn);
        // The version the user saw becomes part of the WHERE, so comparing and writing are one
        // statement with no gap between them. Without a seen version, or in a table lacking the
        // column, the key alone decides.
        if (row.seenVersion.isValid() && !row.seenVersion.isNull() && db.hasColumn(table, QStringLiteral("UserEditFlag"))) {
            sql += QStringLiteral(" AND ") + db.canonicalColumn(table, QStringLiteral("UserEditFlag")) + QStringLiteral("=:V1");
            params.append({QStringLiteral("V1"), row.seenVersion});
        }
        // No row matches when it was deleted, when its key was changed or when its version is no
        // longer the one seen; all of these are reported alike.
        if (db.exec(sql, params).numRowsAffected() != 1)
            throw MasterRowChanged();
        return key;
    });
}

QString rowGoneText() { return QStringLiteral("资料已被其他用户删除，请重新读取。"); }

// Returns the reason why the row must stay, or an empty text when nothing keeps it. It takes no
// lock, so an answer obtained outside deleteMasterRow can be outdated by the time the delete runs.
QString masterUsageRefusal(db::Database &db, Master kind, const QStringList &key)
{
    const QString k = key.value(0);
    switch (kind) {
    case Master::Item:
        if (const QString r = firstUsage(db, itemRules(), k); !r.isEmpty())
            return r;
        // Stock other than 0 in any warehouse (a negative one too) keeps the item.
        if (used(db, "StocksTable", "ItemNo", k, QStringLiteral(" AND StocksQuantity <> 0")))
            return QStringLiteral("当前商品资料仍有交易资料存在,您无法进行删除作业!");
        return {};
    case Master::Partner:
        return firstUsage(db, partnerRules(), k);
    case Master::Warehouse:
        // Stock rows first (whatever their quantity), then the documents and
        // the ledger that name the warehouse.
        if (used(db, "StocksTable", "WarehouseNo", k))
            return QStringLiteral("当前仓库中仍有商品资料存在,您无法进行删除作业!");
        return firstUsage(db, warehouseRules(), k);
    case Master::Employee:
        return firstUsage(db, employeeRules(), k);
    case Master::Account:
        // The documents are asked before the journal, so a user reads the name of the document
        // kind first when both apply.
        if (const QString r = firstUsage(db, accountRules(), k); !r.isEmpty())
            return r;
        // Journal rows other than the opening row keep the account.
        if (used(db, "MoneyMoveTable", "AccountName", k, QStringLiteral(" AND MoneyMoveAppNo <> :A2"),
                 {{QStringLiteral("A2"), openingItemNo()}}))
            return QStringLiteral("当前帐户仍存在于资金流水帐,您无法进行删除作业!");
        return {};
    case Master::MoveType: {
        // Stock documents name their reason by direction and name.
        const QString type = key.value(0);
        // Only these two directions have documents to search; for any other nothing is looked up
        // and nothing refuses.
        if (type != kIn && type != kOut)
            return {};
        const bool in = type == kIn;
        // Each table holds documents of one direction, so the name alone identifies the movement
        // type there.
        if (used(db, in ? "InStocksMasterTable" : "OutStocksMasterTable", in ? "InStocksType" : "OutStocksType",
                 key.value(1)))
            return QStringLiteral("当前异动方式仍存在于") + (in ? QStringLiteral("其它入库单") : QStringLiteral("其它出库单")) +
                   QStringLiteral(",您无法进行删除作业!");
        return {};
    }
    case Master::ItemCategory:
    case Master::PartnerCategory:
    case Master::EmployeeCategory:
        // Children and members lead to the same text here. Callers that need to tell them apart
        // use categoryRefusal directly.
        switch (categoryRefusal(db, kind, k)) {
        case CategoryRefusal::None: return {};
        case CategoryRefusal::Gone: return rowGoneText();
        default: return QStringLiteral("当前类别仍在使用中,您无法进行删除作业!");
        }
    }
    return {};
}

// Deletes the row with the rows that belong to it and returns an empty text, or returns the
// refusal and changes nothing. The lock comes first, then the usage check, then the deletes:
// checked before the lock, a document could start naming the row in between.
QString deleteMasterRow(db::Database &db, Master kind, const QStringList &key)
{
    return writeOwnCheckedResult(db, [&] { requireMasterRight(db, kind, Command::Delete); }, [&]() -> QString {
        QString refusal;
        posting::runDocumentTransaction(db, [&] {
            // Set back at the start of the body, so that if the body is run again, no text from an
            // earlier run is returned.
            refusal.clear();
            if (!lockForDelete(db, kind, key)) {
                refusal = rowGoneText();
                return;
            }
            refusal = masterUsageRefusal(db, kind, key);
            if (!refusal.isEmpty())
                return;
            const db::Params p{{QStringLiteral("A1"), key.value(0)}};
            // Stock rows with a quantity other than 0 were refused above, so the rows removed here
            // hold no stock. They go before the item, within the same transaction, so none is left
            // behind without it.
            if (kind == Master::Item) {
                db.exec(QStringLiteral("DELETE FROM StockinUnitPriceTable WHERE ItemNo = :A1"), p);
                db.exec(QStringLiteral("DELETE FROM StocksTable WHERE ItemNo = :A1"), p);
            } else if (kind == Master::Account) {
                // The opening row goes with the account.
                db.exec(QStringLiteral("DELETE FROM MoneyMoveTable WHERE AccountName = :A1 AND MoneyMoveAppNo = :A2"),
                        {{QStringLiteral("A1"), key.value(0)}, {QStringLiteral("A2"), openingItemNo()}});
            }
            const TableOf &t = tableOf(kind);
            // A movement type needs both key parts; with the direction alone, every type of that
            // direction would be deleted.
            if (t.second)
                db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :A1 AND %3 = :A2").arg(L(t.table), L(t.key), L(t.second)),
                        {{QStringLiteral("A1"), key.value(0)}, {QStringLiteral("A2"), key.value(1)}});
            else
                db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :A1").arg(L(t.table), L(t.key)), p);
        });
        return refusal;
    });
}

CategoryRefusal categoryRefusal(db::Database &db, Master kind, const QString &typeNo)
{
    const TableOf &t = tableOf(kind);
    // For ItemCategory this looks in ItemTypeTable.ItemTypeParent for categories below it, and
    // next in ItemTable.ItemTypeNo for items filed under it. The members' column has the same name
    // as the category's key, which is why t.key serves both.
    if (used(db, t.table, categoryParent(kind), typeNo))
        return CategoryRefusal::HasChildren;
    if (used(db, categoryMembers(kind), t.key, typeNo))
        return CategoryRefusal::HasMembers;
    return CategoryRefusal::None;
}

CategoryRefusal deleteCategory(db::Database &db, Master kind, const QString &typeNo)
{
    CategoryRefusal refusal = CategoryRefusal::None;
    // The body returns nothing, so its outcome travels through the captured refusal; None at the
    // end means that the row was deleted. As with the other masters, the lock precedes the check,
    // so the answer still holds when the DELETE runs.
    writeOwnChecked(db, [&] { requireMasterRight(db, kind, Command::Delete); }, [&] {
        if (!lockForDelete(db, kind, {typeNo})) {
            refusal = CategoryRefusal::Gone;
            return;
        }
        refusal = categoryRefusal(db, kind, typeNo);
        if (refusal != CategoryRefusal::None)
            return;
        const TableOf &t = tableOf(kind);
        db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :A1").arg(L(t.table), L(t.key)), {{QStringLiteral("A1"), typeNo}});
    });
    return refusal;
}

namespace {

// The name column of each category table; EmployeeCategory takes the default branch.
const char *categoryName(Master kind)
{
    switch (kind) {
    case Master::ItemCategory: return "ItemTypeName";
    case Master::PartnerCategory: return "CustomerTypeName";
    default: return "UserTypeName";
    }
}

// The dialect's "this key and every key below it" select over :param.
QString categorySubtree(Master kind, const QString &param)
{
    switch (kind) {
    case Master::ItemCategory: return db::dialect::getItemType(param);
    case Master::PartnerCategory: return db::dialect::getCustomerType(param);
    default: return db::dialect::getUserType(param);
    }
}

}  // namespace

namespace {

// A category's number, name and parent, each a single line.
void requireCategoryTexts(Master kind, const QString &typeNo, const QString &name, const QString &parent)
{
    const QString table = QString::fromLatin1(tableOf(kind).table);
    // Each text is paired with the column it is stored in, so the check knows which field it
    // concerns.
    requireSingleLineTexts(table, {{QString::fromLatin1(tableOf(kind).key), typeNo},
                                   {QString::fromLatin1(categoryName(kind)), name},
                                   {QString::fromLatin1(categoryParent(kind)), parent}});
}

}  // namespace

// The subtree includes the category itself: with 0101 below 01, both 01 and 0101 are in the
// subtree of 01, and 02 is not. An empty candidate stands for no parent and is in no subtree.
bool isInCategorySubtree(db::Database &db, Master kind, const QString &typeNo, const QString &candidate)
{
    if (candidate.isEmpty())
        return false;
    const TableOf &t = tableOf(kind);
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :A2 AND %2 IN (%3)")
                         .arg(L(t.table), L(t.key), categorySubtree(kind, QStringLiteral("A1"))),
                     {{QStringLiteral("A1"), typeNo}, {QStringLiteral("A2"), candidate}})
               .toInt() > 0;
}

CategoryWriteRefusal addCategory(db::Database &db, Master kind, const QString &typeNo, const QString &name,
                                 const QString &parent)
{
    const TableOf &t = tableOf(kind);
    db::Transaction tx(db);
    // Inside a write that has already been checked, the right is not asked for again.
    if (!inCheckedWrite(db))
        requireMasterRight(db, kind, Command::Add);
    requireCategoryTexts(kind, typeNo, name, parent);
    // Looked up before the insert, so a number in use comes back as Taken and not as a database
    // error. The early return leaves without a commit.
    if (db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :A1").arg(L(t.table), L(t.key)),
                  {{QStringLiteral("A1"), typeNo}})
            .isValid())
        return CategoryWriteRefusal::Taken;
    // The parent may not go while its child is filed under it.
    requireMaster(db, kind, parent);
    db.exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (:A1, :A2, :A3)")
                .arg(L(t.table), L(t.key), L(categoryName(kind)), L(categoryParent(kind))),
            {{QStringLiteral("A1"), typeNo}, {QStringLiteral("A2"), name}, {QStringLiteral("A3"), parent}});
    tx.commit();
    return CategoryWriteRefusal::None;
}

// Only asks, without a lock, so another user may take the number afterwards; addCategory therefore
// looks again itself.
bool categoryTaken(db::Database &db, Master kind, const QString &typeNo)
{
    const TableOf &t = tableOf(kind);
    return db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :A1").arg(L(t.table), L(t.key)),
                     {{QStringLiteral("A1"), typeNo}})
        .isValid();
}

// Changes name and parent only. The number identifies the row and stays, so children and members
// that name it need no update.
CategoryWriteRefusal modifyCategory(db::Database &db, Master kind, const QString &typeNo, const QString &name,
                                    const QString &parent)
{
    const TableOf &t = tableOf(kind);
    db::Transaction tx(db);
    if (!inCheckedWrite(db))
        requireMasterRight(db, kind, Command::Edit);
    requireCategoryTexts(kind, typeNo, name, parent);
    // A blank parent passes, which leaves the category without one above it.
    requireMaster(db, kind, parent);
    // A category must not be put under itself or its own descendants. If 0101 is below 01, making
    // 0101 the parent of 01 would close a ring that no longer hangs from any top category.
    if (isInCategorySubtree(db, kind, typeNo, parent))
        return CategoryWriteRefusal::ParentInSubtree;
    db.exec(QStringLiteral("UPDATE %1 SET %2 = :A2, %3 = :A3 WHERE %4 = :A1")
                .arg(L(t.table), L(categoryName(kind)), L(categoryParent(kind)), L(t.key)),
            {{QStringLiteral("A1"), typeNo}, {QStringLiteral("A2"), name}, {QStringLiteral("A3"), parent}});
    tx.commit();
    return CategoryWriteRefusal::None;
}

}  // namespace kelvo::masters
