// The screen lists that name document kinds in an order of their own (the
// main menu, the document lists, the line detail screens) and the dialogs
// installed per kind (查询, 单据设置) against the registry of document
// kinds: a kind left out of one of them fails here. The menu's commands of
// the kinds and the lists' views, number and date columns are read off the
// descriptions; these checks find a command or row that names no kind, or a
// kind without one.

#include "app/mainmenu.h"
#include "core/documentdesc.h"
#include "documents/documentform.h"
#include "entry/lineentry.h"
#include "platform/screenregistry.h"
#include "query/linedetails.h"
#include "query/listdialogs.h"

#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

namespace {

bool sameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

const query::QueryMember *memberOf(const QList<query::QueryMember> &members, const QString &formName)
{
    for (const query::QueryMember &m : members)
        if (m.formName == formName)
            return &m;
    return nullptr;
}

// A main-menu command opens the form.
bool inMenu(const QString &formName)
{
    for (const app::MenuEntry &e : app::mainMenuEntries())
        if (sameName(e.formName, formName))
            return true;
    return false;
}

}  // namespace

class TestKindLists : public QObject {
    Q_OBJECT
private slots:
    void everyKindHasItsScreens_data()
    {
        QTest::addColumn<QString>("form");
        for (const DocumentDescription &k : documentDescriptions())
            QTest::newRow(qPrintable(k.formName)) << k.formName;
    }
    void everyKindHasItsScreens()
    {
        QFETCH(QString, form);
        const DocumentDescription &k = describedKind(form);
        QVERIFY2(ui::ScreenRegistry::instance().contains(k.formName), "its form is registered");
        QVERIFY2(documents::DocumentForm::hasSearchDialog(k.formName), "its 查询 dialog is installed");
        // The repayment reads its defaults from its settings view but offers
        // no 单据设置 of its own.
        const bool ownSettings = !k.settingsTable.isEmpty() && k.formName != QLatin1String("FrmHK");
        QVERIFY2(!ownSettings || documents::DocumentForm::hasSettingsDialog(k.formName),
                 "its 单据设置 dialog is installed");

        const app::MenuEntry *e = app::findMenuEntry(k.menuEntry);
        QVERIFY2(e, qPrintable(k.menuEntry));
        QVERIFY2(sameName(e->formName, k.formName), qPrintable(e->formName));
        QVERIFY2(sameName(e->permissionKey(), k.rightsKey), qPrintable(e->permissionKey()));

        if (!k.listForm.isEmpty()) {
            const query::QueryMember *m = memberOf(query::documentListMembers(), k.listForm);
            QVERIFY2(m, qPrintable(k.listForm));
            QVERIFY2(inMenu(k.listForm), qPrintable(k.listForm));
            QVERIFY(sameName(m->detailForm, k.formName));
            QCOMPARE(m->tableName, k.masterView);
            QCOMPARE(m->sortFieldName, k.keyColumn);
        }
        for (const QString &lines : k.lineListForms) {
            const query::QueryMember *m = memberOf(query::lineDetailMembers(), lines);
            QVERIFY2(m, qPrintable(lines));
            QVERIFY2(inMenu(lines), qPrintable(lines));
            QVERIFY2(sameName(m->detailForm, k.formName), qPrintable(m->detailForm));
        }
    }

    // And the other way round: every list and line screen that opens a
    // document belongs to the kind it opens.
    void everyListBelongsToItsKind()
    {
        for (const query::QueryMember &m : query::documentListMembers()) {
            const DocumentDescription *k = documentDescription(m.detailForm);
            QVERIFY2(k, qPrintable(m.formName));
            QCOMPARE(k->listForm, m.formName);
        }
        for (const query::QueryMember &m : query::lineDetailMembers()) {
            const DocumentDescription *k = documentDescription(m.detailForm);
            QVERIFY2(k, qPrintable(m.formName));
            QVERIFY2(k->lineListForms.contains(m.formName), qPrintable(m.formName));
        }
    }

    // The condition dialogs of the lists and line screens test the columns
    // of the kind they open: its date, number and person, and its status,
    // partner and warehouse wherever a row of theirs offers one.
    void conditionRowsAreTheKinds()
    {
        QList<query::QueryMember> members = query::documentListMembers();
        members << query::lineDetailMembers();
        int dialogs = 0;
        for (const query::QueryMember &m : members) {
            if (!m.searchDialog)
                continue;
            ++dialogs;
            const DocumentDescription &k = describedKind(m.detailForm);
            const QHash<QString, QString> described{{"chk_DD", k.dateColumn},
                                                    {"chk_AppNo", k.keyColumn},
                                                    {"chk_Person", k.personColumn},
                                                    {"chk_Check", k.statusColumn},
                                                    {"chk_Customer", k.partnerColumn},
                                                    {"chk_WarehouseNo", k.warehouseColumn}};
            QSet<QString> boxes;
            for (const query::SearchRow &r : m.searchDialog->rows) {
                boxes.insert(r.box);
                const QString column = described.value(r.box);
                if (!column.isEmpty())
                    QVERIFY2(r.column == column, qPrintable(m.formName + " " + r.box + " " + r.column));
            }
            for (const char *box : {"chk_DD", "chk_AppNo", "chk_Person"})
                QVERIFY2(boxes.contains(QLatin1String(box)), qPrintable(m.formName + " " + box));
        }
        QVERIFY(dialogs > 30);
    }

    // The line kinds of the item entry: every described kind's picker kind
    // is its own, its lines have an item column and the line writers take
    // its roles, its barcode kind leads to it; the two grids without a
    // description of their own (the assembly's parts, a bill of materials)
    // have kinds no description has, with the stock documents' columns.
    void lineKindsAreTheRegistrys()
    {
        using namespace entry;
        QSet<int> described;
        for (const DocumentDescription &k : documentDescriptions()) {
            if (k.pickerKind == 0)
                continue;
            QVERIFY2(!described.contains(k.pickerKind), qPrintable(k.formName));
            described.insert(k.pickerKind);
            QVERIFY2(k.lineRoles.has(LineRole::Item), qPrintable(k.formName));
            QCOMPARE(itemLineRoles(k.pickerKind).column(LineRole::Item), k.lineRoles.column(LineRole::Item));
            QCOMPARE(itemLineRoles(k.pickerKind).column(LineRole::Amount), k.lineRoles.column(LineRole::Amount));
            if (!k.scanKind.isEmpty())
                QCOMPARE(lineKindOfScanKind(k.scanKind), k.pickerKind);
        }
        const int parts = secondGridKind(describedKind("FrmInOutStocks"));
        const int bill = billOfMaterialsKind();
        QCOMPARE(secondGridKind(describedKind("FrmStockin")), 0);
        QVERIFY(parts > 0 && bill > 0 && parts != bill);
        for (const int own : {parts, bill}) {
            QVERIFY2(!described.contains(own), qPrintable(QString::number(own)));
            QCOMPARE(itemLineRoles(own).column(LineRole::Item), stockLineRoles().column(LineRole::Item));
            QCOMPARE(itemLineRoles(own).column(LineRole::Amount), stockLineRoles().column(LineRole::Amount));
        }
        QVERIFY(!itemLineRoles(0).has(LineRole::Item));
    }
};

KELVO_TEST_MAIN(TestKindLists)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_kindlists.moc"
