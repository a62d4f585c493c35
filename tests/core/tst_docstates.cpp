// The status table of the document kinds: the stored words of each state,
// which of 保存 (a change), 删除, 审核 and 反审 each allows, the state each
// command's claim needs, and the orders' closed state.

#include "core/docstates.h"
#include "core/documentdesc.h"

#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

// Checks the state table from two sides: one test is driven by rows and asks what each stored word
// permits, the other reads the words a command needs and the closed words from the tables
// themselves. Both go from a form name to its description and from there to its states. No
// database is opened.
class TestDocStates : public QObject {
    Q_OBJECT
private slots:
    void allows_data();
    void allows();
    void claims();
};

void TestDocStates::allows_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("change");
    QTest::addColumn<bool>("remove");
    QTest::addColumn<bool>("audit");
    QTest::addColumn<bool>("cancel");
    const QString entered = QStringLiteral("未审核"), audited = QStringLiteral("已审核"),
                  closed = QStringLiteral("已终止");
    // Seven forms with four rows each give 28 runs. The form name is part of the row's tag, so a
    // failure names both kind and state.
    for (const char *form : {"FrmStockin", "FrmInStocks", "FrmCheckStocks", "FrmInOutStocks", "FrmCost", "FrmSpeakfor",
                             "FrmSalesSpeakfor"}) {
        QTest::addRow("%s entered", form) << form << entered << true << true << true << false;
        QTest::addRow("%s audited", form) << form << audited << false << false << false << true;
        // A state the kind does not have allows nothing.
        QTest::addRow("%s closed", form) << form << closed << false << false << false << false;
        // A document without a stored state allows nothing, not even a change.
        QTest::addRow("%s empty", form) << form << QString() << false << false << false << false;
    }
}

void TestDocStates::allows()
{
    QFETCH(QString, form);
    QFETCH(QString, state);
    const DocumentDescription *kind = documentDescription(form);
    // An unknown form name yields a null pointer, so the test has to stop here, before the
    // dereference below.
    QVERIFY2(kind, qPrintable(form));
    const DocumentStates &s = documentStates(*kind);
    // QTEST compares with the named column of the current row, which is why the four flags are not
    // fetched above.
    QTEST(s.allows(state, StateCommand::Change), "change");
    QTEST(s.allows(state, StateCommand::Delete), "remove");
    QTEST(s.allows(state, StateCommand::Audit), "audit");
    QTEST(s.allows(state, StateCommand::CancelAudit), "cancel");
}

void TestDocStates::claims()
{
    // Bound by reference, because the address comparisons below need the table's own objects and a
    // copy would fail them.
    const DocumentStates &goods = documentStates(*documentDescription(QStringLiteral("FrmStockin")));
    const DocumentStates &order = documentStates(*documentDescription(QStringLiteral("FrmSpeakfor")));
    for (const DocumentStates *s : {&goods, &order, &auditedKindStates()}) {
        QCOMPARE(s->initial(), QStringLiteral("未审核"));
        QCOMPARE(s->claimedBy(StateCommand::Change), QStringLiteral("未审核"));
        QCOMPARE(s->claimedBy(StateCommand::Delete), QStringLiteral("未审核"));
        QCOMPARE(s->claimedBy(StateCommand::Audit), QStringLiteral("未审核"));
        QCOMPARE(s->claimedBy(StateCommand::CancelAudit), QStringLiteral("已审核"));
        QCOMPARE(s->cancelRefusal, QStringLiteral("当前单据未被审核，您无法进行反审作业。"));
    }
    QCOMPARE(goods.closed(), QStringList());
    // The orders do have this state, yet the rows of allows() expect no command for it.
    QCOMPARE(order.closed(), QStringList{QStringLiteral("已终止")});
    // The same object, not merely equal content.
    QCOMPARE(&goods, &auditedKindStates());
    // The assembly and cost adjustment documents share the goods' states.
    for (const char *form : {"FrmInOutStocks", "FrmCost"})
        QCOMPARE(&documentStates(describedKind(QString::fromLatin1(form))), &auditedKindStates());
    QCOMPARE(documentStates(describedKind(QStringLiteral("FrmSalesSpeakfor"))).closed(), QStringList{QStringLiteral("已终止")});
}

KELVO_TEST_GUILESS_MAIN(TestDocStates)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_docstates.moc"

