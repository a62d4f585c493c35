/*
 * Repeats the cost procedure, setting aside one more refused item each time, until a run succeeds
 * or a refusal has to reach the caller. Each attempt has its own transaction, so a refused run
 * leaves no rows behind. The text helpers turn an item left into a message for the user.
 */
#include "core/costitemsleft.h"

#include "db/database.h"

namespace kelvo::posting {

namespace {

// A run more than any firm has broken items; beyond it the last refusal
// stands.
constexpr int kMostSetAside = 200;

}  // namespace

QList<ItemLeft> recomputeSettingAside(db::Database &db, int costType, const db::proc::RecomputeScope *scope,
                                      const QSet<QString> &ownItems, const QSet<QString> &brokenBefore)
{
    QList<ItemLeft> left;
    // An item the caller moves is tried even if it was broken before.
    QSet<QString> setAside = brokenBefore - ownItems;
    for (;;) {
        // Clears what an earlier, rolled-back attempt noted in the scope.
        if (scope)
            scope->costsWritten.clear();
        db::Transaction run(db);
        try {
            db::proc::RunCostProcedure(db, costType, scope, setAside);
            run.commit();
            return left;
        } catch (const db::proc::CostRefused &e) {
            run.rollback();
            const QString item = e.itemNo().toLower();
            // Rethrowing for an item already set aside keeps the loop from running forever. Items
            // broken before count toward the limit: with 150 of them, 50 more fit.
            if (ownItems.contains(item) || setAside.contains(item) || setAside.size() >= kMostSetAside)
                throw;
            setAside.insert(item);
            left.append({e.itemNo(), e.warehouseNo(), e.document(), e.message()});
        }
    }
}

QString undoHint(const QString &document, const QStringList &own)
{
    if (document.isEmpty() || own.contains(document, Qt::CaseInsensitive))
        return {};
    return QStringLiteral("，请先反审核单据【%1】").arg(document);
}

QString leftText(const ItemLeft &left) { return left.message + undoHint(left.document); }

}  // namespace kelvo::posting
