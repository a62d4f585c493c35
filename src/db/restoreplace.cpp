#include "db/backupwork.h"

#include <QSet>

#include <tuple>

namespace kelvo::db::backup::work {

// ---------------------------------------------------------------- putting in place
//
// The rebuilt objects take the place of the program's objects in the schema
// public one by one; the schema itself, its owner and rights, the
// extensions in it (whose objects the firm's own login may neither move nor
// own) and everything else in it or in other schemas stay as they are.

// The placed objects of a schema, by name (routines: with their arguments).
QHash<QString, PlacedObject> placedObjects(Database &db, const QString &schema)
{
    QSqlQuery q = db.exec(
        QStringLiteral(
            "SELECT 'r:' || c.relname, CASE c.relkind WHEN 'v' THEN 'VIEW' WHEN 'm' THEN 'MATERIALIZED VIEW' "
            "WHEN 'S' THEN 'SEQUENCE' ELSE 'TABLE' END, CASE c.relkind WHEN 'S' THEN 'SEQUENCE' ELSE 'TABLE' END, "
            "CAST(CAST(c.oid AS regclass) AS text), quote_ident(pg_get_userbyid(c.relowner)), "
            "CAST(COALESCE(c.relacl, acldefault(CAST(CASE c.relkind WHEN 'S' THEN 's' ELSE 'r' END AS \"char\"), c.relowner)) AS text), "
            "pg_has_role(c.relowner, 'USAGE'), CAST(c.oid AS int8) "
            "FROM pg_class c WHERE c.relnamespace = CAST(:s AS regnamespace) AND c.relkind IN ('r', 'p', 'v', 'm', 'S') "
            "AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid = CAST('pg_class' AS regclass) "
            "AND d.objid = c.oid AND (d.deptype = 'e' OR (d.deptype IN ('a', 'i') "
            "AND d.refclassid = CAST('pg_class' AS regclass)))) "
            "UNION ALL SELECT 'f:' || p.proname || '(' || pg_get_function_identity_arguments(p.oid) || ')', "
            "CASE p.prokind WHEN 'a' THEN 'AGGREGATE' WHEN 'p' THEN 'PROCEDURE' ELSE 'FUNCTION' END, 'ROUTINE', "
            "CAST(CAST(p.oid AS regprocedure) AS text), quote_ident(pg_get_userbyid(p.proowner)), "
            "CAST(COALESCE(p.proacl, acldefault(CAST('f' AS \"char\"), p.proowner)) AS text), "
            "pg_has_role(p.proowner, 'USAGE'), CAST(p.oid AS int8) "
            "FROM pg_proc p WHERE p.pronamespace = CAST(:s AS regnamespace) "
            "AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid = CAST('pg_proc' AS regclass) "
            "AND d.objid = p.oid AND d.deptype = 'e')"),
        {{QStringLiteral("s"), schema}});
    QHash<QString, PlacedObject> out;
    while (q.next())
        out.insert(q.value(0).toString(), {q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                                           q.value(4).toString(), q.value(5).toString(), q.value(6).toBool(),
                                           q.value(7).toLongLong()});
    return out;
}

namespace {

// Runs the statements in turn on the server, in one round trip: a block
// of the server's own that runs each as it would run alone (the first
// that fails stops the rest, with its own error). The statements name
// objects as the catalog gave them.
void runInTurn(Database &db, const QStringList &statements)
{
    static const QString tag = QStringLiteral("$kelvo$");
    QString block = QStringLiteral("DO %1 BEGIN ").arg(tag);
    for (const QString &statement : statements) {
        if (statement.contains(tag)) {
            for (const QString &one : statements)
                db.exec(one);
            return;
        }
        block += QStringLiteral("EXECUTE '") + QString(statement).replace(QLatin1Char('\''), QStringLiteral("''")) +
                 QStringLiteral("'; ");
    }
    if (!statements.isEmpty())
        db.execOwn(block + QStringLiteral("END ") + tag);
}

// How many objects the database has outside the schema (and the toast
// tables of its tables): what a drop of the schema must leave alone.
qint64 objectsOutside(Database &db, const QString &schema)
{
    return db
        .scalar(QStringLiteral(
                    "SELECT (SELECT COUNT(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                    "WHERE n.nspname <> :s AND n.nspname NOT LIKE 'pg\\_toast%') + "
                    "(SELECT COUNT(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname <> :s) + "
                    "(SELECT COUNT(*) FROM pg_trigger g JOIN pg_class c ON c.oid = g.tgrelid "
                    "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname <> :s) + "
                    "(SELECT COUNT(*) FROM pg_constraint k JOIN pg_namespace n ON n.oid = k.connamespace "
                    "WHERE n.nspname <> :s) + "
                    "(SELECT COUNT(*) FROM pg_rewrite r JOIN pg_class c ON c.oid = r.ev_class "
                    "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname <> :s)"),
                {{QStringLiteral("s"), schema}})
        .toLongLong();
}

// The grants of a list of rights (aclitem[] as text): privilege, grantee
// (PUBLIC or a quoted role) and whether it may be passed on.
QList<std::tuple<QString, QString, bool>> rightsOf(Database &db, const QString &acl)
{
    static const QSet<QString> known{QStringLiteral("SELECT"),     QStringLiteral("INSERT"),
                                     QStringLiteral("UPDATE"),     QStringLiteral("DELETE"),
                                     QStringLiteral("TRUNCATE"),   QStringLiteral("REFERENCES"),
                                     QStringLiteral("TRIGGER"),    QStringLiteral("USAGE"),
                                     QStringLiteral("EXECUTE"),    QStringLiteral("MAINTAIN")};
    QList<std::tuple<QString, QString, bool>> out;
    QSqlQuery q = db.exec(QStringLiteral("SELECT a.privilege_type, CASE WHEN a.grantee = 0 THEN 'PUBLIC' "
                                         "ELSE quote_ident(pg_get_userbyid(a.grantee)) END, a.is_grantable "
                                         "FROM aclexplode(CAST(:a AS aclitem[])) a"),
                          {{QStringLiteral("a"), acl}});
    while (q.next()) {
        const QString privilege = q.value(0).toString();
        if (known.contains(privilege))
            out.append({privilege, q.value(1).toString(), q.value(2).toBool()});
    }
    return out;
}

}  // namespace

