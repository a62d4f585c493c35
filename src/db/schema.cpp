/*
 * Moves a database from the version it records to a wanted one. upgrade() settles the target and
 * then takes one of three ways: nothing to do, views only, or applySteps(), which runs the pending
 * steps, the views and the rights in one transaction. Scripts from the resources pass through
 * statementsOf(), which splits them and keeps what the engine needs, and then runStatements(),
 * which executes them. Two small tables carry the state between runs: SchemaVersion has a row for
 * each applied step, SchemaViews the fingerprint of the view scripts last applied. The schema
 * cache is dropped whenever objects change, since later steps look tables up again.
 */
#include "db/schema.h"

#include "db/dialect.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace kelvo::db::schema {

namespace {

// The sort by name is what puts steps and views in their running order; latestVersion() and
// upgrade() take the last entry as the newest.
QList<QPair<QString, QString>> readScripts(const QString &folder)
{
    QList<QPair<QString, QString>> out;
    const QDir dir(folder);
    const QStringList files = dir.entryList(QStringList{QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    for (const QString &f : files) {
        QFile file(dir.filePath(f));
        if (file.open(QIODevice::ReadOnly))
            out.append({f, QString::fromUtf8(file.readAll())});
    }
    return out;
}

// Tells view statements from the rest of a step: applySteps() takes them out and
// createHistoricalViews() picks them. "create or replace view V" matches, "CREATE TABLE ViewLog"
// does not.
bool isCreateView(const QString &statement)
{
    static const QRegularExpression re(QStringLiteral("^\\s*CREATE\\s+(OR\\s+REPLACE\\s+)?VIEW\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(statement).hasMatch();
}

// A statement that writes rows only (the shipped captions, layouts and
// templates, and their later changes), no object.
bool writesRowsOnly(const QString &statement)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(INSERT|UPDATE|DELETE)\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(statement).hasMatch();
}

QStringList statementsOf(Database &db, const QString &script)
{
    return dialect::filterForEngine(dialect::splitStatements(script), db.engine());
}

// Both patterns are matched against the script's own text, not the result of db.ddl(), because
// they look for the $ROWVERSION marker. Each captures the table name as group 1, so one call below
// serves both.
void runStatements(Database &db, const QStringList &statements)
{
    static const QRegularExpression createTable(QStringLiteral("^\\s*CREATE\\s+TABLE\\s+([A-Za-z_][A-Za-z0-9_]*)"),
                                                QRegularExpression::CaseInsensitiveOption);
    // A row version added to an existing table gets its trigger as well.
    static const QRegularExpression addColumn(
        QStringLiteral("^\\s*ALTER\\s+TABLE\\s+([A-Za-z_][A-Za-z0-9_]*)\\s+ADD\\s+(COLUMN\\s+)?[A-Za-z_][A-Za-z0-9_]*\\s+\\$ROWVERSION\\b"),
        QRegularExpression::CaseInsensitiveOption);
    for (const QString &s : statements) {
        db.exec(db.ddl(s));
        auto m = createTable.match(s);
        if (!m.hasMatch())
            m = addColumn.match(s);
        if (m.hasMatch() && s.contains(QLatin1String("$ROWVERSION"))) {
            // The table or column was made a moment ago; the cache is emptied first so that the
            // trigger is not built on what was known before it.
            db.forgetSchemaCache();
            db.createRowVersionTrigger(m.captured(1));
        }
    }
    db.forgetSchemaCache();
}

void createSupportFunctions(Database &db)
{
    if (db.isPostgres())
        for (const QString &s : dialect::postgresSupportFunctions())
            db.exec(s);
}

// One fingerprint of every view script, kept in SchemaViews, so that a
// changed view script reaches a database whose steps are all applied.
QString viewsFingerprint()
{
    // The file name is hashed along with the text, so renaming a script, which can change the
    // order of the views, also counts as a change.
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const auto &script : viewScripts()) {
        h.addData(script.first.toUtf8());
        h.addData(QByteArrayView("\n", 1));
        h.addData(script.second.toUtf8());
    }
    return QString::fromLatin1(h.result().toHex());
}

QString storedViewsFingerprint(Database &db)
{
    // Without the table the result is empty, which never equals a 64-digit hash, so upgrade()
    // makes the views anew.
    if (!db.hasTable(QStringLiteral("SchemaViews")))
        return {};
    return db.scalar(QStringLiteral("SELECT MAX(Fingerprint) FROM SchemaViews")).toString();
}

void storeViewsFingerprint(Database &db)
{
    if (!db.hasTable(QStringLiteral("SchemaViews"))) {
        db.exec(db.ddl(QStringLiteral("CREATE TABLE SchemaViews (Fingerprint $TEXT NOT NULL)")));
        db.forgetSchemaCache();
    }
    // Emptying the table first keeps it at one row. With older rows left in, MAX(Fingerprint)
    // would return the greatest text instead of the latest.
    db.exec(QStringLiteral("DELETE FROM SchemaViews"));
    db.exec(QStringLiteral("INSERT INTO SchemaViews (Fingerprint) VALUES (:f)"),
            {{QStringLiteral("f"), viewsFingerprint()}});
}

void createViewsFromScripts(Database &db)
{
    for (const auto &script : viewScripts())
        runStatements(db, statementsOf(db, script.second));
    // Stored after the views and inside the caller's transaction, so the fingerprint and the views
    // it describes are committed or lost together.
    storeViewsFingerprint(db);
}

// The views the landed steps up to a version made, in step order.
void createHistoricalViews(Database &db, const QList<Step> &all, int target)
{
    // Collects from the first step, not from the current version, because dropAllViews() has
    // removed the views of earlier steps as well.
    QStringList views;
    for (const Step &step : all) {
        // Stopping here relies on the list being ordered by version.
        if (step.version > target)
            break;
        for (const QString &s : statementsOf(db, step.script))
            if (isCreateView(s))
                views << s;
    }
    runStatements(db, views);
}

// The one list behind the administrator test, the column list of the INSERT and its number of
// ones, so the three stay in step.
const QStringList &detailFlags()
{
    static const QStringList flags{QStringLiteral("AddFlag"),    QStringLiteral("EditFlag"),
                                   QStringLiteral("DeleteFlag"), QStringLiteral("SearchFlag"),
                                   QStringLiteral("SetFlag"),    QStringLiteral("GridSetFlag"),
                                   QStringLiteral("ExportFlag"), QStringLiteral("PrintFlag"),
                                   QStringLiteral("SelectFlag"), QStringLiteral("CheckFlag"),
                                   QStringLiteral("UnCheckFlag")};
    return flags;
}

// Form names of ProgramTable, lower case (names compare without case).
QSet<QString> programForms(Database &db)
{
    // Stays empty when there is no ProgramTable yet; grantNewForms() then treats every form as
    // new.
    QSet<QString> out;
    if (!db.hasTable(QStringLiteral("ProgramTable")))
        return out;
    QSqlQuery q = db.exec(QStringLiteral("SELECT FormName FROM ProgramTable"));
    while (q.next())
        out.insert(q.value(0).toString().toLower());
    return out;
}

// Finds the new forms by comparing ProgramTable with the set taken before the steps ran. Names are
// compared in lower case but inserted as ProgramTable spells them.
void grantNewForms(Database &db, const QSet<QString> &formsBefore)
{
    if (!db.hasTable(QStringLiteral("SetUserDetailTable")) || !db.hasTable(QStringLiteral("SetUserTable")))
        return;
    QStringList newForms;
    {
        QSqlQuery q = db.exec(QStringLiteral("SELECT DISTINCT FormName FROM ProgramTable"));
        while (q.next()) {
            const QString f = q.value(0).toString();
            if (!formsBefore.contains(f.toLower()))
                newForms << f;
        }
    }
    if (newForms.isEmpty())
        return;

    // Who counts as an administrator: every flag of the rights screen, or,
    // in a database older than that screen, every general right.
    QString administrators;
    // The set holds lower-case names, hence the spelling. In this branch FrmPurview is not a new
    // form, so the rows inserted below do not change who counts as an administrator.
    if (formsBefore.contains(QStringLiteral("frmpurview"))) {
        QStringList held;
        // A NULL flag counts as not held, and the terms are joined with AND, so one missing flag
        // rules the user out.
        for (const QString &f : detailFlags())
            held << QStringLiteral("COALESCE(a.%1, 0) <> 0").arg(f);
        administrators = QStringLiteral("SELECT a.UserNo AS UserNo FROM SetUserDetailTable a "
                                        "WHERE a.FormName = 'FrmPurview' AND ") +
                         held.join(QStringLiteral(" AND "));
    } else {
        QStringList held;
        for (const char *r : {"AddUserType", "EditUserType", "DeleteUserType", "AddCustomerType", "EditCustomerType",
                              "DeleteCustomerType", "AddItemType", "EditItemType", "DeleteItemType", "SelfCheck",
                              "AddReport", "DeleteReport", "DesignReport"})
            held << QStringLiteral("COALESCE(a.%1, 0) <> 0").arg(QLatin1String(r));
        administrators =
            QStringLiteral("SELECT a.SetUserNo AS UserNo FROM SetUserTable a WHERE ") + held.join(QStringLiteral(" AND "));
    }
    QStringList ones;
    for (int i = 0; i < detailFlags().size(); ++i)
        ones << QStringLiteral("1");
    // The three-argument arg() fills all places in one pass. NOT EXISTS leaves a rights row the
    // user already has for the form as it is, whatever its flags.
    const QString insert =
        QStringLiteral("INSERT INTO SetUserDetailTable (UserNo, FormName, %1) SELECT u.UserNo, :form, %2 FROM (%3) u "
                       "WHERE NOT EXISTS (SELECT 1 FROM SetUserDetailTable d WHERE d.UserNo = u.UserNo "
                       "AND d.FormName = :form)")
            .arg(detailFlags().join(QLatin1Char(',')), ones.join(QLatin1Char(',')), administrators);
    for (const QString &f : newForms)
        db.exec(insert, {{QStringLiteral("form"), f}});
}

// The order matters: the forms are noted before the steps add to them, the views go before tables
// change and return after, and the rights come last, when the new forms can be read. Leaving
// before commit() undoes all of it.
void applySteps(Database &db, const QList<Step> &all, int current, int target, int latest, Rows rows)
{
    // Lifts the write checks for this scope; declared before the transaction, it outlives it.
    const Database::UncheckedWrites upgrade(db, Database::NoRightNeeded::SchemaUpgrade);
    Transaction t(db);
    createSupportFunctions(db);
    if (!db.hasTable(QStringLiteral("SchemaVersion"))) {
        db.exec(db.ddl(QStringLiteral("CREATE TABLE SchemaVersion (Version $INT NOT NULL, AppliedAt $DATETIME)")));
        db.forgetSchemaCache();
    }
    const QSet<QString> formsBefore = programForms(db);
    db.dropAllViews();
    for (const Step &step : all) {
        // With current 12 and target 15, steps 13, 14 and 15 run.
        if (step.version <= current || step.version > target)
            continue;
        QStringList statements = statementsOf(db, step.script);
        // The step's views are left out here because the right set for the target is made once,
        // after the last step.
        statements.removeIf(isCreateView);
        if (rows == Rows::Left)
            statements.removeIf(writesRowsOnly);
        runStatements(db, statements);
        // One row per step, in the same transaction as its changes; currentVersion() reads the
        // greatest.
        db.exec(QStringLiteral("INSERT INTO SchemaVersion (Version, AppliedAt) VALUES (:v, :d)"),
                {{QStringLiteral("v"), step.version}, {QStringLiteral("d"), db.serverDateTime()}});
    }
    // The view scripts fit only the newest tables; at an earlier target they could name columns
    // that do not exist yet.
    if (target == latest)
        createViewsFromScripts(db);
    else
        createHistoricalViews(db, all, target);
    grantNewForms(db, formsBefore);
    t.commit();
}

}  // namespace

QList<Step> steps()
{
    // The steps are built into the program: read once (a restore asks for
    // them several times, and they are megabytes of text).
    static const QList<Step> all = [] {
        QList<Step> out;
        // "0042_add_stock.sql" gives version 42 and name "add_stock"; a file not named this way is
        // passed over. The fixed four digits make name order equal number order, where "10_" would
        // sort before "9_".
        static const QRegularExpression re(QStringLiteral("^(\\d{4})_(.+)\\.sql$"));
        for (const auto &file : readScripts(QStringLiteral(":/schema"))) {
            const auto m = re.match(file.first);
            if (m.hasMatch())
                out.append({m.captured(1).toInt(), m.captured(2), file.second});
        }
        return out;
    }();
    return all;
}

int latestVersion()
{
    const QList<Step> all = steps();
    return all.isEmpty() ? 0 : all.last().version;
}

int currentVersion(Database &db)
{
    // An empty SchemaVersion gives 0 as well, since MAX() over no rows is NULL and converts to 0.
    if (!db.hasTable(QStringLiteral("SchemaVersion")))
        return 0;
    return db.scalar(QStringLiteral("SELECT MAX(Version) FROM SchemaVersion")).toInt();
}

QList<QPair<QString, QString>> viewScripts() { return readScripts(QStringLiteral(":/views")); }

// Opens no transaction of its own, unlike recreateViews(); a caller that needs all or nothing has
// to hold one.
void applyScript(Database &db, const QString &script) { runStatements(db, statementsOf(db, script)); }

void recreateViews(Database &db)
{
    Transaction t(db);
    // Made before the views, so that a view calling one of these functions can be created.
    createSupportFunctions(db);
    db.dropAllViews();
    createViewsFromScripts(db);
    t.commit();
}

void upgrade(Database &db, int target) { upgrade(db, steps(), target); }

void upgrade(Database &db, const QList<Step> &all, int target) { upgrade(db, all, target, Rows::Written); }

void upgrade(Database &db, const QList<Step> &all, int target, Rows rows)
{
    const int latest = all.isEmpty() ? 0 : all.last().version;
    // With 40 as the latest version, both -1 and 99 become 40.
    if (target < 0 || target > latest)
        target = latest;
    const int current = currentVersion(db);
    // There is no way down: a database at 40 asked for 30 stays as it is. One at 45, newer than
    // the last step, also keeps its views, because current differs from latest.
    if (current >= target) {
        // Steps all applied: the views still follow a changed view script.
        if (current == latest && target == latest && storedViewsFingerprint(db) != viewsFingerprint()) {
            // The rights are checked before the exemption on the next line takes effect.
            db.checkLoginRights();
            const Database::UncheckedWrites upgrade(db, Database::NoRightNeeded::SchemaUpgrade);
            recreateViews(db);
        }
        return;
    }

    // A step runs what the database holds (its triggers, checks, the
    // functions it replaces): the login's rights are looked at again
    // first, on the catalog as it is now.
    db.checkLoginRights();
    try {
        applySteps(db, all, current, target, latest, rows);
    } catch (...) {
        db.forgetSchemaCache();  // names of the rolled-back work
        throw;
    }
    db.forgetSchemaCache();
}

}  // namespace kelvo::db::schema
