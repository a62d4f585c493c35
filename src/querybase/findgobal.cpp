/*
 * Turns a chosen field, an operator word and a typed value into SQL text with bound parameters,
 * and supplies the boxes and editors in which those choices are made. The type word from
 * DBFieldTable steers both ends: it decides which editor shows and which operators are offered,
 * and term looks it up again to convert the value before binding. Between the two the value
 * travels as plain text in a fixed form. BuildSelect and BuildCondition both wrap term, so the
 * column check and the conversion sit in one place. Names cannot be bound, so they pass a schema
 * lookup before being joined into the text.
 */
#include "querybase/findgobal.h"

#include "platform/session.h"
#include "db/dialect.h"
#include "db/sql.h"
#include "platform/datebox.h"

#include <QComboBox>
#include <QHash>
#include <QSqlQuery>
#include <QDateEdit>
#include "platform/numberbox.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QDate>
#include <QLocale>

namespace kelvo::query {

namespace {
// Paired by position with kSqlOperators: "大于等于" is index 4 in both lists and gives ">=". "包含于" has
// to stay last, because FillOperators offers either the first six words or all seven, and
// preselects index 6 for text.
const QStringList kOperators = {QStringLiteral("等于"),   QStringLiteral("不等于"),   QStringLiteral("大于"),
                                QStringLiteral("小于"),   QStringLiteral("大于等于"), QStringLiteral("小于等于"),
                                QStringLiteral("包含于")};
// term compares against the word "like" to take its own branch, so the spelling here and there
// must agree.
const QStringList kSqlOperators = {QStringLiteral("="),  QStringLiteral("<>"), QStringLiteral(">"),
                                   QStringLiteral("<"),  QStringLiteral(">="), QStringLiteral("<="),
                                   QStringLiteral("like")};
}  // namespace

// Case and outer blanks are ignored: " DateTime " gives Date and "TotalPrice" gives Number. Whole
// words have to match; a word outside both groups, an empty one included, falls through to Text.
ValueKind kindOfType(const QString &typeWord)
{
    const QString w = typeWord.trimmed().toLower();
    if (w == QLatin1String("datetime") || w == QLatin1String("date"))
        return ValueKind::Date;
    static const QStringList numbers = {QStringLiteral("quantity"), QStringLiteral("unitprice"),
                                        QStringLiteral("price"),    QStringLiteral("totalprice"),
                                        QStringLiteral("float"),    QStringLiteral("int"),
                                        QStringLiteral("integer"),  QStringLiteral("money"),
                                        QStringLiteral("number"),   QStringLiteral("numeric")};
    if (numbers.contains(w))
        return ValueKind::Number;
    return ValueKind::Text;
}

// The number and date editors are hidden explicitly, so value reads the text editor until showFor
// picks another. The struct carries pointers only; a copy of it refers to the same widgets.
ValueEditors ValueEditors::make(QWidget *parent)
{
    ValueEditors e;
    e.text = new QLineEdit(parent);
    e.text->setObjectName(QStringLiteral("Edit1"));
    e.number = new ui::NumberBox(QStringLiteral("查询关键字"), parent);
    e.number->setObjectName(QStringLiteral("DBNumberEditEh1"));
    e.number->setRange(-1e15, 1e15);
    e.number->setDecimals(6);
    e.number->setButtonSymbols(QAbstractSpinBox::NoButtons);
    e.number->hide();
    e.date = ui::newDateBox(parent, QStringLiteral("DateTimePicker1"));
    e.date->hide();
    return e;
}

// Leaves both boxes empty and the widgets outside any layout; filling and placing them is up to
// the caller.
ConditionBoxes ConditionBoxes::make(QWidget *parent)
{
    ConditionBoxes b;
    b.field = new QComboBox(parent);
    b.field->setObjectName(QStringLiteral("Combobox1"));
    b.field->setMinimumWidth(140);
    b.op = new QComboBox(parent);
    b.op->setObjectName(QStringLiteral("ComboBox2"));
    b.editors = ValueEditors::make(parent);
    return b;
}

// Shows exactly one editor but resets all three, so a keyword typed for the previous field is gone
// after each call, even when the new field has the same type.
void ValueEditors::showFor(const QString &typeWord) const
{
    const ValueKind k = kindOfType(typeWord);
    text->setVisible(k == ValueKind::Text);
    number->setVisible(k == ValueKind::Number);
    date->setVisible(k == ValueKind::Date);
    text->clear();
    number->setValue(0);
    // Without a valid business date in the login state, today's date is used.
    date->setDate(login().BusinessDate.isValid() ? login().BusinessDate : QDate::currentDate());
}

// Numbers are written in the C locale with up to 15 significant digits, so 1234.5 is "1234.5"
// whatever the regional settings, and dates as yyyy-MM-dd. term parses these same forms, so the
// two have to change together.
QString ValueEditors::value() const
{
    // isHidden tells whether this widget itself was hidden. isVisible would be false for all three
    // while the dialog is off screen, and the text editor would then be read for a number or a
    // date.
    if (!number->isHidden())
        return QLocale::c().toString(number->value(), 'g', 15);
    if (!date->isHidden())
        return date->date().toString(QStringLiteral("yyyy-MM-dd"));
    return text->text();
}

const QStringList &operatorWords() { return kOperators; }

// Rebuilds the list part by part: "apdate  desc,APNo" comes back as "APDate DESC, APNo" if the
// schema spells the columns that way. The result is joined straight into SQL, so what goes out is
// the looked-up column name and a fixed direction word, not the input text.
QString checkedSortList(db::Database &db, const QString &table, const QString &sortList)
{
    QStringList out;
    for (const QString &part : sortList.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList words = part.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A part made of blanks, as after the comma in "ItemNo, ", is passed over like an empty
        // one.
        if (words.isEmpty())
            continue;
        // One word is a column, two are a column and asc or desc in any case; "ItemNo desc x" and
        // "ItemNo down" both throw.
        if (words.size() > 2 || (words.size() == 2 && words[1].compare(QLatin1String("desc"), Qt::CaseInsensitive) != 0 &&
                                 words[1].compare(QLatin1String("asc"), Qt::CaseInsensitive) != 0))
            throw db::DbError(QStringLiteral("排序栏位有误：%1").arg(part));
        QString col = db.canonicalColumn(table, words[0]);
        if (words.size() == 2)
            col += words[1].compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0 ? QStringLiteral(" DESC")
                                                                                     : QStringLiteral(" ASC");
        out << col;
    }
    return out.join(QStringLiteral(", "));
}

// Keeps a reference to db, which therefore has to outlive this object. The builders put TableName
// into their SQL as it stands.
TFindGobal::TFindGobal(db::Database &db, const QString &tableName) : m_db(db)
{
    TableName = db.canonicalTable(tableName);
}

// Collects the dictionary rows in hashes and then walks the fields, so the result follows the
// order of the fields and not that of the rows. A field without a row, or with an empty caption,
// is shown under its own name.
QList<QPair<QString, QString>> TFindGobal::fieldList(const QStringList &fieldNames, QHash<QString, QString> *types) const
{
    const QStringList fields = fieldNames.isEmpty() ? m_db.columns(TableName) : fieldNames;
    // The captions (and type words) of all the fields in one statement (a
    // window lists a few dozen); the first row of a field counts, as a
    // look-up of its own would.
    QHash<QString, QString> captions, anyCase;
    if (types)
        types->clear();
    // With no fields the statement would end in "In ()", which standard SQL does not accept.
    if (!fields.isEmpty()) {
        db::Sql s;
        s.text = QStringLiteral("Select FieldNo, FieldChineseName, FieldType From DBFieldTable Where FieldNo In (");
        for (qsizetype i = 0; i < fields.size(); ++i)
            s.text += (i > 0 ? QStringLiteral(",") : QString()) + s.bind(fields[i]);
        s.text += QLatin1Char(')');
        QSqlQuery q = m_db.exec(s.text, s.params);
        while (q.next()) {
            const QString no = q.value(0).toString();
            if (!captions.contains(no)) {
                captions.insert(no, q.value(1).toString());
                if (types) {
                    // A null type word is stored as "string", in step with GetFieldType.
                    const QVariant t = q.value(2);
                    types->insert(no, !t.isNull() ? t.toString() : QStringLiteral("string"));
                }
            }
            if (!anyCase.contains(no.toLower()))
                anyCase.insert(no.toLower(), q.value(1).toString());
        }
    }
    QList<QPair<QString, QString>> out;
    for (const QString &f : fields) {
        if (f.compare(QLatin1String("UserEditFlag"), Qt::CaseInsensitive) == 0)
            continue;
        // The field's own spelling first (an engine that compares without
        // case finds it under another).
        const QString c = captions.contains(f) ? captions.value(f) : anyCase.value(f.toLower());
        out.append({!c.isEmpty() ? c : f, f});
    }
    return out;
}

// Callers read the column back through currentData; the caption is for display, and two fields may
// share one.
void TFindGobal::LoadFieldList(QComboBox *box, const QStringList &fieldNames, QHash<QString, QString> *types) const
{
    box->clear();
    for (const auto &p : fieldList(fieldNames, types))
        box->addItem(p.first, p.second);
    if (box->count() > 0)
        box->setCurrentIndex(0);
}

void TFindGobal::FillOperators(QComboBox *box, const QString &typeWord)
{
    box->clear();
    const bool text = typeWord == QLatin1String("string");
    for (int i = 0; i < (text ? 7 : 6); ++i)
        box->addItem(kOperators[i]);
    box->setCurrentIndex(text ? 6 : 0);
}

// A row whose type is null counts like a missing row. An empty word is returned as it is, and
// kindOfType takes it for text.
QString TFindGobal::GetFieldType(const QString &column) const
{
    const QVariant t =
        m_db.scalar(QStringLiteral("Select FieldType From DBFieldTable Where FieldNo =:A1"), {{"A1", column}});
    return t.isValid() && !t.isNull() ? t.toString() : QStringLiteral("string");
}

// Goes by caption within TableName, whereas GetFieldType goes by column name with no regard to the
// table.
QString TFindGobal::GetDBFieldType(const QString &caption) const
{
    return m_db
        .scalar(QStringLiteral("Select DBFieldType From DBTable Where DBName=:A1 and DBFieldChineseName=:A2"),
                {{"A1", TableName}, {"A2", caption}})
        .toString();
}

QString TFindGobal::OperatorToSql(const QString &word)
{
    const int i = kOperators.indexOf(word);
    return i < 0 ? QStringLiteral("=") : kSqlOperators[i];
}

QString TFindGobal::ConjunctionToSql(const QString &word)
{
    return word == QStringLiteral("并且") ? QStringLiteral("and") : QStringLiteral("or");
}

// The column is checked first, and its type word then decides the conversion: "大于" with "12.50" on
// a number column gives "(col>:p)" with 12.5 bound. The LIKE branch returns before any conversion,
// so it takes a partial number or date as typed.
db::Sql TFindGobal::term(const QString &column, const QString &operatorWord, const QString &value) const
{
    const QString f = m_db.canonicalColumn(TableName, column);
    const ValueKind kind = kindOfType(GetFieldType(f));
    QString op = OperatorToSql(operatorWord);
    db::Sql s;
    if (op == QLatin1String("like")) {
        // "包含于" on a number or date column searches its text.
        s.text = QStringLiteral("(%1 LIKE %2%3)").arg(f, s.bind(db::dialect::likeContains(value)), db::dialect::likeEscape());
        return s;
    }
    QVariant v;
    if (kind == ValueKind::Number) {
        bool ok = false;
        const double d = QLocale::c().toDouble(value.trimmed(), &ok);
        v = ok ? d : 0.0;
        // An empty value stays 0, while text such as "12a" is refused instead of being searched as
        // 0.
        if (!ok && !value.trimmed().isEmpty())
            throw db::DbError(QStringLiteral("“%1”不是有效的数值。").arg(value));
    } else if (kind == ValueKind::Date) {
        // Text that does not parse as a date is bound as typed and raises no error here.
        const QDate d = QDate::fromString(value.trimmed(), QStringLiteral("yyyy-MM-dd"));
        v = d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : value;
    } else {
        v = value;
    }
    s.text = QStringLiteral("(%1%2%3)").arg(f, op, s.bind(v));
    return s;
}

// An unknown column or sort field, or a malformed number, throws before a statement is returned.
// An empty sort list leaves out the Order by clause.
db::Sql TFindGobal::BuildSelect(const QString &column, const QString &operatorWord, const QString &sortList,
                                const QString &value) const
{
    db::Sql s;
    s.text = QStringLiteral("Select * From ") + TableName + QStringLiteral(" where ");
    s += term(column, operatorWord, value);
    const QString sort = checkedSortList(m_db, TableName, sortList);
    if (!sort.isEmpty())
        s += QStringLiteral(" Order by ") + sort;
    return s;
}

// Starts with a blank and ends in the join word without one, so rows can be appended directly: "
// (A=:p1) and" and " (B=:p2) or" make " (A=:p1) and (B=:p2) or". The caller has to cut off the
// last join word.
db::Sql TFindGobal::BuildCondition(const QString &column, const QString &operatorWord, const QString &joinWord,
                                   const QString &value) const
{
    db::Sql s;
    s.text = QStringLiteral(" ");
    s += term(column, operatorWord, value);
    s += QLatin1Char(' ') + ConjunctionToSql(joinWord);
    return s;
}

}  // namespace kelvo::query
