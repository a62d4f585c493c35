// The words the document frame shows around a kind's commands, by the
// kind's description: a kind's own words over the frame's, an order's
// closed-state refusals, and a kind with none of its own.

#include "core/documentdesc.h"
#include "documents/commandwords.h"

#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::documents;

// Table-driven check of commandWordsOf: each data row pairs a form name with the words and the
// month-check flag expected for it. The test looks the form's description up, derives its
// CommandWords and compares them field by field with the row.
class TstCommandWords : public QObject {
    Q_OBJECT
private slots:
    void wordsOfKind_data();
    void wordsOfKind();
};

void TstCommandWords::wordsOfKind_data()
{
    // Each row below streams its values in this column order, and the test fetches them by these
    // names and types.
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("deleteQuestion");
    QTest::addColumn<QString>("alreadyAudited");
    QTest::addColumn<QString>("closedDelete");
    QTest::addColumn<bool>("auditChecksMonth");
    // Default-constructed, this holds the frame's own words, so rows expecting them need not
    // repeat the text.
    const CommandWords frame;
    const QString closed = QStringLiteral("当前单据已被终止，您无法进行删除作业。");
    QTest::newRow("receipt") << "FrmStockin" << QStringLiteral("确定要删除当前单据吗？") << frame.alreadyAudited
                             << QString() << true;
    // The empty third value means alreadyAudited must come out empty here, not as the frame's
    // text.
    QTest::newRow("return") << "FrmSalesBackout" << frame.deleteQuestion << QString() << QString() << true;
    QTest::newRow("statement") << "FrmAR" << frame.deleteQuestion
                               << QStringLiteral("当前单据已被审核过，您无法再进行审核作业") << QString() << false;
    QTest::newRow("purchase order") << "FrmSpeakfor" << frame.deleteQuestion << frame.alreadyAudited << closed
                                    << false;
    QTest::newRow("sales order") << "FrmSalesSpeakfor" << frame.deleteQuestion << frame.alreadyAudited << closed
                                 << false;
    QTest::newRow("stock kind") << "FrmInStocks" << frame.deleteQuestion << frame.alreadyAudited << QString() << true;
    // The %1 is expected unfilled, since commandWordsOf receives only the kind and no document
    // number.
    QTest::newRow("repayment") << "FrmHK" << QStringLiteral("确定要删除编号为【%1】的还款单吗？")
                               << frame.alreadyAudited << QString() << true;
}

void TstCommandWords::wordsOfKind()
{
    QFETCH(QString, form);
    const DocumentDescription *kind = documentDescription(form);
    // A form without a description ends the row here, naming the form, before the pointer is
    // dereferenced.
    QVERIFY2(kind, qPrintable(form));
    const CommandWords w = commandWordsOf(*kind);
    QTEST(w.deleteQuestion, "deleteQuestion");
    QTEST(w.alreadyAudited, "alreadyAudited");
    QTEST(w.closedDelete, "closedDelete");
    QTEST(w.auditChecksMonth, "auditChecksMonth");
    // Words a kind leaves alone are the frame's.
    QCOMPARE(w.changedElsewhere, kChanged);
}

KELVO_TEST_GUILESS_MAIN(TstCommandWords)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_commandwords.moc"