// No other session may log in (a login looks for the restore's lock) or
// write to the program's tables (their locks let readers only) until the
// restore ends; a session that came since the first check is refused.
void shutOthersOut(Database &db)
{
    if (!db.scalar(QStringLiteral("SELECT pg_try_advisory_xact_lock(:a, :b)"),
                   {{QStringLiteral("a"), kRestoreLockClass}, {QStringLiteral("b"), kRestoreLockId}})
             .toBool())
        throw BackupError(BackupFailure::Other, QStringLiteral("Another restore of the database is running."));
    QSet<QString> program{QStringLiteral("schemaversion"), QStringLiteral("schemaviews")};
    const QHash<QString, int> made = tableSteps();
    for (auto it = made.cbegin(); it != made.cend(); ++it)
        program.insert(it.key());
    QStringList locked;
    {
        QSqlQuery q = db.exec(QStringLiteral("SELECT c.relname FROM pg_class c WHERE c.relnamespace = "
                                             "CAST('public' AS regnamespace) AND c.relkind IN ('r', 'p')"));
        while (q.next()) {
            const QString name = q.value(0).toString();
            if (program.contains(name.toLower()))
                locked << QStringLiteral("public.") + quotedName(name);
        }
    }
    if (!locked.isEmpty())
        db.exec(QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(locked.join(QStringLiteral(", "))));
    const QList<OtherSession> others = otherSessionList(db);
    if (!others.isEmpty())
        throw OtherSessionsError(others);
}

