/*
 * Stores the firm-wide settings: company options, open months, field captions, one-column
 * dictionaries, quick codes and a user's password. Most writers run their statements in a callback
 * given to writeWithRight with the user, a form name and a command; changePassword uses
 * runDocumentTransaction and requireOwnUser instead. Broken rules leave as exceptions, while a
 * wrong old password or a table without rows comes back as false. Table and column names that
 * callers pass are matched against known names before they enter the SQL text, and values are
 * bound as parameters.
 */
#include "core/firmsettings.h"

#include "core/hzspell.h"
#include "core/mastertexts.h"
#include "core/password.h"
#include "core/rightcheck.h"
#include "db/costing.h"
#include "db/sql.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>
#include <optional>

namespace kelvo::firm {

namespace {

// The form names under which rights are checked. kCompanyForm serves two commands: Edit for the
// options, but only Open for the quick codes.
const QString kCompanyForm = QStringLiteral("FrmCompany");
const QString kLockForm = QStringLiteral("frmLock");
const QString kCaptionForm = QStringLiteral("frmSetDefine");
const QString kFirstFieldForm = QStringLiteral("FrmPublicFirstField");

// The table as the schema spells it, and its value column (the first).
QPair<QString, QString> firstFieldTable(db::Database &db, const QString &table)
{
    // The table name ends up in SQL text, where it cannot be bound, so this list is the gate. Case
    // is ignored here, and the schema's own spelling is used from then on.
    bool known = false;
    for (const QString &t : firstFieldTables())
        known = known || t.compare(table, Qt::CaseInsensitive) == 0;
    if (!known)
        throw FirmRuleRefused(QStringLiteral("资料表【%1】不是可维护的资料。").arg(table));
    const QString canonical = db.canonicalTable(table);
    return {canonical, db.columns(canonical).value(0)};
}

// The entry as the dictionary editor labels it ("商品单位"): the caption
// of the table's value column in BaseProgramTable.
QString firstFieldLabel(db::Database &db, const QString &table)
{
    // Compared here and not in SQL, so that stray blanks and letter case in the stored table name
    // do not matter. Without a match the label is empty.
    for (const QSqlRecord &q :
         db::rows(db, QStringLiteral("Select BaseTableName, BaseFieldName1 From BaseProgramTable")))
        if (q.value(0).toString().trimmed().compare(table, Qt::CaseInsensitive) == 0)
            return q.value(1).toString().trimmed();
    return {};
}

// A value of the list is one line: refused, before anything is written.
void requireSingleLineEntry(db::Database &db, const QString &table, const QString &field, const QString &value)
{
    if (!masters::isSingleLineValue(value))
        throw masters::MasterTextRefused(table, field, firstFieldLabel(db, table));
}

}  // namespace

namespace {

// The options that are numbers, with the range the rest of the program can
// work with: a tax rate is a per cent; amounts are kept to four places, a
// unit price to eight.
struct OptionRange {
    const char *column;
    const char *caption;
    double lowest, highest;
    // 2.5 is refused for Quantity although it lies between 0 and 4, but taken for StockinTaxRate.
    bool whole;  // a count
};
const OptionRange kOptionRanges[] = {
    {"StockinTaxRate", "进货税率", 0, 100, false},    {"SalesStockinTaxRate", "销货税率", 0, 100, false},
    {"Quantity", "数量保留小数位数", 0, 4, true},     {"UnitPrice", "单价保留小数位数", 0, 8, true},
    {"Price", "金额保留小数位数", 0, 4, true},        {"TotalPrice", "金额合计保留小数位数", 0, 4, true},
};

// Checks one option against its row in kOptionRanges, both ends included. A column without a row
// there, such as CostType, passes unchecked, so a new numeric option needs its own row. Letter
// case is ignored because the caller's spelling arrives here unchanged.
void requireOptionInRange(const QString &column, const QVariant &value)
{
    for (const OptionRange &r : kOptionRanges) {
        if (column.compare(QLatin1String(r.column), Qt::CaseInsensitive) != 0)
            continue;
        bool ok = false;
        const double v = value.toDouble(&ok);
        const bool whole = r.whole;
        // NaN is neither below the lowest nor above the highest value, so only the isfinite test
        // stops it.
        if (!ok || !std::isfinite(v) || v < r.lowest || v > r.highest || (whole && v != std::floor(v)))
            throw FirmRuleRefused(QStringLiteral("%1须为%2至%3之间的%4，系统资料没有保存。")
                                      .arg(QString::fromUtf8(r.caption))
                                      .arg(r.lowest)
                                      .arg(r.highest)
                                      .arg(whole ? QStringLiteral("整数") : QStringLiteral("数字")));
    }
}

}  // namespace

namespace {

// The whole ledger priced again from its first row by the cost procedure of
// `costType`, as if every document had been posted under it: the ledger
// and the stock held, what was kept beside the ledger for the method it
// stood under (the moving averages and shortfalls kept at month starts,
// each cost row's moving state) dropped, so that nothing worked out under
// the old method is carried into the new one.
void recostWholeLedger(db::Database &db, int costType)
{
    // Needs the caller's transaction: the clearing below may stay only if the new pricing
    // succeeds. Both tables are locked before the first row is cleared.
    db.lockTableExclusive(QStringLiteral("ItemMoveTable"));
    db.lockTableExclusive(QStringLiteral("StocksTable"));
    db.exec(QStringLiteral("DELETE FROM MonthMovingState"));
    db.exec(QStringLiteral("DELETE FROM MonthOwedState"));
    // These rows stay and lose only the three state columns, while the two month tables above are
    // emptied.
    db.exec(QStringLiteral("UPDATE StockinUnitPriceTable SET AreaStocksQuantity = NULL, AreaStocksPrice = NULL, "
                           "AreaStocksOwed = NULL"));
    // ComputeTable is left with a single row, dated long before ordinary business, to have the run
    // below cover the ledger from its first row.
    db.exec(QStringLiteral("DELETE FROM ComputeTable"));
    db.exec(QStringLiteral("INSERT INTO ComputeTable (ComputeDate) VALUES (:d)"),
            {{QStringLiteral("d"), QStringLiteral("1900-01-01 00:00:00")}});
    try {
        // The method is passed as an argument because CompanyTable still holds the old one here;
        // the options are stored after this run.
        db::proc::RunCostProcedure(db, costType);
    } catch (const db::proc::CostRefused &e) {
        // Turned into the exception that callers of this module expect. It leaves the callback
        // before the options are updated; other exceptions pass through as they are.
        throw FirmRuleRefused(
            QStringLiteral("按新的成本计算方法重新计算成本失败：%1，系统资料没有保存。").arg(e.message()));
    }
}

}  // namespace

// Builds one Update from all the pairs. The whole list is checked before the first write, so a bad
// last entry also keeps the earlier ones from being stored.
void writeCompanyOptions(db::Database &db, const QString &userNo, const QList<QPair<QString, QVariant>> &values)
{
    // Without columns the Update would have an empty Set list. This return comes before the check
    // of the user's right.
    if (values.isEmpty())
        return;
    writeWithRight(db, userNo, kCompanyForm, Command::Edit, [&] {
        QStringList sets;
        db::Params params;
        // Empty means that CostType is not among the values, which 0 could not express, since 0 is
        // a value it may be given.
        std::optional<int> costType;
        for (const auto &v : values) {
            if (!db.hasColumn(QStringLiteral("CompanyTable"), v.first) ||
                v.first.compare(QLatin1String("UserEditFlag"), Qt::CaseInsensitive) == 0)
                throw FirmRuleRefused(QStringLiteral("【%1】不是系统选项。").arg(v.first));
            requireOptionInRange(v.first, v.second);
            // The schema's spelling serves as both column and placeholder, so the two agree:
            // "costtype" becomes "CostType = :CostType".
            const QString column = db.canonicalColumn(QStringLiteral("CompanyTable"), v.first);
            sets << QStringLiteral("%1 = :%1").arg(column);
            params.append({column, v.second});
            if (column.compare(QLatin1String("CostType"), Qt::CaseInsensitive) == 0)
                costType = v.second.toInt();
        }
        if (costType) {
            // The row held first: every posting reads the cost method from it
            // (and holds it) before it touches the ledger, so the postings
            // under way end before this goes on, and those that follow wait
            // and then post in the new method onto a ledger priced in it.
            const QVariant was = db.scalar(QStringLiteral("SELECT CostType FROM CompanyTable") + db.forUpdate());
            // Saving the same method again, say 1 over 1, leaves the ledger alone; 1 to 2 prices
            // it again. With no row or a null there is no old method to compare, and nothing is
            // priced again.
            if (was.isValid() && !was.isNull() && was.toInt() != *costType)
                recostWholeLedger(db, *costType);
        }
        // There is no Where clause because CompanyTable holds a single row.
        db.exec(QStringLiteral("Update CompanyTable Set ") + sets.join(QStringLiteral(", ")), params);
    });
}

bool rebuildQuickCodes(db::Database &db, const QString &userNo, QuickCodes which)
{
    const bool items = which == QuickCodes::Items;
    const QString table = items ? QStringLiteral("ItemTable") : QStringLiteral("CustomerTable");
    const QString key = items ? QStringLiteral("ItemNo") : QStringLiteral("CustomerNo");
    const QString name = items ? QStringLiteral("ItemName") : QStringLiteral("CustomerName");
    const QString quick = items ? QStringLiteral("ItemQuick") : QStringLiteral("CustomerQuick");
    bool any = false;
    writeWithRight(db, userNo, kCompanyForm, Command::Open, [&] {
        // The rows are read to the end first, so no update runs on the table while its query is
        // still being stepped through.
        QList<QPair<QString, QString>> rows;
        QSqlQuery q = db.exec(QStringLiteral("Select %1, %2 From %3 Order by %1").arg(key, name, table));
        while (q.next())
            rows.append({q.value(0).toString(), q.value(1).toString()});
        any = !rows.isEmpty();
        const QString sql = QStringLiteral("Update %1 Set %2 = :q Where %3 = :k").arg(table, quick, key);
        // Each row gets a new code whatever it held before, so codes typed by hand are
        // overwritten.
        for (const auto &r : rows)
            db.exec(sql, {{QStringLiteral("q"), THzSpell::PyHeadOf(r.second).toUpper()}, {QStringLiteral("k"), r.first}});
    });
    return any;
}

void writePeriodLock(db::Database &db, const QString &userNo, int year, const std::array<bool, 12> &open)
{
    const QString y = QString::number(year);
    db::Params p{{QStringLiteral("PYear"), y}};
    // Index 0 is January: open[2] is bound as M3 and stored in Month_3, with 1 for open and 0 for
    // locked. The same parameters serve the Insert and the Update below.
    for (int i = 0; i < 12; ++i)
        p.append({QStringLiteral("M%1").arg(i + 1), open[size_t(i)] ? 1 : 0});
    writeWithRight(db, userNo, kLockForm, Command::Edit, [&] {
        // The year's row held: two workstations writing one year do not
        // both insert it.
        const bool exists =
            db.exec(QStringLiteral("Select LockYear From LockTable where LockYear = :PLockYear") + db.forUpdate(),
                    {{QStringLiteral("PLockYear"), y}})
                .next();
        // Both branches write all twelve months, so the caller must also pass the months it does
        // not mean to change.
        if (!exists)
            db.exec(QStringLiteral("Insert into LockTable (LockYear, Month_1, Month_2, Month_3, Month_4, Month_5, "
                                   "Month_6, Month_7, Month_8, Month_9, Month_10, Month_11, Month_12) "
                                   "Values (:PYear,:M1,:M2,:M3,:M4,:M5,:M6,:M7,:M8,:M9,:M10,:M11,:M12)"),
                    p);
        else
            db.exec(QStringLiteral("Update LockTable Set Month_1 = :M1,Month_2 = :M2,Month_3 = :M3,Month_4 = :M4,"
                                   "Month_5 = :M5,Month_6 = :M6,Month_7 = :M7,Month_8 = :M8,Month_9 = :M9,"
                                   "Month_10 = :M10,Month_11 = :M11,Month_12 = :M12 where LockYear = :PYear"),
                    p);
    });
}

QString emptyCaptionText() { return QStringLiteral("自定义信息不可为空，请重新录入！"); }

void writeFieldCaptions(db::Database &db, const QString &userNo, const QList<QPair<QString, QString>> &captions)
{
    // The twelve names that may be written. The comparison is exact, so "itemdefine1" is refused.
    QStringList fields;
    for (int i = 1; i <= 6; ++i)
        fields << QStringLiteral("ItemDefine%1").arg(i) << QStringLiteral("CustomerDefine%1").arg(i);
    for (const auto &c : captions) {
        if (!fields.contains(c.first))
            throw FirmRuleRefused(QStringLiteral("【%1】不是自定义栏位。").arg(c.first));
        // Trimming serves the test alone; blanks around a caption are stored as given. These
        // checks run before the transaction, so one bad caption keeps the whole list from being
        // written.
        if (c.second.trimmed().isEmpty())
            throw FirmRuleRefused(emptyCaptionText());
    }
    writeWithRight(db, userNo, kCaptionForm, Command::Edit, [&] {
        for (const auto &c : captions)
            db.exec(QStringLiteral("Update DBFieldTable Set FieldChineseName = :name Where FieldNo = :field"),
                    {{QStringLiteral("name"), c.second}, {QStringLiteral("field"), c.first}});
        for (const auto &c : captions)
            db.exec(QStringLiteral("Update GridSetTable Set FieldChineseName = :name Where FieldNo = :field"),
                    {{QStringLiteral("name"), c.second}, {QStringLiteral("field"), c.first}});
    });
}

const QStringList &firstFieldTables()
{
    // A table added here becomes open to adding, changing and deleting through its first column,
    // so that column must be the one users maintain.
    static const QStringList t{QStringLiteral("ItemUnitTable"),         QStringLiteral("ItemAreaTable"),
                               QStringLiteral("ItemPackTable"),         QStringLiteral("ItemSpecTable"),
                               QStringLiteral("PaymentTypeTable"),      QStringLiteral("InvoiceTypeTable"),
                               QStringLiteral("MoneyTypeTable"),        QStringLiteral("UserGradeTable"),
                               QStringLiteral("OtherPaymentTypeTable"), QStringLiteral("OtherAcceptTypeTable"),
                               QStringLiteral("CustomerGradeTable"),    QStringLiteral("CustomerAreaTable")};
    return t;
}

// Fills the value column alone; other columns of the new row take their defaults.
void addFirstField(db::Database &db, const QString &userNo, const QString &table, const QString &value)
{
    const auto [t, field] = firstFieldTable(db, table);
    writeWithRight(db, userNo, kFirstFieldForm, Command::Add, [&] {
        requireSingleLineEntry(db, t, field, value);
        db.exec(QStringLiteral("Insert Into %1 (%2) Values (:A1)").arg(t, field), {{QStringLiteral("A1"), value}});
    });
}

void changeFirstField(db::Database &db, const QString &userNo, const QString &table, const QVariant &before,
                      const QString &value)
{
    const auto [t, field] = firstFieldTable(db, table);
    writeWithRight(db, userNo, kFirstFieldForm, Command::Edit, [&] {
        // Only the new value is tested, so an older entry that breaks the one-line rule can still
        // be corrected.
        requireSingleLineEntry(db, t, field, value);
        // Rows are found by their value, so each row holding `before` changes. A null `before`
        // matches none, because in SQL nothing equals null.
        db.exec(QStringLiteral("Update %1 Set %2 = :A1 Where %2 = :A2").arg(t, field),
                {{QStringLiteral("A1"), value}, {QStringLiteral("A2"), before}});
    });
}

void deleteFirstField(db::Database &db, const QString &userNo, const QString &table, const QVariant &value)
{
    const auto [t, field] = firstFieldTable(db, table);
    writeWithRight(db, userNo, kFirstFieldForm, Command::Delete, [&] {
        db.exec(QStringLiteral("Delete From %1 Where %2 = :A1").arg(t, field), {{QStringLiteral("A1"), value}});
    });
}

bool changePassword(db::Database &db, const QString &userNo, const QString &oldTyped, const QString &newTyped)
{
    // Hashed before the transaction opens, so that the work does not lengthen the time the user's
    // row is locked.
    const QString hash = hashPassword(newTyped);
    bool changed = false;
    posting::runDocumentTransaction(db, [&] {
        // His own password only.
        requireOwnUser(db, userNo);
        // The lock covers both the comparison and the update. Of two changes starting from the
        // same old password, the second waits, then meets the new hash and returns false.
        QSqlQuery q = db.exec(QStringLiteral("Select SetUserPassword From SetUserTable Where SetUserNo = :A1") +
                                  db.forUpdate(),
                              {{QStringLiteral("A1"), userNo}});
        changed = q.next() && verifyPassword(q.value(0).toString(), oldTyped);
        if (changed)
            db.exec(QStringLiteral("Update SetUserTable Set SetUserPassword=:A1 where SetUserNo=:A2"),
                    {{QStringLiteral("A1"), hash}, {QStringLiteral("A2"), userNo}});
    });
    return changed;
}

}  // namespace kelvo::firm
