#pragma once
// The document kinds and their fixed number prefixes: every document number
// begins with the two letters of its kind ("CR24030042"), except the other
// stock-in and stock-out documents of a movement type that carries a prefix
// of its own (MoveTypeTable.MoveNote). One table serves the numbering titles,
// the drill-downs that open a document from its number, and the test that
// keeps a movement type's prefix off the fixed ones. The table is read off
// the descriptions of the kinds (core/documentdesc.h), which name their series.

#include <QList>
#include <QString>
#include <QStringList>

namespace kelvo::db {
class Database;
}

namespace kelvo {

struct DocumentKind {
    QString prefix;    // "CR"
    QString title;     // "采购入库单": the title handed to the numbering
    QString formName;  // "FrmStockin": the form that opens a document of the kind
};

// Every fixed prefix, in the order of the descriptions.
const QList<DocumentKind> &documentKinds();
// The kind of a fixed prefix (exact, upper-case), or nullptr.
const DocumentKind *documentKind(const QString &prefix);
bool isFixedDocumentPrefix(const QString &prefix);

enum class StockDirection { In, Out };
// "入库" / "出库", the MoveType of the direction.
QString moveTypeName(StockDirection direction);

// Prefix of an other stock-in / stock-out document of reason: the reason's
// MoveNote when it has one, else "RK" / "CK".
QString stockDocumentPrefix(db::Database &db, StockDirection direction, const QString &reason);

// The prefixes of the documents that the stock ledger and the money flow
// open by number: every fixed prefix but the quotation's and the advances'
// ("BJ", "JZ", "HK": they write no ledger or journal rows), and "SB", the
// quotations' older prefix, whose numbers still reach the movement rows. A
// new kind is among them without being listed here.
const QStringList &journalPrefixes();

// Form name that opens the document of number, by its first two characters:
// "CR", "CT", "XC", "ST" first; then the in movement types' prefixes and
// "RK" (FrmInStocks); then the out ones and "CK" (FrmOutStocks); then the
// other fixed prefixes. Empty when nothing matches.
QString documentFormOfNumber(db::Database &db, const QString &number);

// A movement type's prefix as it is stored (trimmed, upper-case), with
// *ok false when it is refused: not empty and not two letters A-Z, one of
// the fixed prefixes, or the prefix of a type of the other direction.
// Types of one direction may share a prefix.
QString checkMoveTypePrefix(db::Database &db, StockDirection direction, const QString &prefix, bool *ok);
QString moveTypePrefixRefusal();

}  // namespace kelvo