namespace {

// A relation of the program in the schema public, as a statement names it.
QString onPublic(const QString &relation) { return QStringLiteral("public.") + quotedName(relation); }

// The firm's own columns and rules on the program's tables (lost), its
// constraints, indexes, rights on single columns and row-level security.
void firmKeysAndRights(Database &db, const Params &names, const QSet<QString> &program, QStringList &out,
                       QStringList &lost, QHash<QString, QString> &named)
{
    // Columns and rules of the firm's own on the program's tables would go
    // with the old tables and cannot be put back on the rebuilt ones.
    {
        QSqlQuery q = db.exec(
            QStringLiteral("SELECT c.relname, 'column', a.attname "
                           "FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid "
                           "WHERE c.relnamespace = CAST('public' AS regnamespace) AND a.attnum > 0 AND NOT a.attisdropped "
                           "AND NOT EXISTS (SELECT 1 FROM pg_class s JOIN pg_attribute b ON b.attrelid = s.oid "
                           "WHERE s.relnamespace = CAST(:s AS regnamespace) AND s.relname = c.relname "
                           "AND b.attname = a.attname AND b.attnum > 0 AND NOT b.attisdropped) "
                           "AND EXISTS (SELECT 1 FROM pg_class s WHERE s.relnamespace = CAST(:s AS regnamespace) "
                           "AND s.relname = c.relname AND s.relkind IN ('r', 'p')) "
                           "UNION ALL SELECT c.relname, 'rule', r.rulename "
                           "FROM pg_rewrite r JOIN pg_class c ON c.oid = r.ev_class "
                           "WHERE c.relnamespace = CAST('public' AS regnamespace) AND r.rulename <> '_RETURN'"),
            names);
        while (q.next()) {
            if (program.contains(q.value(0).toString()))
                lost << objectWords(q.value(1) == QLatin1String("rule") ? QStringLiteral("rule") : QStringLiteral("table column"),
                                    {QStringLiteral("public"), q.value(0).toString(), q.value(2).toString()}, {});
        }
    }

    // Constraints, then indexes (those of constraints come with them).
    {
        QSqlQuery q = db.exec(
            QStringLiteral("SELECT c.relname, quote_ident(k.conname), pg_get_constraintdef(k.oid), k.conname FROM pg_constraint k "
                           "JOIN pg_class c ON c.oid = k.conrelid WHERE c.relnamespace = CAST('public' AS regnamespace) "
                           "AND NOT EXISTS (SELECT 1 FROM pg_constraint m JOIN pg_class s ON s.oid = m.conrelid "
                           "WHERE s.relnamespace = CAST(:s AS regnamespace) AND s.relname = c.relname "
                           "AND m.conname = k.conname) ORDER BY k.contype <> 'f', k.oid"),
            names);
        QStringList foreign;
        while (q.next()) {
            if (!program.contains(q.value(0).toString()))
                continue;
            const QString add = QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 %3")
                                    .arg(onPublic(q.value(0).toString()), q.value(1).toString(), q.value(2).toString());
            named.insert(add, objectWords(QStringLiteral("table constraint"),
                                          {QStringLiteral("public"), q.value(0).toString(), q.value(3).toString()}, {}));
            // Keys to other tables last: the keys they refer to come first.
            (add.contains(QLatin1String(" FOREIGN KEY ")) ? foreign : out) << add;
        }
        QSqlQuery i = db.exec(
            QStringLiteral("SELECT t.relname, pg_get_indexdef(x.indexrelid), ix.relname FROM pg_index x "
                           "JOIN pg_class t ON t.oid = x.indrelid JOIN pg_class ix ON ix.oid = x.indexrelid "
                           "WHERE t.relnamespace = CAST('public' AS regnamespace) "
                           "AND NOT EXISTS (SELECT 1 FROM pg_constraint k WHERE k.conindid = x.indexrelid "
                           "AND k.conrelid = x.indrelid) "
                           "AND NOT EXISTS (SELECT 1 FROM pg_class s WHERE s.relnamespace = CAST(:s AS regnamespace) "
                           "AND s.relname = ix.relname AND s.relkind IN ('i', 'I')) ORDER BY x.indexrelid"),
            names);
        while (i.next()) {
            if (!program.contains(i.value(0).toString()))
                continue;
            out << i.value(1).toString();
            named.insert(out.last(), QStringLiteral("资料表 %1 的索引 %2")
                                         .arg(relationWords(QStringLiteral("public"), i.value(0).toString()),
                                              i.value(2).toString()));
        }
        out << foreign;
    }

    // Rights on single columns of the rebuilt relations' columns.
    {
        QSqlQuery q = db.exec(
            QStringLiteral("SELECT c.relname, quote_ident(a.attname), x.privilege_type, "
                           "CASE WHEN x.grantee = 0 THEN 'PUBLIC' ELSE quote_ident(pg_get_userbyid(x.grantee)) END, "
                           "x.is_grantable FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid "
                           "CROSS JOIN LATERAL aclexplode(a.attacl) x "
                           "WHERE c.relnamespace = CAST('public' AS regnamespace) AND a.attnum > 0 AND NOT a.attisdropped "
                           "AND a.attacl IS NOT NULL ORDER BY c.relname, a.attnum"));
        while (q.next()) {
            if (!program.contains(q.value(0).toString()))
                continue;
            out << QStringLiteral("GRANT %1 (%2) ON TABLE %3 TO %4%5")
                       .arg(q.value(2).toString(), q.value(1).toString(), onPublic(q.value(0).toString()),
                            q.value(3).toString(),
                            q.value(4).toBool() ? QStringLiteral(" WITH GRANT OPTION") : QString());
        }
    }

    // Row-level security: the switch, then the policies.
    {
        QSqlQuery q = db.exec(QStringLiteral("SELECT relname, relrowsecurity, relforcerowsecurity FROM pg_class "
                                             "WHERE relnamespace = CAST('public' AS regnamespace) "
                                             "AND (relrowsecurity OR relforcerowsecurity)"));
        while (q.next()) {
            if (!program.contains(q.value(0).toString()))
                continue;
            if (q.value(1).toBool())
                out << QStringLiteral("ALTER TABLE %1 ENABLE ROW LEVEL SECURITY").arg(onPublic(q.value(0).toString()));
            if (q.value(2).toBool())
                out << QStringLiteral("ALTER TABLE %1 FORCE ROW LEVEL SECURITY").arg(onPublic(q.value(0).toString()));
        }
        QSqlQuery p = db.exec(QStringLiteral(
            "SELECT c.relname, quote_ident(p.polname), p.polpermissive, CAST(p.polcmd AS text), "
            "(SELECT string_agg(CASE WHEN r = 0 THEN 'PUBLIC' ELSE quote_ident(pg_get_userbyid(r)) END, ', ' ORDER BY r) "
            "FROM unnest(p.polroles) r), pg_get_expr(p.polqual, p.polrelid), pg_get_expr(p.polwithcheck, p.polrelid) "
            "FROM pg_policy p JOIN pg_class c ON c.oid = p.polrelid "
            "WHERE c.relnamespace = CAST('public' AS regnamespace) ORDER BY p.oid"));
        static const QHash<QString, QString> commands{{QStringLiteral("r"), QStringLiteral("SELECT")},
                                                      {QStringLiteral("a"), QStringLiteral("INSERT")},
                                                      {QStringLiteral("w"), QStringLiteral("UPDATE")},
                                                      {QStringLiteral("d"), QStringLiteral("DELETE")},
                                                      {QStringLiteral("*"), QStringLiteral("ALL")}};
        while (p.next()) {
            if (!program.contains(p.value(0).toString()))
                continue;
            QString create = QStringLiteral("CREATE POLICY %1 ON %2 AS %3 FOR %4 TO %5")
                                 .arg(p.value(1).toString(), onPublic(p.value(0).toString()),
                                      p.value(2).toBool() ? QStringLiteral("PERMISSIVE") : QStringLiteral("RESTRICTIVE"),
                                      commands.value(p.value(3).toString(), QStringLiteral("ALL")),
                                      p.value(4).toString().isEmpty() ? QStringLiteral("PUBLIC") : p.value(4).toString());
            if (!p.value(5).isNull())
                create += QStringLiteral(" USING (%1)").arg(p.value(5).toString());
            if (!p.value(6).isNull())
                create += QStringLiteral(" WITH CHECK (%1)").arg(p.value(6).toString());
            out << create;
        }
    }
}

// The firm's defaults, its sequences owned by the program's columns, the
// program's tables in its publications, its statistics objects and
// triggers on them.
void firmDefaultsAndTriggers(Database &db, const Params &names, const QSet<QString> &program,
                             const QHash<QString, PlacedObject> &made, QStringList &out, QStringList &lost,
                             QStringList &first)
{
    // Defaults the firm gave the program's columns (a default the rebuilt
    // column has as well is given again, to the same effect).
    {
        QSqlQuery q = db.exec(
            QStringLiteral("SELECT c.relname, a.attname, pg_get_expr(d.adbin, d.adrelid) FROM pg_attrdef d "
                           "JOIN pg_class c ON c.oid = d.adrelid JOIN pg_attribute a ON a.attrelid = d.adrelid "
                           "AND a.attnum = d.adnum WHERE c.relnamespace = CAST('public' AS regnamespace) "
                           "AND NOT a.attisdropped AND a.attgenerated = '' "
                           "AND EXISTS (SELECT 1 FROM pg_class s JOIN pg_attribute b ON b.attrelid = s.oid "
                           "WHERE s.relnamespace = CAST(:s AS regnamespace) AND s.relname = c.relname "
                           "AND b.attname = a.attname AND NOT b.attisdropped AND b.attidentity = '' "
                           "AND NOT EXISTS (SELECT 1 FROM pg_attrdef e WHERE e.adrelid = s.oid AND e.adnum = b.attnum "
                           "AND pg_get_expr(e.adbin, e.adrelid) = pg_get_expr(d.adbin, d.adrelid))) "
                           "ORDER BY c.relname, a.attnum"),
            names);
        while (q.next()) {
            if (program.contains(q.value(0).toString()))
                out << QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 SET DEFAULT %3")
                           .arg(onPublic(q.value(0).toString()), quotedName(q.value(1).toString()), q.value(2).toString());
        }
    }

    // Sequences of the firm's owned by columns of the program's tables:
    // let go before the swap (they would go with the old tables), owned
    // by the rebuilt columns after it, with their values.
    {
        QSqlQuery q = db.exec(QStringLiteral(
            "SELECT s.relname, t.relname, a.attname, pg_has_role(s.relowner, 'USAGE') FROM pg_depend d "
            "JOIN pg_class s ON s.oid = d.objid AND s.relkind = 'S' JOIN pg_class t ON t.oid = d.refobjid "
            "JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = d.refobjsubid "
            "WHERE d.classid = CAST('pg_class' AS regclass) AND d.refclassid = CAST('pg_class' AS regclass) "
            "AND d.deptype = 'a' AND t.relnamespace = CAST('public' AS regnamespace) "
            "AND s.relnamespace = CAST('public' AS regnamespace) ORDER BY s.relname"));
        while (q.next()) {
            const QString sequence = q.value(0).toString();
            if (!program.contains(q.value(1).toString()) || made.contains(QStringLiteral("r:") + sequence))
                continue;
            if (!q.value(3).toBool()) {
                lost << objectWords(QStringLiteral("sequence"), {QStringLiteral("public"), sequence}, {});
                continue;
            }
            first << QStringLiteral("ALTER SEQUENCE %1 OWNED BY NONE").arg(onPublic(sequence));
            out << QStringLiteral("ALTER SEQUENCE %1 OWNED BY %2.%3")
                       .arg(onPublic(sequence), onPublic(q.value(1).toString()), quotedName(q.value(2).toString()));
        }
    }

    // The program's tables in the firm's publications (with the columns
    // and rows each publishes); one of another role's cannot be changed.
    {
        const bool parts = db.scalar(QStringLiteral("SELECT current_setting('server_version_num')")).toInt() >= 150000;
        QSqlQuery q = db.exec(
            QStringLiteral("SELECT c.relname, quote_ident(p.pubname), pg_has_role(p.pubowner, 'USAGE'), %1, p.pubname "
                           "FROM pg_publication_rel r JOIN pg_publication p ON p.oid = r.prpubid "
                           "JOIN pg_class c ON c.oid = r.prrelid WHERE c.relnamespace = CAST('public' AS regnamespace) "
                           "ORDER BY p.pubname, c.relname")
                .arg(parts ? QStringLiteral("(SELECT string_agg(quote_ident(a.attname), ', ' ORDER BY a.attnum) "
                                            "FROM pg_attribute a WHERE a.attrelid = r.prrelid AND a.attnum = ANY (r.prattrs)), "
                                            "pg_get_expr(r.prqual, r.prrelid)")
                           : QStringLiteral("NULL, NULL")));
        while (q.next()) {
            if (!program.contains(q.value(0).toString()))
                continue;
            if (!q.value(2).toBool()) {
                lost << objectWords(QStringLiteral("publication relation"),
                                    {QStringLiteral("public"), q.value(0).toString()}, {q.value(5).toString()});
                continue;
            }
            QString add = QStringLiteral("ALTER PUBLICATION %1 ADD TABLE %2").arg(q.value(1).toString(), onPublic(q.value(0).toString()));
            if (!q.value(3).isNull())
                add += QStringLiteral(" (%1)").arg(q.value(3).toString());
            if (!q.value(4).isNull())
                add += QStringLiteral(" WHERE (%1)").arg(q.value(4).toString());
            out << add;
        }
    }

    // Statistics objects on the program's tables.
    {
        QSqlQuery q = db.exec(
            QStringLiteral("SELECT c.relname, pg_get_statisticsobjdef(x.oid), x.stxname FROM pg_statistic_ext x "
                           "JOIN pg_class c ON c.oid = x.stxrelid WHERE c.relnamespace = CAST('public' AS regnamespace) "
                           "AND NOT EXISTS (SELECT 1 FROM pg_statistic_ext m WHERE m.stxnamespace = CAST(:s AS regnamespace) "
                           "AND m.stxname = x.stxname) ORDER BY x.oid"),
            names);
        while (q.next()) {
            if (program.contains(q.value(0).toString()))
                out << q.value(1).toString();
        }
    }

    // Triggers, and whether each fires.
    {
        QSqlQuery q = db.exec(
            QStringLiteral("SELECT c.relname, quote_ident(g.tgname), pg_get_triggerdef(g.oid), CAST(g.tgenabled AS text) "
                           "FROM pg_trigger g JOIN pg_class c ON c.oid = g.tgrelid "
                           "WHERE c.relnamespace = CAST('public' AS regnamespace) AND NOT g.tgisinternal "
                           "AND NOT EXISTS (SELECT 1 FROM pg_trigger m JOIN pg_class s ON s.oid = m.tgrelid "
                           "WHERE s.relnamespace = CAST(:s AS regnamespace) AND s.relname = c.relname "
                           "AND m.tgname = g.tgname) ORDER BY g.oid"),
            names);
        static const QHash<QString, QString> firing{{QStringLiteral("D"), QStringLiteral("DISABLE")},
                                                    {QStringLiteral("R"), QStringLiteral("ENABLE REPLICA")},
                                                    {QStringLiteral("A"), QStringLiteral("ENABLE ALWAYS")}};
        while (q.next()) {
            if (!program.contains(q.value(0).toString()))
                continue;
            out << q.value(2).toString();
            const QString how = firing.value(q.value(3).toString());
            if (!how.isEmpty())
                out << QStringLiteral("ALTER TABLE %1 %2 TRIGGER %3").arg(onPublic(q.value(0).toString()), how, q.value(1).toString());
        }
    }
}

// What the firm added to the program's tables and views in the schema
// public: rights on single columns, row-level security and its policies,
// triggers, indexes and constraints of its own (those the rebuilt one of
// the same name does not have), defaults of its own, its sequences owned
// by their columns, their places in its publications and its statistics
// objects on them. Read before the swap, as statements that put each back
// on the rebuilt objects after it; first gets what must run before the
// swap (a sequence let go of its column), named the constraints and
// indexes in the firm's words, by their statements.
// What cannot be put back (the firm's own columns and rules on the
// program's tables, a place in a publication of another role) is added to
// lost.
QStringList firmAdditions(Database &db, const QString &scratch, const QHash<QString, PlacedObject> &made,
                          QStringList &lost, QStringList &first, QHash<QString, QString> &named)
{
    QSet<QString> program;  // relations of the program, by name
    for (auto it = made.cbegin(); it != made.cend(); ++it) {
        if (it.key().startsWith(QLatin1String("r:")))
            program.insert(it.key().mid(2));
    }
    const Params names{{QStringLiteral("s"), scratch}};
    QStringList out;
    firmKeysAndRights(db, names, program, out, lost, named);
    firmDefaultsAndTriggers(db, names, program, made, out, lost, first);
    return out;
}

// The objects that depend on one of the objects inside (a CTE of their
// (catalog, number)), as the CTE dep of the same: a rule as its view, and
// neither a place in a publication nor a statistics object (put back on
// the rebuilt tables, or refused, on their own).
QString dependsOnInside()
{
    return QStringLiteral(
        "dep AS (SELECT CASE WHEN d.classid = CAST('pg_rewrite' AS regclass) THEN CAST('pg_class' AS regclass) "
        "ELSE d.classid END AS cls, "
        "CASE WHEN d.classid = CAST('pg_rewrite' AS regclass) THEN (SELECT r.ev_class FROM pg_rewrite r WHERE r.oid = d.objid) "
        "ELSE d.objid END AS oid "
        "FROM pg_depend d JOIN inside i ON i.cls = d.refclassid AND i.oid = d.refobjid WHERE d.deptype = 'n' "
        "AND d.classid NOT IN (CAST('pg_publication_rel' AS regclass), CAST('pg_statistic_ext' AS regclass)))");
}

// What outside the schema old (the program's old objects) depends on
// something in it, as the server names each.
QStringList dependentsOf(Database &db, const QString &old)
{
    QSqlQuery q = db.exec(
        QStringLiteral(
            "WITH inside AS ("
            "SELECT CAST('pg_class' AS regclass) AS cls, oid FROM pg_class WHERE relnamespace = CAST(:o AS regnamespace) "
            "UNION ALL SELECT CAST('pg_proc' AS regclass), oid FROM pg_proc WHERE pronamespace = CAST(:o AS regnamespace) "
            "UNION ALL SELECT CAST('pg_type' AS regclass), oid FROM pg_type WHERE typnamespace = CAST(:o AS regnamespace)), "
            "%1 "
            "SELECT DISTINCT a.type, CAST(array_to_json(a.object_names) AS text), "
            "CAST(array_to_json(a.object_args) AS text) FROM dep "
            "CROSS JOIN LATERAL pg_identify_object_as_address(dep.cls, dep.oid, 0) a WHERE COALESCE(CASE dep.cls "
            "WHEN CAST('pg_class' AS regclass) THEN (SELECT relnamespace FROM pg_class WHERE oid = dep.oid) "
            "WHEN CAST('pg_proc' AS regclass) THEN (SELECT pronamespace FROM pg_proc WHERE oid = dep.oid) "
            "WHEN CAST('pg_type' AS regclass) THEN (SELECT typnamespace FROM pg_type WHERE oid = dep.oid) "
            "WHEN CAST('pg_constraint' AS regclass) THEN (SELECT COALESCE(c.relnamespace, k.connamespace) "
            "FROM pg_constraint k LEFT JOIN pg_class c ON c.oid = k.conrelid WHERE k.oid = dep.oid) "
            "WHEN CAST('pg_trigger' AS regclass) THEN (SELECT c.relnamespace FROM pg_trigger g "
            "JOIN pg_class c ON c.oid = g.tgrelid WHERE g.oid = dep.oid) "
            "WHEN CAST('pg_attrdef' AS regclass) THEN (SELECT c.relnamespace FROM pg_attrdef a "
            "JOIN pg_class c ON c.oid = a.adrelid WHERE a.oid = dep.oid) "
            "WHEN CAST('pg_policy' AS regclass) THEN (SELECT c.relnamespace FROM pg_policy p "
            "JOIN pg_class c ON c.oid = p.polrelid WHERE p.oid = dep.oid) END, 0) "
            "<> CAST(:o AS regnamespace) ORDER BY 1, 2")
            .arg(dependsOnInside()),
        {{QStringLiteral("o"), old}});
    return objectsInWords(q);
}

}  // namespace

