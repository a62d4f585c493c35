/*
 * Writes and deletes rows of the movement type, price policy, bill of materials, item picture and
 * simple list tables. Each public write first asks inCheckedWrite; outside a checked write it
 * hands itself, as a lambda, to writeOwnChecked or writeOwnCheckedResult with the form and command
 * whose right it needs, and the second call then does the work. Edits match the row on its key and
 * on the UserEditFlag the caller read, so a changed-row count other than 1 means a stale or
 * vanished row. Refusals leave before tx.commit(), either as a returned text or as an exception,
 * and so does a database failure.
 */
#include "core/masterwrites.h"

#include "core/docwords.h"
#include "core/masterrows.h"
#include "core/mastertexts.h"
#include "core/moneyposting.h"
#include "core/rightcheck.h"
#include "db/database.h"
#include "db/sql.h"

#include <QRandomGenerator>

namespace kelvo::masters {

QString moveTypeTakenText(const QString &name) { return QStringLiteral("资料【%1】已存在！").arg(name); }

namespace {

// Looks for the pair of direction and name, so the same name under the other direction does not
// count as taken. It serves both the check before the write and the one after a failed write.
bool moveTypeExists(db::Database &db, const QString &type, const QString &name)
{
    return db
        .scalar(QStringLiteral("SELECT COUNT(*) FROM MoveTypeTable WHERE MoveType = :t AND MoveName = :n"),
                {{QStringLiteral("t"), type}, {QStringLiteral("n"), name}})
        .toInt() > 0;
}

}  // namespace

// Adds or changes one movement type, whose key is direction plus name and may itself be changed by
// an edit. An empty result means written; texts for a taken name or a changed row are returned,
// while bad text and other database errors are thrown.
QString writeMoveType(db::Database &db, const MoveTypeWrite &w)
{
    // The command asked for follows w.add, so adding and editing need their own rights. The inner
    // call must find inCheckedWrite true, or it would hand itself over again without end.
    if (!inCheckedWrite(db))
        return writeOwnCheckedResult(db, db.actingUser(), QStringLiteral("FrmMoveType"),
                                     w.add ? Command::Add : Command::Edit, [&] { return writeMoveType(db, w); });
    // A new key: the name may be taken, by a row read here or by one another
    // workstation adds meanwhile (the key refuses it; the rolled-back write
    // is then told apart from other failures).
    const bool newKey = w.add || w.type != w.oldType || w.name != w.oldName;
    requireSingleLineTexts(QStringLiteral("MoveTypeTable"), {{QStringLiteral("MoveType"), w.type},
                                                             {QStringLiteral("MoveName"), w.name},
                                                             {QStringLiteral("MoveNote"), w.note}});
    try {
        db::Transaction tx(db);
        // Asked only for a new key: an edit that changes just the note would otherwise find its
        // own row here and be told that its name is taken. The return leaves tx uncommitted.
        if (newKey && moveTypeExists(db, w.type, w.name))
            return moveTypeTakenText(w.name);
        db::Params p{{QStringLiteral("P1"), w.type}, {QStringLiteral("P2"), w.name}, {QStringLiteral("P3"), w.note}};
        if (w.add) {
            db.exec(QStringLiteral("Insert Into MoveTypeTable (MoveType, MoveName, MoveNote) Values (:P1,:P2,:P3)"), p);
        } else {
            // The old key goes into the Where and the new one into the Set. Renaming 领用 to 调拨
            // binds P2 = 调拨 and K2 = 领用; with the new name in both places the update would find no
            // row.
            p.append({QStringLiteral("K1"), w.oldType});
            p.append({QStringLiteral("K2"), w.oldName});
            p.append({QStringLiteral("V1"), w.seenVersion});
            // Only while the row is still the one the editor read.
            if (db::changedRows(db,
                                QStringLiteral("Update MoveTypeTable Set MoveType=:P1, MoveName=:P2, MoveNote=:P3 "
                                               "Where MoveType=:K1 And MoveName=:K2 And UserEditFlag=:V1"),
                                p) != 1)
                return rowChangedText();
        }
        tx.commit();
    } catch (const db::DbError &) {
        // The unwinding has already destroyed tx when this handler runs, so the lookup is not part
        // of the failed transaction. A row found under the wanted key explains the failure and
        // gives the ordinary text; if there is none, or the key was not new, the original
        // exception goes on unchanged.
        if (newKey && moveTypeExists(db, w.type, w.name))
            return moveTypeTakenText(w.name);
        throw;
    }
    return {};
}

// Inserts a policy when id is invalid and otherwise updates the one with that ID. The caller has
// to look at refusal first: after a refusal the id is still 0 and the version is unset, even if an
// existing policy was being edited.
PricePolicyWritten writePricePolicy(db::Database &db, const PricePolicy &p, const QVariant &id,
                                    const QVariant &seenVersion)
{
    if (!inCheckedWrite(db))
        return writeOwnCheckedResult(db, db.actingUser(), QStringLiteral("FrmPrice"),
                                     id.isValid() ? Command::Edit : Command::Add,
                                     [&] { return writePricePolicy(db, p, id, seenVersion); });
    // One list serves both statements, so P1 to P13 must mean the same column in the Insert and in
    // the Update. A new column needs its entry here and a place in both.
    const db::Params values{{QStringLiteral("P1"), p.objectNo},
                            {QStringLiteral("P2"), p.priceType},
                            {QStringLiteral("P3"), p.customerGrade},
                            {QStringLiteral("P4"), p.itemNo},
                            {QStringLiteral("P5"), p.itemUnit},
                            {QStringLiteral("P6"), p.qty},
                            {QStringLiteral("P7"), p.unitPrice},
                            {QStringLiteral("P8"), p.startDate},
                            {QStringLiteral("P9"), p.endDate},
                            {QStringLiteral("P10"), p.customerItemNo},
                            {QStringLiteral("P11"), p.note},
                            {QStringLiteral("P12"), p.workDate},
                            {QStringLiteral("P13"), p.workUser}};
    // The price test below runs before the transaction opens; 0 passes and -0.01 is refused.
    PricePolicyWritten out;
    // A price of goods is never below zero.
    if (p.unitPrice < 0)
        throw posting::PostingRefused(posting::belowZeroText(QStringLiteral("单价")));
    db::Transaction tx(db);
    requireSingleLineTexts(QStringLiteral("PriceTable"), {{QStringLiteral("ObjectNo"), p.objectNo},
                                                          {QStringLiteral("PriceType"), p.priceType},
                                                          {QStringLiteral("CustomerGrade"), p.customerGrade},
                                                          {QStringLiteral("ItemNo"), p.itemNo},
                                                          {QStringLiteral("ItemUnit"), p.itemUnit},
                                                          {QStringLiteral("StartDate"), p.startDate},
                                                          {QStringLiteral("EndDate"), p.endDate},
                                                          {QStringLiteral("CustomerItemNo"), p.customerItemNo},
                                                          {QStringLiteral("PriceNote"), p.note}});
    if (!id.isValid()) {
        db.exec(QStringLiteral("Insert Into PriceTable (ObjectNo, PriceType, CustomerGrade, ItemNo, ItemUnit, Qty, "
                               "UnitPrice, StartDate, EndDate, CustomerItemNo, PriceNote, PriceWorkDate, PriceWorkUser) "
                               "Values (:P1, :P2, :P3, :P4, :P5, :P6, :P7, :P8, :P9, :P10, :P11, :P12, :P13)"),
                values);
        out.id = db.scalar(QStringLiteral("Select Max(ID) From PriceTable Where ItemNo=:A1"),
                           {{QStringLiteral("A1"), p.itemNo}})
                     .toLongLong();
    } else {
        // The key and the version are added to a copy because only the Update has placeholders for
        // them; the Insert runs with the thirteen values alone.
        db::Params k = values;
        k.append({QStringLiteral("K1"), id});
        k.append({QStringLiteral("V1"), seenVersion});
        if (db::changedRows(db,
                            QStringLiteral("Update PriceTable Set ObjectNo=:P1, PriceType=:P2, CustomerGrade=:P3, "
                                           "ItemNo=:P4, ItemUnit=:P5, Qty=:P6, UnitPrice=:P7, StartDate=:P8, "
                                           "EndDate=:P9, CustomerItemNo=:P10, PriceNote=:P11, PriceWorkDate=:P12, "
                                           "PriceWorkUser=:P13 Where ID=:K1 And UserEditFlag=:V1"),
                            k) != 1) {
            out.refusal = rowChangedText();
            return out;
        }
        out.id = id.toLongLong();
    }
    // Neither statement above assigns UserEditFlag, so the version is read back from the row
    // rather than computed. It is read before the commit, so it belongs to this write, and the
    // editor can pass it as seenVersion the next time.
    out.version = db.scalar(QStringLiteral("Select UserEditFlag From PriceTable Where ID=:A1"),
                            {{QStringLiteral("A1"), out.id}});
    tx.commit();
    return out;
}

QString billChangedText() { return kChanged; }

// Writes the header first and then replaces all the lines, in one transaction. The header carries
// the version that guards the whole bill, so the lines must not be touched until its update or
// insert has succeeded.
QString writeBillOfMaterials(db::Database &db, const BillOfMaterials &bill, const QVariant &seenVersion)
{
    if (!inCheckedWrite(db))
        return writeOwnCheckedResult(db, db.actingUser(), QStringLiteral("frmItemInOut"),
                                     seenVersion.isValid() ? Command::Edit : Command::Add,
                                     [&] { return writeBillOfMaterials(db, bill, seenVersion); });
    db::Transaction tx(db);
    const QString &no = bill.itemNo;
    // Every text of the bill is one line; refused before anything is written.
    requireSingleLineText(QStringLiteral("ItemInOutMasterTable"), QStringLiteral("ItemInOutUnit"),
                          QStringLiteral("商品单位"), bill.unit);
    requireSingleLineText(QStringLiteral("ItemInOutMasterTable"), QStringLiteral("ItemInOutMasterNote"),
                          QStringLiteral("备注信息"), bill.note);
    for (int r = 0; r < bill.lines.size(); ++r) {
        const BillLine &l = bill.lines.at(r);
        const QString line = QStringLiteral("第【%1】项明细的").arg(r + 1);
        requireSingleLineText(QStringLiteral("ItemInOutDetailTable"), QStringLiteral("ItemNo"),
                              line + QStringLiteral("商品编号"), l.itemNo);
        requireSingleLineText(QStringLiteral("ItemInOutDetailTable"), QStringLiteral("ItemUnit"),
                              line + QStringLiteral("单位"), l.unit);
        requireSingleLineText(QStringLiteral("ItemInOutDetailTable"), QStringLiteral("ItemInOutDetailNote"),
                              line + QStringLiteral("备注信息"), l.note);
    }
    // Prices are values of goods: none below zero.
    if (bill.unitPrice < 0)
        throw posting::PostingRefused(posting::belowZeroText(QStringLiteral("商品单价")));
    for (int r = 0; r < bill.lines.size(); ++r)
        if (bill.lines.at(r).unitPrice < 0)
            throw posting::PostingRefused(
                posting::belowZeroText(QStringLiteral("第【%1】项明细的单价").arg(r + 1)));
    // An edit leaves ItemInOutDate out of the Set, so bill.date counts only when the bill is
    // created and the first date stays.
    if (seenVersion.isValid()) {
        const int changed =
            db::changedRows(db,
                            QStringLiteral("Update ItemInOutMasterTable Set ItemInOutUnit = :A2, "
                                           "ItemInOutMasterUniPrice = :A3, ItemInOutMasterNote = :A4, "
                                           "ItemInOutWorkDate = :A5, ItemInOutWorkUser = :A6 "
                                           "Where ItemInOutNo = :A1 And UserEditFlag = :A7"),
                            {{QStringLiteral("A1"), no},
                             {QStringLiteral("A2"), bill.unit},
                             {QStringLiteral("A3"), bill.unitPrice},
                             {QStringLiteral("A4"), bill.note},
                             {QStringLiteral("A5"), bill.workDate},
                             {QStringLiteral("A6"), bill.workUser},
                             {QStringLiteral("A7"), seenVersion.toLongLong()}});
        // Zero rows means that the version has moved on or the bill is gone. Returning here keeps
        // the other workstation's lines, which the delete further down would remove.
        if (changed != 1)
            return billChangedText();
    } else {
        // A bill that another workstation created meanwhile is not overwritten.
        if (db.scalar(QStringLiteral("Select 1 From ItemInOutMasterTable Where ItemInOutNo = :A1") + db.forUpdate(),
                      {{QStringLiteral("A1"), no}})
                .isValid())
            return billChangedText();
        // A new header starts from a random version, so a bill deleted and
        // made anew never repeats a version another window still holds.
        db.exec(QStringLiteral("Insert Into ItemInOutMasterTable (ItemInOutNo, ItemInOutDate, ItemInOutUnit, "
                               "ItemInOutMasterUniPrice, ItemInOutMasterNote, ItemInOutWorkDate, "
                               "ItemInOutWorkUser, UserEditFlag) Values (:A1, :A2, :A3, :A4, :A5, :A6, :A7, :A8)"),
                {{QStringLiteral("A1"), no},
                 {QStringLiteral("A2"), bill.date},
                 {QStringLiteral("A3"), bill.unit},
                 {QStringLiteral("A4"), bill.unitPrice},
                 {QStringLiteral("A5"), bill.note},
                 {QStringLiteral("A6"), bill.workDate},
                 {QStringLiteral("A7"), bill.workUser},
                 {QStringLiteral("A8"), qint64(QRandomGenerator::global()->bounded(1, 1 << 30))}});
    }
    // The product and its parts stay while the bill is written.
    MasterRefs items;
    items.add(Master::Item, no);
    for (const BillLine &l : bill.lines)
        items.add(Master::Item, l.itemNo);
    // This runs after the header statement, so a missing product or part has to undo that too; the
    // exception does so by leaving tx uncommitted.
    items.require(db);
    // The old lines go as a whole instead of being matched one by one. A bill cut from five lines
    // to three keeps no stale 4 and 5, and Itm can start again from 1. A bill without lines ends
    // up as a header alone.
    db.exec(QStringLiteral("Delete From ItemInOutDetailTable where ItemInOutNo = :A1"), {{QStringLiteral("A1"), no}});
    for (int r = 0; r < bill.lines.size(); ++r) {
        const BillLine &l = bill.lines.at(r);
        // The amount is stored as the caller gave it, not worked out here from quantity and unit
        // price, so whoever fills BillLine must keep the three in step.
        db.exec(QStringLiteral("Insert into ItemInOutDetailTable (ItemInOutNo, Itm, ItemNo, ItemUnit, "
                               "ItemInOutQuantity, ItemUnitPrice, ItemInOutPrice, ItemInOutDetailNote) "
                               "Values (:A1, :A2, :A3, :A4, :A5, :A6, :A7, :A8)"),
                {{QStringLiteral("A1"), no},
                 {QStringLiteral("A2"), r + 1},
                 {QStringLiteral("A3"), l.itemNo},
                 {QStringLiteral("A4"), l.unit},
                 {QStringLiteral("A5"), l.quantity},
                 {QStringLiteral("A6"), l.unitPrice},
                 {QStringLiteral("A7"), l.amount.toDouble()},
                 {QStringLiteral("A8"), l.note}});
    }
    tx.commit();
    return {};
}

// Deletes the header under its version and only then the lines. An invalid seenVersion turns into
// 0 through toLongLong, and so matches only a header whose version is 0.
QString deleteBillOfMaterials(db::Database &db, const QString &itemNo, const QVariant &seenVersion)
{
    if (!inCheckedWrite(db))
        return writeOwnCheckedResult(db, db.actingUser(), QStringLiteral("frmItemInOut"), Command::Delete,
                                     [&] { return deleteBillOfMaterials(db, itemNo, seenVersion); });
    db::Transaction tx(db);
    if (db::changedRows(db,
                        QStringLiteral("Delete From ItemInOutMasterTable where ItemInOutNo = :A1 And "
                                       "UserEditFlag = :A2"),
                        {{QStringLiteral("A1"), itemNo}, {QStringLiteral("A2"), seenVersion.toLongLong()}}) != 1)
        return billChangedText();
    // The lines have no version test of their own; the header deleted just above in the same
    // transaction is their guard, so the order of the two statements matters.
    db.exec(QStringLiteral("Delete From ItemInOutDetailTable where ItemInOutNo = :A1"),
            {{QStringLiteral("A1"), itemNo}});
    tx.commit();
    return {};
}

// Goes by the ID alone and takes no version, so a policy edited since the list was read is deleted
// as well.
void deletePricePolicy(db::Database &db, qint64 id)
{
    if (!inCheckedWrite(db))
        return writeOwnChecked(db, db.actingUser(), QStringLiteral("FrmPrice"), Command::Delete,
                               [&] { deletePricePolicy(db, id); });
    db::Transaction tx(db);
    db.exec(QStringLiteral("Delete From PriceTable Where ID =:A1"), {{QStringLiteral("A1"), id}});
    tx.commit();
}

// Opens no transaction of its own, so that the picture is kept or dropped together with the item's
// row the caller is writing. The number of changed rows is not looked at: an unknown itemNo
// changes nothing and raises no refusal.
void writeItemPicture(db::Database &db, const QString &itemNo, const QByteArray &picture)
{
    // Inside the item's save the right of its command covers the picture.
    if (!inCheckedWrite(db))
        return writeOwnChecked(db, db.actingUser(), QStringLiteral("FrmItem"), Command::Edit,
                               [&] { writeItemPicture(db, itemNo, picture); });
    // An empty picture becomes a null value that still has the byte array type, so the column is
    // set to NULL and not to a blob of length zero.
    const QVariant pic = picture.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(picture);
    db.exec(QStringLiteral("Update ItemTable Set ItemPicture=:A1 Where ItemNo=:A2"),
            {{QStringLiteral("A1"), pic}, {QStringLiteral("A2"), itemNo}});
}

// Deletes by one key column in a table named by the caller. The first lambda picks the right to
// ask for and the second does the delete.
void deleteListRow(db::Database &db, const QString &table, const QString &keyColumn, const QVariant &key)
{
    if (!inCheckedWrite(db))
        return writeOwnChecked(db,
                               [&] {
                                   // A master list's right; the other lists are base dictionaries.
                                   const QString t = db.canonicalTable(table);
                                   // A std::logic_error from this attempt means the table is not
                                   // taken as a master list, and the right of FrmBase is asked for
                                   // instead. Exceptions of other types pass through and stop the
                                   // delete.
                                   try {
                                       requireMasterRight(db, masterOfTable(db, t), Command::Delete);
                                   } catch (const std::logic_error &) {
                                       requireRight(db, db.actingUser(), QStringLiteral("FrmBase"), Command::Delete);
                                   }
                               },
                               [&] { deleteListRow(db, table, keyColumn, key); });
    db::Transaction tx(db);
    const QString t = db.canonicalTable(table);
    // Table and column names cannot be bound as parameters, so they are joined into the statement,
    // and only in the form canonicalTable and canonicalColumn return. The key is a value and stays
    // bound.
    db.exec(QStringLiteral("Delete From ") + t + QStringLiteral(" Where ") + db.canonicalColumn(t, keyColumn) +
                QStringLiteral("=:A1"),
            {{QStringLiteral("A1"), key}});
    tx.commit();
}

}  // namespace kelvo::masters
