// KELVO_DB_TEST
// The rights row of a user on a form: every flag read from its own column,
// form and user names without case, no row = every right off.
#include "core/helpers.h"
#include "core/rights.h"
#include "testdb.h"
#include "fixtures.h"

#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

namespace {

// Column of each right, in the order of FormRights.
const QList<QPair<const char *, bool FormRights::*>> kFlags = {
    {"AddFlag", &FormRights::add},         {"EditFlag", &FormRights::edit},
    {"DeleteFlag", &FormRights::remove},   {"SearchFlag", &FormRights::search},
    {"SetFlag", &FormRights::set},         {"GridSetFlag", &FormRights::gridSet},
    {"ExportFlag", &FormRights::exportData}, {"PrintFlag", &FormRights::print},
    {"SelectFlag", &FormRights::select},   {"CheckFlag", &FormRights::check},
    {"UnCheckFlag", &FormRights::uncheck},
};

// The columns whose right is on.
QStringList onColumns(const FormRights &r)
{
    QStringList out;
    // The list comes out in the order of kFlags, and the test compares lists element by element,
    // so an expected list has to name its columns in that same order: AddFlag, PrintFlag,
    // UnCheckFlag for FrmPart.
    for (const auto &f : kFlags)
        if (r.*(f.second))
            out << QString::fromLatin1(f.first);
    return out;
}

// Serves twice: as the expected value of a full row, and as the list of columns that initTestCase
// seeds one by one.
QStringList allColumns()
{
    QStringList out;
    for (const auto &f : kFlags)
        out << QString::fromLatin1(f.first);
    return out;
}

}  // namespace

// The database is seeded once and shared by all data rows. That works because the test function
// only reads; a test that wrote to it would change what the rows after it see.
class TestRights : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestDatabase> t;

private slots:
    void initTestCase()
    {
        t = std::make_unique<test::TestDatabase>();
        auto &d = t->db();
        test::seedExec(d, "INSERT INTO SetUserDetailTable (UserNo, FormName, AddFlag, EditFlag, DeleteFlag, SearchFlag, SetFlag, "
               "GridSetFlag, ExportFlag, PrintFlag, SelectFlag, CheckFlag, UnCheckFlag) VALUES "
               "('U1', 'FrmFull', 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1), "
               "('U1', 'FrmOff', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), "
               "('U1', 'FrmPart', 1, 0, NULL, 0, 0, 0, 0, 1, 0, 0, 1)");
        // The other ten flags are not named in the insert, so they hold whatever the table gives
        // by default, and the test expects them to read as off.
        test::seedExec(d, "INSERT INTO SetUserDetailTable (UserNo, FormName, SearchFlag) VALUES ('U2', 'FrmFull', 1)");
        // One user per column, holding only that right on FrmOne: a right
        // read from the wrong column shows up here.
        for (const QString &c : allColumns())
            test::seedExec(d, QStringLiteral("INSERT INTO SetUserDetailTable (UserNo, FormName, %1) VALUES (:A1, 'FrmOne', 1)")
                       .arg(c),
                   {{"A1", QStringLiteral("S_") + c}});
    }
    // Destroys the test database while the test run is still active, instead of leaving it to the
    // destruction of the test object.
    void cleanupTestCase() { t.reset(); }

    void readsTheUsersRow_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("on");
        // The flags seeded as 1 for FrmPart. DeleteFlag was seeded as NULL and is absent here, so
        // a null has to count as off.
        const QStringList part{"AddFlag", "PrintFlag", "UnCheckFlag"};
        QTest::newRow("full row") << "U1" << "FrmFull" << allColumns();
        QTest::newRow("row with every flag off") << "U1" << "FrmOff" << QStringList{};
        QTest::newRow("partial row, null flag off") << "U1" << "FrmPart" << part;
        QTest::newRow("form name in other case") << "U1" << "FRMPART" << part;
        QTest::newRow("form name in lower case") << "U1" << "frmpart" << part;
        QTest::newRow("user number in other case") << "u1" << "FrmPart" << part;
        QTest::newRow("no row") << "U1" << "FrmMissing" << QStringList{};
        QTest::newRow("prefix of a form name") << "U1" << "FrmPar" << QStringList{};
        QTest::newRow("other user's row not mixed in") << "U2" << "FrmFull" << QStringList{"SearchFlag"};
        QTest::newRow("other user without a row") << "U2" << "FrmPart" << QStringList{};
        QTest::newRow("unknown user") << "U9" << "FrmFull" << QStringList{};
        QTest::newRow("empty user") << "" << "FrmFull" << QStringList{};
        // One row for each column: user S_EditFlag, for example, must come back with EditFlag and
        // nothing else. A member bound to the wrong column would put another name in the list.
        for (const QString &c : allColumns())
            QTest::addRow("only %s", qPrintable(c)) << QStringLiteral("S_") + c << "FrmOne" << QStringList{c};
    }
    void readsTheUsersRow()
    {
        QFETCH(QString, user);
        QFETCH(QString, form);
        QFETCH(QStringList, on);
        const FormRights r = ReadFormRights(t->db(), user, form);
        QCOMPARE(onColumns(r), on);
        // Compared as two truth values, so isAll() is also checked to be false for the partial and
        // the empty rows, and isNone() likewise below.
        QCOMPARE(r.isAll(), on == allColumns());
        QCOMPARE(r.isNone(), on.isEmpty());
        // Opening a form is the search right.
        QCOMPARE(HasPermission(t->db(), user, form), on.contains("SearchFlag"));
    }
};

KELVO_TEST_GUILESS_MAIN(TestRights)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_rights.moc"