// Puts the program's objects made in scratch in the place of those of the
// schema public (which go, by way of the schema old, made here), with the
// owner and the rights each had before the restore began (before: read
// then; a new one: the database owner's), and what the firm added to them.
// Everything else in the schema public is the firm's and stays as it is;
// anything of the firm's that depends on the program's old objects and
// cannot be put back on the rebuilt ones refuses the restore, naming it.
void putInPlace(Database &db, const QString &scratch, const QString &old, const QHash<QString, PlacedObject> &before)
{
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_extension WHERE extnamespace = CAST(:s AS regnamespace)"),
                  {{QStringLiteral("s"), scratch}})
            .toInt() > 0)
        throwInconsistent(QStringLiteral("An extension was made in the scratch schema."));
    const QHash<QString, PlacedObject> made = placedObjects(db, scratch);
    const QHash<QString, PlacedObject> live = placedObjects(db, QStringLiteral("public"));
    const QString dbOwner = db.scalar(QStringLiteral("SELECT quote_ident(pg_get_userbyid(datdba)) FROM pg_database "
                                                     "WHERE datname = current_database()"))
                                .toString();
    QStringList lost, first;
    QHash<QString, QString> named;
    const QStringList additions = firmAdditions(db, scratch, made, lost, first, named);
    for (const QString &statement : first)
        db.exec(statement);
    db.exec(QStringLiteral("CREATE SCHEMA ") + old);
    QStringList aside;
    for (auto it = live.cbegin(); it != live.cend(); ++it) {
        if (made.contains(it.key()))
            aside << QStringLiteral("ALTER %1 %2 SET SCHEMA %3").arg(it->kind, it->ref, old);
    }
    runInTurn(db, aside);
    // Only the program's old objects go: anything of the firm's that
    // depends on them (a view, a key of another table, a default) refuses
    // the restore.
    lost += dependentsOf(db, old);
    if (!lost.isEmpty())
        throw BackupError(BackupFailure::Dependents,
                          QStringLiteral("Objects outside the program depend on its tables: ") +
                              lost.join(QStringLiteral(", ")),
                          lost);
    QStringList intoPublic;
    for (const PlacedObject &o : made)
        intoPublic << QStringLiteral("ALTER %1 %2 SET SCHEMA public").arg(o.kind, o.ref);
    runInTurn(db, intoPublic);
    // The comments on the program's tables, views and sequences and on
    // their columns, from the old objects to the rebuilt ones (by the
    // server, from its catalog to its catalog).
    db.execOwn(QStringLiteral(
                "DO $kelvo$ DECLARE r record; BEGIN "
                "FOR r IN SELECT c.relname, c.relkind, a.attname, d.description FROM pg_description d "
                "JOIN pg_class c ON d.classoid = CAST('pg_class' AS regclass) AND d.objoid = c.oid "
                "LEFT JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum = d.objsubid "
                "WHERE c.relnamespace = CAST('%1' AS regnamespace) AND c.relkind IN ('r', 'p', 'v', 'm', 'S') "
                "AND (d.objsubid = 0 OR a.attname IS NOT NULL) LOOP "
                "IF to_regclass(format('public.%I', r.relname)) IS NULL THEN CONTINUE; END IF; "
                "IF r.attname IS NULL THEN "
                "EXECUTE format('COMMENT ON %s public.%I IS %L', CASE r.relkind WHEN 'v' THEN 'VIEW' "
                "WHEN 'm' THEN 'MATERIALIZED VIEW' WHEN 'S' THEN 'SEQUENCE' ELSE 'TABLE' END, r.relname, r.description); "
                "ELSIF EXISTS (SELECT 1 FROM pg_attribute b WHERE b.attrelid = to_regclass(format('public.%I', r.relname)) "
                "AND b.attname = r.attname AND b.attnum > 0 AND NOT b.attisdropped) THEN "
                "EXECUTE format('COMMENT ON COLUMN public.%I.%I IS %L', r.relname, r.attname, r.description); "
                "END IF; END LOOP; END $kelvo$")
                .arg(old));
    const qint64 outside = objectsOutside(db, old);
    db.exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(old));
    if (objectsOutside(db, old) != outside)
        throw BackupError(BackupFailure::Dependents, QStringLiteral("Objects outside the program depend on its tables."));
    const qint64 placed = objectsOutside(db, scratch);
    db.exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(scratch));
    if (objectsOutside(db, scratch) != placed)
        throwInconsistent(QStringLiteral("Objects of the rebuilt schema depended on the scratch schema."));

    // Owners, then rights, as they were.
    QHash<QString, PlacedObject> now = placedObjects(db, QStringLiteral("public"));
    bool owned = false;
    for (auto it = made.cbegin(); it != made.cend(); ++it) {
        const auto was = before.constFind(it.key());
        const QString owner = was != before.cend() ? was->owner : dbOwner;
        const PlacedObject &o = now[it.key()];
        if (!owner.isEmpty() && o.owner != owner) {
            db.exec(QStringLiteral("ALTER %1 %2 OWNER TO %3").arg(o.kind, o.ref, owner));
            owned = true;
        }
    }
    if (owned)
        now = placedObjects(db, QStringLiteral("public"));
    for (auto it = made.cbegin(); it != made.cend(); ++it) {
        const auto was = before.constFind(it.key());
        const PlacedObject &o = now[it.key()];
        if (was == before.cend() || was->acl == o.acl)
            continue;
        QSet<QString> grantees{QStringLiteral("PUBLIC")};
        for (const auto &[privilege, grantee, passOn] : rightsOf(db, o.acl))
            grantees.insert(grantee);
        for (const QString &g : grantees)
            db.exec(QStringLiteral("REVOKE ALL ON %1 %2 FROM %3").arg(o.grantKind, o.ref, g));
        for (const auto &[privilege, grantee, passOn] : rightsOf(db, was->acl))
            db.exec(QStringLiteral("GRANT %1 ON %2 %3 TO %4%5")
                        .arg(privilege, o.grantKind, o.ref, grantee,
                             passOn ? QStringLiteral(" WITH GRANT OPTION") : QString()));
    }
    // What the firm added, on the rebuilt objects.
    for (const QString &statement : additions) {
        try {
            db.exec(statement);
        } catch (const DbError &e) {
            // A rule of the firm's own that the restored rows break.
            if (!e.code().startsWith(QLatin1String("23")) || !named.contains(statement))
                throw;
            throw BackupError(BackupFailure::FirmRule, e.message(), QStringList{named.value(statement)});
        }
    }
}

