#include "core/gridlayouts.h"

#include "core/rightcheck.h"
#include "db/database.h"
#include "db/sql.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>

namespace kelvo {

namespace {

// A layout write: one transaction, for the user the connection works for,
// who may log in (his layouts are his own: no right of a form is needed).
void writeOwnLayout(db::Database &db, const QString &userNo, const std::function<void()> &work)
{
    writeChecked(db, [&] { requireOwnUser(db, userNo); }, work);
}

// A field without a dictionary row: the seed's rows roll back.
struct GridFieldMissing {};

db::Params layoutKey(const QString &userNo, const QString &formName, const QString &gridName)
{
    return {{QStringLiteral("u"), userNo}, {QStringLiteral("f"), formName}, {QStringLiteral("g"), gridName}};
}

// The user a default layout is seeded for.
void requireLoggedInUser(db::Database &db, const QString &userNo)
{
    // The connection knows whom it works for (set at login and carried by
    // every connection made from that one); the number a caller gives is
    // only taken when it is that user's, exactly as his rows are keyed.
    const QString acting = db.actingUser();
    if (acting.trimmed().isEmpty())
        throw RightRefused(noLoggedInUserText());
    if (acting != userNo)
        throw RightRefused(ownLayoutOnlyText());
    // And he may still log in: rights row and employee row, held until the
    // rows are written.
    requireOwnUser(db, userNo);
}

// A field name as FieldNo compares it (SQLite's NOCASE, citext under the
// "C" collation): ASCII letters folded, every other character as it is.
QString foldedFieldNo(const QString &name)
{
    QString out = name;
    for (QChar &c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return out;
}

// Whether a stored number is the number n already (NULL, a fraction or a
// text is not).
bool storedAs(const QVariant &stored, qint64 n)
{
    return !stored.isNull() && stored.toString() == QString::number(n);
}

// Names a statement reads, rows a statement inserts: well under the
// engines' limits of bound values.
constexpr qsizetype kNamesPerStatement = 500;
constexpr qsizetype kRowsPerStatement = 100;

// A row of the field dictionary.
struct FieldEntry {
    QString caption;
    QString type;
};

// The dictionary rows of the names, keyed by foldedFieldNo; a name without
// a row has none.
QHash<QString, FieldEntry> readFieldEntries(db::Database &db, const QStringList &names)
{
    QHash<QString, FieldEntry> out;
    for (qsizetype from = 0; from < names.size(); from += kNamesPerStatement) {
        db::Params p;
        const QString in = db::bindList(QStringLiteral("n"), names.mid(from, kNamesPerStatement), p);
        QSqlQuery q = db.exec(QStringLiteral("SELECT FieldNo, FieldChineseName, FieldType FROM DBFieldTable WHERE FieldNo IN (") +
                                  in + QLatin1Char(')'),
                              p);
        while (q.next())
            out.insert(foldedFieldNo(q.value(0).toString()), {q.value(1).toString(), q.value(2).toString()});
    }
    return out;
}

}  // namespace

QString ownLayoutOnlyText() { return QStringLiteral("表格格式只能为当前登录的用户本人建立！"); }

QString noLoggedInUserText() { return QStringLiteral("尚未登录用户，无法建立表格格式！"); }

QString seedGridLayout(db::Database &db, const QString &userNo, const QString &formName, const QString &gridName,
                       const QStringList &fields)
{
    QString missing;
    try {
        // The grid's default layout, the same for every user, stored the
        // first time his grid is built: no command of his, so no right of a
        // form, but only ever the logged-in user's own rows, checked in the
        // transaction that writes them.
        writeChecked(db, [&] { requireLoggedInUser(db, userNo); }, [&] {
            missing.clear();
            const db::Params key = layoutKey(userNo, formName, gridName);
            if (db.scalar(QStringLiteral("SELECT 1 FROM GridSetTable WHERE UserNo = :u AND FormName = :f AND "
                                         "GridName = :g LIMIT 1"),
                          key)
                    .isValid())
                return;
            // The columns in order with their SEQ (the row version column
            // keeps its number but gets no row), and the dictionary names
            // they need: the field's own and this screen's "<form>.<field>".
            struct Column {
                int seq;
                QString field;
            };
            QList<Column> columns;
            QStringList names;
            QSet<QString> asked;
            auto ask = [&](const QString &name) {
                const QString folded = foldedFieldNo(name);
                if (!asked.contains(folded)) {
                    asked.insert(folded);
                    names << name;
                }
            };
            int seq = 0;
            for (const QString &field : fields) {
                ++seq;
                if (field.compare(QLatin1String("UserEditFlag"), Qt::CaseInsensitive) == 0)
                    continue;
                columns.append({seq, field});
                ask(field);
                ask(formName + QLatin1Char('.') + field);
            }
            const QHash<QString, FieldEntry> dictionary = readFieldEntries(db, names);
            // Every field must have its row before anything is stored.
            struct Row {
                int seq;
                QString field;
                QString type;
                QString caption;
            };
            QList<Row> rows;
            for (const Column &c : columns) {
                const auto d = dictionary.constFind(foldedFieldNo(c.field));
                if (d == dictionary.constEnd()) {
                    missing = c.field;
                    throw GridFieldMissing{};
                }
                // A caption of this screen's own, where the column's caption
                // means something else here.
                const auto own = dictionary.constFind(foldedFieldNo(formName + QLatin1Char('.') + c.field));
                rows.append({c.seq, c.field, d->type, own != dictionary.constEnd() ? own->caption : d->caption});
            }
            for (qsizetype from = 0; from < rows.size(); from += kRowsPerStatement) {
                db::Params p = key;
                QString values;
                const qsizetype to = std::min(rows.size(), from + kRowsPerStatement);
                for (qsizetype i = from; i < to; ++i) {
                    const Row &r = rows.at(i);
                    const QString n = QString::number(i - from);
                    if (i > from)
                        values += QStringLiteral(", ");
                    values += QStringLiteral("(:u, :f, :g, :s%1, :no%1, :t%1, :c%1, 100, '1', :o%1)").arg(n);
                    p.append({QStringLiteral("s") + n, r.seq});
                    p.append({QStringLiteral("no") + n, r.field});
                    p.append({QStringLiteral("t") + n, r.type});
                    p.append({QStringLiteral("c") + n, r.caption});
                    p.append({QStringLiteral("o") + n, r.seq});
                }
                db.exec(QStringLiteral("INSERT INTO GridSetTable (UserNo, FormName, GridName, SEQ, FieldNo, FieldType, "
                                       "FieldChineseName, GridWidth, GridVisible, GridORD) VALUES ") +
                            values,
                        p);
            }
        });
    } catch (const GridFieldMissing &) {
    }
    return missing;
}

void storeGridOrder(db::Database &db, const QString &userNo, const QString &formName, const QString &gridName,
                    const QList<GridLayoutColumn> &columns)
{
    writeOwnLayout(db, userNo, [&] {
        const db::Params key = layoutKey(userNo, formName, gridName);
        // Where each field stands now: its last place in columns (a field
        // given twice takes its last), as the rows are matched by FieldNo.
        QHash<QString, int> place;
        for (int i = 0; i < columns.size(); ++i)
            place.insert(foldedFieldNo(columns.at(i).fieldNo), i);
        // The fields whose stored rows (any of them: the table has no key
        // on the field) differ in width or order.
        QSet<QString> changed;
        {
            QSqlQuery q = db.exec(QStringLiteral("SELECT FieldNo, GridWidth, GridORD FROM GridSetTable WHERE UserNo = :u "
                                                 "AND FormName = :f AND GridName = :g"),
                                  key);
            while (q.next()) {
                const QString field = foldedFieldNo(q.value(0).toString());
                const auto at = place.constFind(field);
                if (at == place.constEnd())
                    continue;
                if (!storedAs(q.value(1), columns.at(*at).width) || !storedAs(q.value(2), *at + 1))
                    changed.insert(field);
            }
        }
        for (int i = 0; i < columns.size(); ++i) {
            const GridLayoutColumn &c = columns.at(i);
            const QString field = foldedFieldNo(c.fieldNo);
            if (!changed.contains(field) || place.value(field) != i)
                continue;
            db::Params p = key;
            p.append({QStringLiteral("no"), c.fieldNo});
            p.append({QStringLiteral("w"), c.width});
            p.append({QStringLiteral("o"), i + 1});
            db.exec(QStringLiteral("UPDATE GridSetTable SET GridWidth = :w, GridORD = :o WHERE UserNo = :u AND "
                                   "FormName = :f AND GridName = :g AND FieldNo = :no"),
                    p);
        }
    });
}

void storeGridColumns(db::Database &db, const QString &userNo, const QString &formName, const QString &gridName,
                      const QList<GridLayoutColumn> &columns)
{
    writeOwnLayout(db, userNo, [&] {
        for (const GridLayoutColumn &c : columns) {
            db::Params p = layoutKey(userNo, formName, gridName);
            p.append({QStringLiteral("no"), c.fieldNo});
            p.append({QStringLiteral("c"), c.caption});
            p.append({QStringLiteral("w"), c.width});
            p.append({QStringLiteral("v"), c.visible ? QStringLiteral("1") : QStringLiteral("0")});
            db.exec(QStringLiteral("UPDATE GridSetTable SET FieldChineseName = :c, GridWidth = :w, GridVisible = :v "
                                   "WHERE UserNo = :u AND FormName = :f AND GridName = :g AND FieldNo = :no"),
                    p);
        }
    });
}

}  // namespace kelvo
