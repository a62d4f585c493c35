#pragma once
// The texts of master rows are single lines: a number, a name, a unit, a
// note of an item, partner, warehouse, employee, account, movement type,
// category or price policy holds no line break, tab or other control
// character and no half of a surrogate pair. The boxes of the editors take
// none as typed or pasted; the writes of the core refuse one whichever way
// it came (a text set by a program, a value of an import), inside the
// transaction that writes, before anything is written.

#include "core/stockposting.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <utility>

namespace kelvo::masters {

// A text of a master row that is no single line; message() names the field
// as its editor does: "员工姓名中含有换行等控制字符，无法保存，请您重新录入！".
class MasterTextRefused : public posting::PostingRefused {
public:
    MasterTextRefused(const QString &table, const QString &column);
    // Named by the label given ("商品单位", "第【2】项明细的备注信息").
    MasterTextRefused(const QString &table, const QString &column, const QString &label);
    QString table() const { return m_table; }
    QString column() const { return m_column; }

private:
    QString m_table;
    QString m_column;
};

// The field of a master table's column as its editor labels it ("员工姓名"
// for UserTable.UserName); empty for a column no editor shows. Names
// compare without regard to case.
QString masterFieldLabel(const QString &table, const QString &column);

// Whether the text is a single line: no control character (a line break, a
// carriage return, a tab ...), no line or paragraph separator, no half of a
// surrogate pair.
bool isSingleLineValue(const QString &text);

// Throws MasterTextRefused for the first text value (in the order given)
// that is no single line; values of other types (numbers, pictures) are
// passed over.
void requireSingleLineTexts(const QString &table, const QList<std::pair<QString, QVariant>> &values);
// The same for one text of a list (a dictionary's entry, a unit, a line
// of a bill of materials), named by the label its screen shows.
void requireSingleLineText(const QString &table, const QString &column, const QString &label, const QString &text);

// A value of a master row that its rules refuse, with the message to show.
class MasterValueRefused : public posting::PostingRefused {
public:
    using posting::PostingRefused::PostingRefused;
};

// The reference prices of an item are values of goods: a value below zero
// among them is refused, MasterValueRefused with
// "参考进价不可小于零，请您重新录入。" (named as the item editor labels it).
void requireGoodsPricesNotBelowZero(const QString &table, const QList<std::pair<QString, QVariant>> &values);

}  // namespace kelvo::masters
