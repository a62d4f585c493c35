// The screen registry: form names compare without case, a second screen of
// one name is an error at start instead of replacing the first, a registry
// is in use while its Use lives, and hooks are kept per form and type.
#include "platform/screenregistry.h"

#include <QProcess>
#include <functional>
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
// starts, as two screens of one name in the areas' register functions would.
void registerProbesTwice(ScreenRegistry &screens)
{
    screens.add(screen(QStringLiteral("FrmProbe"), QStringLiteral("TFrmProbe")));
    screens.add(screen(QStringLiteral("frmPROBE"), QStringLiteral("TFrmOtherProbe")));
}

using SearchHook = std::function<int(int)>;
using OtherHook = std::function<QString()>;

}  // namespace

class TestScreenRegistry : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsSet(kProbe)) {
            ScreenRegistry screens;
            registerOrStop(screens, &registerProbesTwice);
        }
    }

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
        QVERIFY(!ScreenRegistry::instance().contains(QStringLiteral("FrmProbe")));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kProbe), QStringLiteral("1"));
        env.insert(QStringLiteral("QTEST_DISABLE_STACK_DUMP"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        p.setChildProcessModifier([] {
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
        });
        // The run stops while it registers: the test function named is never reached.
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("secondRegistrationRefused")});
        QVERIFY(p.waitForFinished(60000));
        // The message goes where Qt Test writes its log.
        const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        QVERIFY2(p.exitStatus() == QProcess::CrashExit || p.exitCode() != 0, qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("screen name registered twice: TFrmProbe/FrmProbe and TFrmOtherProbe/frmPROBE")),
                 qPrintable(out));
        QVERIFY2(!out.contains(QStringLiteral("secondRegistrationRefused")), "the program ran its tests");
    }

    // The innermost Use alive decides; when it ends the one before is in
    // use again, and nothing a test put in its own registry stays behind.
    void registryInUseFollowsTheUses()
    {
        ScreenRegistry &before = ScreenRegistry::instance();
        ScreenRegistry outer;
        outer.add(screen(QStringLiteral("FrmOuter"), QStringLiteral("TFrmOuter")));
        {
            const ScreenRegistry::Use useOuter(outer);
            QCOMPARE(&ScreenRegistry::instance(), &outer);
            {
                ScreenRegistry inner;
                const ScreenRegistry::Use useInner(inner);
                QCOMPARE(&ScreenRegistry::instance(), &inner);
                QVERIFY(!ScreenRegistry::instance().contains(QStringLiteral("FrmOuter")));
                ScreenRegistry::instance().add(screen(QStringLiteral("FrmStandIn"), QStringLiteral("TFrmStandIn")));
            }
            QCOMPARE(&ScreenRegistry::instance(), &outer);
            QVERIFY(ScreenRegistry::instance().contains(QStringLiteral("frmouter")));
            QVERIFY(!ScreenRegistry::instance().contains(QStringLiteral("FrmStandIn")));
        }
        QCOMPARE(&ScreenRegistry::instance(), &before);
        QVERIFY(!before.contains(QStringLiteral("FrmStandIn")));
    }

    void hooksByFormAndType_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("found");
        QTest::newRow("same name") << "FrmInStocks" << true;
        QTest::newRow("other case") << "FRMINSTOCKS" << true;
        QTest::newRow("other form") << "FrmOutStocks" << false;
        QTest::newRow("longer name") << "FrmInStocks1" << false;
    }
    void hooksByFormAndType()
    {
        QFETCH(QString, asked);
        QFETCH(bool, found);
        ScreenRegistry r;
        r.setHook(QStringLiteral("FrmInStocks"), SearchHook([](int v) { return v + 1; }));
        QCOMPARE(r.hasHook<SearchHook>(asked), found);
        const SearchHook h = r.hook<SearchHook>(asked);
        QCOMPARE(bool(h), found);
        if (h)
            QCOMPARE(h(41), 42);
        // A hook of another type under the same name is another hook.
        QVERIFY(!r.hasHook<OtherHook>(asked));
        QVERIFY(!r.hook<OtherHook>(asked));
        // An empty function takes the hook away; the screens stay as they were.
        r.setHook(asked, SearchHook());
        QVERIFY(!r.hasHook<SearchHook>(QStringLiteral("FrmInStocks")) || !found);
        QVERIFY(r.hasHook<SearchHook>(QStringLiteral("FrmInStocks")) == !found);
        QVERIFY(r.formNames().isEmpty());
    }
};

KELVO_TEST_MAIN(TestScreenRegistry)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_screenregistry.moc"
