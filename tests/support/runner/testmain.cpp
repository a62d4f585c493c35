// main() of every test executable: runs the test class named by the first
// argument (see testmain.h), or, with no class named, every class of the
// executable one after the other, each in a process of its own.
#include "testmain.h"

#include "testdb.h"

#include "core/password.h"
#include "db/database.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <QProcess>
#include <QtGlobal>

#if defined(QT_WIDGETS_LIB)
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#elif defined(QT_GUI_LIB)
#include <QGuiApplication>
#endif

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kelvo::test::runner {

namespace {

struct Entry {
    AppKind kind;
    MakeTest make;
    InitMain initMain;
    CustomMain custom;
};

std::map<std::string, Entry> &registry()
{
    static std::map<std::string, Entry> r;
    return r;
}

const char *const kClassEnv = "KELVO_TEST_CLASS";
// "i/n": run the i-th of n shares of the class's test functions (counted
// from 1, every n-th function in the order of the class), so that ctest can
// run a long class in several processes side by side.
const char *const kShardEnv = "KELVO_TEST_SHARD";

// The test functions of a share, as Qt Test finds them: private slots
// without arguments, other than the fixtures and the data functions.
std::vector<QByteArray> shareOfFunctions(const QMetaObject &mo, const QString &shard)
{
    const QStringList parts = shard.split(QLatin1Char('/'));
    bool okIndex = false, okCount = false;
    const int index = parts.value(0).toInt(&okIndex);
    const int count = parts.value(1).toInt(&okCount);
    if (parts.size() != 2 || !okIndex || !okCount || count < 1 || index < 1 || index > count) {
        std::fprintf(stderr, "KELVO_TEST_SHARD must be i/n with 1 <= i <= n, not %s\n", qPrintable(shard));
        std::abort();
    }
    static const QList<QByteArray> fixtures = {"initTestCase", "cleanupTestCase", "init", "cleanup"};
    std::vector<QByteArray> out;
    int seen = 0;
    for (int m = mo.methodOffset(); m < mo.methodCount(); ++m) {
        const QMetaMethod method = mo.method(m);
        const QByteArray name = method.name();
        if (method.methodType() != QMetaMethod::Slot || method.access() != QMetaMethod::Private ||
            method.parameterCount() != 0 || name.endsWith("_data") || fixtures.contains(name))
            continue;
        if (seen++ % count == index - 1)
            out.push_back(name);
    }
    // Given no function, Qt Test would run them all.
    if (out.empty()) {
        std::fprintf(stderr, "share %s of %s holds no test function\n", qPrintable(shard), mo.className());
        std::abort();
    }
    return out;
}

int runOne(const Entry &e, int argc, char **argv)
{
    // What a test writes by a relative path (the settings file of a screen
    // whose test set no program folder, say) lands in a folder of the
    // test's own, removed at the end: never in the build tree.
    QTemporaryDir work;
    if (work.isValid())
        QDir::setCurrent(work.path());
    if (e.custom) {
        const std::shared_ptr<void> screens = useLinkedScreens();
        return e.custom(argc, argv);
    }
    e.initMain();
    std::unique_ptr<QCoreApplication> app;
    // As QTEST_MAIN does: the richest application the executable links.
    if (e.kind == AppKind::Gui) {
#if defined(QT_WIDGETS_LIB)
        auto *a = new QApplication(argc, argv);
        a->setAttribute(Qt::AA_Use96Dpi, true);
        app.reset(a);
#elif defined(QT_GUI_LIB)
        auto *a = new QGuiApplication(argc, argv);
        a->setAttribute(Qt::AA_Use96Dpi, true);
        app.reset(a);
#else
        app = std::make_unique<QCoreApplication>(argc, argv);
#endif
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    kelvo::test::startDatabaseHelper();
    int result;
    {
        const std::shared_ptr<void> screens = useLinkedScreens();
        std::unique_ptr<QObject> tc(e.make());
        // One share of the class's functions (KELVO_TEST_SHARD), unless
        // the arguments name functions themselves.
        std::vector<QByteArray> names;
        std::vector<char *> shareArgs(argv, argv + argc);
        if (argc == 1 && qEnvironmentVariableIsSet(kShardEnv)) {
            names = shareOfFunctions(*tc->metaObject(), qEnvironmentVariable(kShardEnv));
            for (QByteArray &n : names)
                shareArgs.push_back(n.data());
        }
        shareArgs.push_back(nullptr);
        result = QTest::qExec(tc.get(), int(shareArgs.size()) - 1, shareArgs.data());
    }
    kelvo::test::finishDatabaseHelper();
    return result;
}

int usage(const char *program)
{
    std::fprintf(stderr, "usage: %s [test class [Qt Test arguments]]\ntest classes:\n", program);
    for (const auto &[name, e] : registry())
        std::fprintf(stderr, "  %s\n", name.c_str());
    return 1;
}

// Every class in turn, each in a child process; the number that failed.
int runAll(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int failed = 0;
    for (const auto &[name, e] : registry()) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QCoreApplication::applicationFilePath(), {QString::fromStdString(name)});
        p.waitForFinished(-1);
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            std::fprintf(stderr, "FAILED: %s\n", name.c_str());
            ++failed;
        }
    }
    return failed;
}

}  // namespace

int registerTest(const char *sourceFile, AppKind kind, MakeTest make, InitMain initMain, CustomMain custom)
{
    const std::string name = QFileInfo(QString::fromUtf8(sourceFile)).completeBaseName().toStdString();
    if (!registry().emplace(name, Entry{kind, make, initMain, custom}).second) {
        std::fprintf(stderr, "test class %s registered twice\n", name.c_str());
        std::abort();
    }
    return 1;
}

}  // namespace kelvo::test::runner

int main(int argc, char **argv)
{
    using namespace kelvo::test::runner;
    std::vector<char *> args(argv, argv + argc);
    auto found = registry().end();
    if (argc > 1) {
        found = registry().find(argv[1]);
        if (found != registry().end()) {
            args.erase(args.begin() + 1);
            qputenv(kClassEnv, argv[1]);
        } else if (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0) {
            return usage(argv[0]);
        }
    }
    // A child process that the test started again from its own executable.
    if (found == registry().end() && qEnvironmentVariableIsSet(kClassEnv))
        found = registry().find(qgetenv(kClassEnv).toStdString());
    if (found == registry().end()) {
        if (argc > 1)
            return usage(argv[0]);
        return runAll(argc, argv);
    }
    // Fixtures store and check many passwords: hash them at the least cost.
    kelvo::setPasswordHashCost(kelvo::PasswordHashCost::Least);
    // Every transaction that writes must have checked the right of the user
    // it acts for (or be one of the writes that need none), in every test
    // but those of the database layer itself (see tests/CMakeLists.txt).
    // A refused commit fails the test loudly (std::logic_error naming the
    // statement), where the program shows the user a message.
#ifdef KELVO_TEST_DATABASE_LAYER
    kelvo::db::Database::setWriteChecksRequired(false);
#else
    kelvo::db::Database::setWriteChecksRequired(true);
#endif
    kelvo::db::Database::setWriteCheckFailsLoudly(true);
    // Writes outside a transaction on a connection that acts for a user
    // are refused, as the program refuses them (a test's own rows go in a
    // seeded transaction: test::seedExec, test::SeedWrites).
    kelvo::db::Database::setAutocommitWritesAllowed(false);
    args.push_back(nullptr);
    return runOne(found->second, int(args.size()) - 1, args.data());
}
