#include "core/gridlayouts.h"

#include "core/rightcheck.h"
#include "db/database.h"

#include <QSqlQuery>

namespace kelvo {

namespace {

// A layout write: one transaction, for a user who may log in (his layouts
// are his own: no right of a form is needed).
void writeOwnLayout(db::Database &db, const QString &userNo, const std::function<void()> &work)
{
    writeChecked(db, [&] { requireUser(db, userNo); }, work);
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
    requireUser(db, userNo);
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
            int seq = 0;
            for (const QString &field : fields) {
                ++seq;
                if (field.compare(QLatin1String("UserEditFlag"), Qt::CaseInsensitive) == 0)
                    continue;
                QSqlQuery d = db.exec(QStringLiteral("SELECT FieldChineseName, FieldType FROM DBFieldTable WHERE FieldNo = :n"),
                                      {{QStringLiteral("n"), field}});
                if (!d.next()) {
                    missing = field;
                    throw GridFieldMissing{};
                }
                QString caption = d.value(0).toString();
                const QString type = d.value(1).toString();
                d.finish();
                // A caption of this screen's own, where the column's caption
                // means something else here.
                const QVariant own = db.scalar(QStringLiteral("SELECT FieldChineseName FROM DBFieldTable WHERE FieldNo = :n"),
                                               {{QStringLiteral("n"), formName + QLatin1Char('.') + field}});
                if (own.isValid())
                    caption = own.toString();
                db::Params p = key;
                p.append({QStringLiteral("s"), seq});
                p.append({QStringLiteral("o"), seq});
                p.append({QStringLiteral("no"), field});
                p.append({QStringLiteral("t"), type});
                p.append({QStringLiteral("c"), caption});
                db.exec(QStringLiteral("INSERT INTO GridSetTable (UserNo, FormName, GridName, SEQ, FieldNo, FieldType, "
                                       "FieldChineseName, GridWidth, GridVisible, GridORD) VALUES (:u, :f, :g, :s, :no, "
                                       ":t, :c, 100, '1', :o)"),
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
        QStringList stored;
        {
            QSqlQuery q = db.exec(
                QStringLiteral("SELECT FieldNo FROM GridSetTable WHERE UserNo = :u AND FormName = :f AND GridName = :g"), key);
            while (q.next())
                stored << q.value(0).toString();
        }
        for (int i = 0; i < columns.size(); ++i) {
            const GridLayoutColumn &c = columns.at(i);
            if (!stored.contains(c.fieldNo, Qt::CaseInsensitive))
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