namespace {

// The program's live objects by the names its steps give them: what the
// early look takes aside.
struct ProgramLive {
    QList<std::pair<QString, QString>> moves;  // kind and name, as ALTER ... SET SCHEMA names them
    QStringList relations;      // catalog numbers
    QStringList routines;       // catalog numbers
    bool ours = true;           // each the current user's or one of its roles'
};

ProgramLive programLive(const QHash<QString, PlacedObject> &live)
{
    const QHash<QString, QString> &spelled = programSpellings();
    ProgramLive out;
    for (auto it = live.cbegin(); it != live.cend(); ++it) {
        const QString name = it.key().mid(2).section(QLatin1Char('('), 0, 0);
        if (!spelled.contains(name.toLower()))
            continue;
        (it.key().startsWith(QLatin1String("r:")) ? out.relations : out.routines) << QString::number(it->oid);
        out.moves.append({it->kind, it->ref});
        out.ours = out.ours && it->ours;
    }
    return out;
}

// A list of catalog numbers as an oid[] the server reads.
QString oidArray(const QStringList &oids) { return QLatin1Char('{') + oids.join(QLatin1Char(',')) + QLatin1Char('}'); }

// The firm's own columns and rules on the program's tables and those
// tables in a publication of a role not the current user's, from rows of
// (table, kind, column, rule or publication).
void ownOnTables(QSqlQuery &q, QStringList &lost)
{
    while (q.next()) {
        const QString kind = q.value(1).toString(), relation = q.value(0).toString(), part = q.value(2).toString();
        if (kind == QLatin1String("table column") && programWords().contains(part.toLower()))
            continue;
        if (kind == QLatin1String("publication relation"))
            lost << objectWords(kind, {QStringLiteral("public"), relation}, {part});
        else
            lost << objectWords(kind, {QStringLiteral("public"), relation, part}, {});
    }
}

// The rows of ownOnTables of the tables that the condition %1 on c picks.
QString ownOnTablesQuery(const QString &tables)
{
    return QStringLiteral(
               "SELECT c.relname, 'table column', a.attname FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid "
               "WHERE %1 AND c.relkind IN ('r', 'p') AND a.attnum > 0 AND NOT a.attisdropped "
               "UNION ALL SELECT c.relname, 'rule', r.rulename FROM pg_rewrite r JOIN pg_class c ON c.oid = r.ev_class "
               "WHERE %1 AND r.rulename <> '_RETURN' "
               "UNION ALL SELECT c.relname, 'publication relation', p.pubname FROM pg_publication_rel r "
               "JOIN pg_publication p ON p.oid = r.prpubid JOIN pg_class c ON c.oid = r.prrelid "
               "WHERE %1 AND NOT pg_has_role(p.pubowner, 'USAGE') "
               "ORDER BY 1, 2, 3")
        .arg(tables);
}

}  // namespace

