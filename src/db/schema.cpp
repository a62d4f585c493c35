#include "db/schema.h"

#include "db/dialect.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace kelvo::db::schema {

QList<Step> steps()
{
    QList<Step> out;
    const QDir dir(QStringLiteral(":/schema"));
    static const QRegularExpression re(QStringLiteral("^(\\d{4})_(.+)\\.sql$"));
    const QStringList files = dir.entryList(QStringList{QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    for (const QString &f : files) {
        const auto m = re.match(f);
        if (!m.hasMatch())
            continue;
        QFile file(dir.filePath(f));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        out.append({m.captured(1).toInt(), m.captured(2), QString::fromUtf8(file.readAll())});
    }
    return out;
}

int latestVersion()
{
    const QList<Step> all = steps();
    return all.isEmpty() ? 0 : all.last().version;
}

int currentVersion(Database &db)
{
    if (!db.hasTable(QStringLiteral("SchemaVersion")))
        return 0;
    return db.scalar(QStringLiteral("SELECT MAX(Version) FROM SchemaVersion")).toInt();
}

void applyScript(Database &db, const QString &script)
{
    static const QRegularExpression createTable(QStringLiteral("^\\s*CREATE\\s+TABLE\\s+([A-Za-z_][A-Za-z0-9_]*)"),
                                                QRegularExpression::CaseInsensitiveOption);
    const QStringList stmts = dialect::filterForEngine(dialect::splitStatements(script), db.engine());
    for (const QString &s : stmts) {
        db.exec(db.ddl(s));
        const auto m = createTable.match(s);
        if (m.hasMatch() && s.contains(QLatin1String("$ROWVERSION")))
            db.createRowVersionTrigger(m.captured(1));
    }
    db.forgetSchemaCache();
}

void upgrade(Database &db, int target)
{
    const QList<Step> all = steps();
    if (target < 0)
        target = all.isEmpty() ? 0 : all.last().version;
    if (db.isPostgres()) {
        Transaction t(db);
        for (const QString &s : dialect::postgresSupportFunctions())
            db.exec(s);
        t.commit();
    }
    if (!db.hasTable(QStringLiteral("SchemaVersion"))) {
        Transaction t(db);
        db.exec(db.ddl(QStringLiteral("CREATE TABLE SchemaVersion (Version $INT NOT NULL, AppliedAt $DATETIME)")));
        t.commit();
        db.forgetSchemaCache();
    }
    int current = currentVersion(db);
    for (const Step &step : all) {
        if (step.version <= current || step.version > target)
            continue;
        Transaction t(db);
        applyScript(db, step.script);
        db.exec(QStringLiteral("INSERT INTO SchemaVersion (Version, AppliedAt) VALUES (:v, :d)"),
                {{QStringLiteral("v"), step.version}, {QStringLiteral("d"), db.serverDateTime()}});
        t.commit();
        current = step.version;
    }
    db.forgetSchemaCache();
}

}  // namespace kelvo::db::schema
