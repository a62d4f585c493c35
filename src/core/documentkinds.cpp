/*
 * Ties the two-letter prefixes of document numbers to the document kinds, in both directions. The
 * kinds and the journal prefixes are built once and kept in function statics, so the references
 * and pointers handed out stay valid while the program runs. Movement types in the database add
 * prefixes of their own: the numbering takes them from there, while the drill-down and the check
 * of a new prefix share one lookup.
 */
#include "core/documentkinds.h"

#include "core/documentdesc.h"
#include "db/database.h"

namespace kelvo {

const QList<DocumentKind> &documentKinds()
{
    // Read off the descriptions of the kinds, which carry their series.
    static const QList<DocumentKind> kinds = [] {
        QList<DocumentKind> out;
        // The braces fill DocumentKind by position, and its fields are all QString, so a swapped
        // order would still compile.
        for (const DocumentDescription &d : documentDescriptions())
            out.append({d.prefix, d.numberTitle, d.formName});
        return out;
    }();
    return kinds;
}

const DocumentKind *documentKind(const QString &prefix)
{
    for (const DocumentKind &k : documentKinds())
        if (k.prefix == prefix)
            return &k;
    return nullptr;
}

const QStringList &journalPrefixes()
{
    static const QStringList prefixes = [] {
        const QStringList outside{QStringLiteral("BJ"), QStringLiteral("JZ"), QStringLiteral("HK")};
        QStringList out;
        for (const DocumentKind &k : documentKinds())
            if (!outside.contains(k.prefix))
                out << k.prefix;
        out << QStringLiteral("SB");
        return out;
    }();
    return prefixes;
}

bool isFixedDocumentPrefix(const QString &prefix) { return documentKind(prefix) != nullptr; }

QString moveTypeName(StockDirection direction)
{
    return direction == StockDirection::In ? QStringLiteral("入库") : QStringLiteral("出库");
}

QString stockDocumentPrefix(db::Database &db, StockDirection direction, const QString &reason)
{
    const QString note = db.scalar(QStringLiteral("Select MoveNote From MoveTypeTable Where MoveType=:A1 And MoveName=:A2"),
                                   {{QStringLiteral("A1"), moveTypeName(direction)},
                                    {QStringLiteral("A2"), reason.trimmed()}})
                             .toString()
                             .trimmed();
    if (!note.isEmpty())
        return note;
    return direction == StockDirection::In ? QStringLiteral("RK") : QStringLiteral("CK");
}

namespace {

bool isMoveTypePrefix(db::Database &db, StockDirection direction, const QString &prefix)
{
    // An empty prefix would match each type of the direction whose MoveNote is empty, so it is
    // answered before the query.
    if (prefix.isEmpty())
        return false;
    return db.scalar(QStringLiteral("Select Count(*) From MoveTypeTable Where MoveType=:A1 And MoveNote=:A2"),
                     {{QStringLiteral("A1"), moveTypeName(direction)}, {QStringLiteral("A2"), prefix}})
               .toInt() > 0;
}

}  // namespace

QString documentFormOfNumber(db::Database &db, const QString &number)
{
    // The database compares texts without case; so does the drill-down.
    const QString prefix = number.left(2).toUpper();
    if (prefix.size() < 2)
        return {};
    // These win over a movement type with the same prefix and need no query. The descriptions must
    // hold a kind for each, as for RK, CK and BJ below, because the pointer is followed directly.
    for (const char *first : {"CR", "CT", "XC", "ST"})
        if (prefix == QLatin1String(first))
            return documentKind(prefix)->formName;
    // With an in type whose MoveNote is "QT", the number "qt24030001" gives "QT" and opens the
    // form of RK.
    if (prefix == QLatin1String("RK") || isMoveTypePrefix(db, StockDirection::In, prefix))
        return documentKind(QStringLiteral("RK"))->formName;
    if (prefix == QLatin1String("CK") || isMoveTypePrefix(db, StockDirection::Out, prefix))
        return documentKind(QStringLiteral("CK"))->formName;
    // Quotations were once numbered "SB"; such numbers still open them.
    if (prefix == QLatin1String("SB"))
        return documentKind(QStringLiteral("BJ"))->formName;
    if (const DocumentKind *k = documentKind(prefix))
        return k->formName;
    return {};
}

QString moveTypePrefixRefusal()
{
    return QStringLiteral("单据编码前缀有误，请录入两位英文字母且不可与系统单据前缀重复。");
}

QString checkMoveTypePrefix(db::Database &db, StockDirection direction, const QString &prefix, bool *ok)
{
    const QString p = prefix.trimmed().toUpper();
    *ok = true;
    // Empty stays ok: documents of such a type draw RK or CK.
    if (p.isEmpty())
        return p;
    const bool twoLetters = p.size() == 2 && p.at(0) >= QLatin1Char('A') && p.at(0) <= QLatin1Char('Z') &&
                            p.at(1) >= QLatin1Char('A') && p.at(1) <= QLatin1Char('Z');
    const StockDirection other = direction == StockDirection::In ? StockDirection::Out : StockDirection::In;
    // The drill-down asks the in types first, so a prefix shared by both directions would open the
    // out documents in the form of RK.
    if (!twoLetters || isFixedDocumentPrefix(p) || isMoveTypePrefix(db, other, p))
        *ok = false;
    return p;
}

}  // namespace kelvo