// The trial move: the program's live objects are moved into the schema
// aside, what depends on them from outside it is read (as the swap reads
// it), and the move is taken back.
QStringList blockersMovedAside(Database &db, const QHash<QString, PlacedObject> &live, const QString &aside)
{
    const ProgramLive program = programLive(live);
    QStringList lost;
    Transaction t(db);
    db.exec(QStringLiteral("CREATE SCHEMA ") + aside);
    QStringList moves;
    for (const auto &[kind, ref] : program.moves)
        moves << QStringLiteral("ALTER %1 %2 SET SCHEMA %3").arg(kind, ref, aside);
    runInTurn(db, moves);
    lost = dependentsOf(db, aside);
    QSqlQuery q = db.exec(ownOnTablesQuery(QStringLiteral("c.relnamespace = CAST(:s AS regnamespace)")),
                          {{QStringLiteral("s"), aside}});
    ownOnTables(q, lost);
    t.rollback();
    return lost;
}

// The same blockers read from the catalog, nothing moved: what the move
// would take along with the program's relations (their indexes, the
// sequences their columns own, their row types and those types' array
// types) and routines is worked out as the server's ALTER ... SET SCHEMA
// works it out, and what depends on any of it from outside that set is
// read with the same query the swap uses. moveWouldGo: false when the
// move itself would be refused (an object of the program's that another
// role owns, no right to make a schema in the database, an event trigger
// that may refuse the schema being made, a transaction that may only
// read): then only the move says what.
QStringList blockersFromCatalog(Database &db, const QHash<QString, PlacedObject> &live, bool *moveWouldGo)
{
    const ProgramLive program = programLive(live);
    if (moveWouldGo) {
        *moveWouldGo = program.ours && db.scalar(QStringLiteral("SELECT has_database_privilege(current_database(), 'CREATE') "
                                                                "AND NOT EXISTS (SELECT 1 FROM pg_event_trigger) "
                                                                "AND current_setting('transaction_read_only') = 'off'"))
                                           .toBool();
    }
    const Params oids{{QStringLiteral("r"), oidArray(program.relations)}, {QStringLiteral("f"), oidArray(program.routines)}};
    QSqlQuery q = db.exec(
        QStringLiteral(
            "WITH moved AS (SELECT unnest(CAST(:r AS oid[])) AS oid), "
            "cls AS (SELECT oid FROM moved "
            "UNION SELECT x.indexrelid FROM pg_index x JOIN moved m ON m.oid = x.indrelid "
            "UNION SELECT d.objid FROM pg_depend d JOIN moved m ON m.oid = d.refobjid "
            "JOIN pg_class s ON s.oid = d.objid AND s.relkind = 'S' "
            "WHERE d.classid = CAST('pg_class' AS regclass) AND d.objsubid = 0 AND d.refclassid = CAST('pg_class' AS regclass) "
            "AND d.refobjsubid <> 0 AND d.deptype IN ('a', 'i')), "
            "fn AS (SELECT unnest(CAST(:f AS oid[])) AS oid), "
            "typ AS (SELECT c.reltype AS oid FROM pg_class c JOIN moved m ON m.oid = c.oid WHERE c.reltype <> 0 "
            "UNION SELECT t.typarray FROM pg_class c JOIN moved m ON m.oid = c.oid JOIN pg_type t ON t.oid = c.reltype "
            "WHERE t.typarray <> 0), "
            "inside AS (SELECT CAST('pg_class' AS regclass) AS cls, oid FROM cls "
            "UNION ALL SELECT CAST('pg_proc' AS regclass), oid FROM fn "
            "UNION ALL SELECT CAST('pg_type' AS regclass), oid FROM typ), %1 "
            "SELECT DISTINCT a.type, CAST(array_to_json(a.object_names) AS text), "
            "CAST(array_to_json(a.object_args) AS text) FROM dep "
            "CROSS JOIN LATERAL pg_identify_object_as_address(dep.cls, dep.oid, 0) a WHERE NOT COALESCE(CASE dep.cls "
            "WHEN CAST('pg_class' AS regclass) THEN dep.oid IN (SELECT oid FROM cls) "
            "WHEN CAST('pg_proc' AS regclass) THEN dep.oid IN (SELECT oid FROM fn) "
            "WHEN CAST('pg_type' AS regclass) THEN dep.oid IN (SELECT oid FROM typ) "
            "WHEN CAST('pg_constraint' AS regclass) THEN (SELECT k.conrelid FROM pg_constraint k WHERE k.oid = dep.oid) "
            "IN (SELECT oid FROM cls) "
            "WHEN CAST('pg_trigger' AS regclass) THEN (SELECT g.tgrelid FROM pg_trigger g WHERE g.oid = dep.oid) "
            "IN (SELECT oid FROM cls) "
            "WHEN CAST('pg_attrdef' AS regclass) THEN (SELECT a.adrelid FROM pg_attrdef a WHERE a.oid = dep.oid) "
            "IN (SELECT oid FROM cls) "
            "WHEN CAST('pg_policy' AS regclass) THEN (SELECT p.polrelid FROM pg_policy p WHERE p.oid = dep.oid) "
            "IN (SELECT oid FROM cls) END, false) ORDER BY 1, 2")
            .arg(dependsOnInside()),
        oids);
    QStringList lost = objectsInWords(q);
    QSqlQuery own = db.exec(ownOnTablesQuery(QStringLiteral("c.oid = ANY (CAST(:r AS oid[]))")), oids);
    ownOnTables(own, lost);
    return lost;
}

// What of the firm's would refuse the restore at the swap, looked for
// before any row is loaded: what depends from outside on the program's
// live objects (by the names its steps give them), the firm's own columns
// and rules on the program's tables and the program's tables in another
// role's publication. The catalog says it; should it name anything, or
// should the move not go through, the trial move of those objects into
// the schema aside (taken back) says it in the swap's own words.
void refuseEarly(Database &db, const QHash<QString, PlacedObject> &live, const QString &aside)
{
    bool moveWouldGo = false;
    if (blockersFromCatalog(db, live, &moveWouldGo).isEmpty() && moveWouldGo)
        return;
    const QStringList lost = blockersMovedAside(db, live, aside);
    if (!lost.isEmpty())
        throw BackupError(BackupFailure::Dependents,
                          QStringLiteral("Objects outside the program depend on its tables: ") +
                              lost.join(QStringLiteral(", ")),
                          lost);
}

}  // namespace kelvo::db::backup::work
