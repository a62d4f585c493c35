// The screen registry: form names compare without case, and a second screen
// of one name is an error at start instead of replacing the first.
#include "platform/screenregistry.h"

#include <QProcess>
#include <QtTest>
#include <sys/resource.h>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo::ui;

namespace {

const char *const kProbe = "KELVO_TEST_DUPLICATE_SCREEN";

ScreenInfo screen(const QString &form, const QString &cls)
{
    return {form, cls, ScreenKind::MdiChild, [](QWidget *) -> QWidget * { return nullptr; }};
}

// Run with kProbe set, this program registers one form name twice while it
// starts, as two screens' static registrars would.
const bool g_probeRegistered = [] {
    if (!qEnvironmentVariableIsSet(kProbe))
        return false;
    static const ScreenRegistrar first(screen(QStringLiteral("FrmProbe"), QStringLiteral("TFrmProbe")));
    static const ScreenRegistrar second(screen(QStringLiteral("frmPROBE"), QStringLiteral("TFrmOtherProbe")));
    return true;
}();

}  // namespace

class TestScreenRegistry : public QObject {
    Q_OBJECT
private slots:
    void secondRegistrationRefused_data()
    {
        QTest::addColumn<QString>("again");
        QTest::addColumn<bool>("refused");
        QTest::newRow("same name") << "FrmWarehouse" << true;
        QTest::newRow("other case") << "FRMWAREHOUSE" << true;
        QTest::newRow("lower case") << "frmwarehouse" << true;
        QTest::newRow("longer name") << "FrmWarehouse2" << false;
        QTest::newRow("shorter name") << "FrmWarehous" << false;
    }
    void secondRegistrationRefused()
    {
        QFETCH(QString, again);
        QFETCH(bool, refused);
        ScreenRegistry r;
        r.add(screen(QStringLiteral("FrmWarehouse"), QStringLiteral("TFrmWarehouse")));
        bool thrown = false;
        try {
            r.add(screen(again, QStringLiteral("TFrmOther")));
        } catch (const DuplicateScreenError &e) {
            thrown = true;
            QCOMPARE(e.formName, again);
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("screen name registered twice: TFrmWarehouse/FrmWarehouse and TFrmOther/") + again);
        }
        QCOMPARE(thrown, refused);
        // The first registration stays whatever happened.
        QCOMPARE(r.find(QStringLiteral("frmWAREHOUSE"))->className, QStringLiteral("TFrmWarehouse"));
        QCOMPARE(r.formNames().size(), refused ? 1 : 2);
    }

    void duplicateStopsTheProgramAtStart()
    {
        QVERIFY(!g_probeRegistered);
        QVERIFY(!ScreenRegistry::instance().contains(QStringLiteral("FrmProbe")));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kProbe), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        p.setChildProcessModifier([] {
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
        });
        // The run stops before main(): the test function named is never reached.
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("secondRegistrationRefused")});
        QVERIFY(p.waitForFinished(60000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(p.exitStatus() == QProcess::CrashExit || p.exitCode() != 0, qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("screen name registered twice: TFrmProbe/FrmProbe and TFrmOtherProbe/frmPROBE")),
                 qPrintable(err));
        QVERIFY2(!p.readAllStandardOutput().contains("PASS"), "the program ran its tests");
    }
};

KELVO_TEST_MAIN(TestScreenRegistry)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_screenregistry.moc"
