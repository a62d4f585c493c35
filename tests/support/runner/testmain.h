#pragma once
// One test executable per folder of tests/ (tests_core, tests_sales, ...)
// holds every test class of that folder. Each tst_*.cpp ends with one line
// that registers its class under the file's name, in place of Qt's
// QTEST_MAIN / QTEST_GUILESS_MAIN:
//
//   KELVO_TEST_MAIN(TstFrmSales)          // runs under a QApplication (widgets)
//   KELVO_TEST_GUILESS_MAIN(TestPricing)  // runs under a QCoreApplication
//   #include "tst_frmsales.moc"
//
// and the executable runs one class by that name, with Qt Test's own
// arguments after it:
//
//   tests_sales tst_frmsales [test functions, -v2, -functions, ...]
//
// A file whose test needs a main of its own (workers started as child
// processes, say) registers that function instead:
//
//   static int myMain(int argc, char **argv) { ... QTest::qExec(&tc, argc, argv) ... }
//   KELVO_TEST_CUSTOM_MAIN(myMain)
//
// The test programs are compiled in batches of files (a unity build, see
// kelvo_unity in the top CMakeLists.txt), so each file keeps its names to
// itself: everything after its includes, up to its moc include, stands in
//
//   namespace { namespace KELVO_TEST_SCOPE {
//   ...
//   KELVO_TEST_MAIN(TstFrmSales)
//   }}  // namespace KELVO_TEST_SCOPE
//   #include "tst_frmsales.moc"
//
// (KELVO_TEST_SCOPE is a name of the file's own). What must stand outside
// a namespace, Q_DECLARE_METATYPE of a type of the file, closes the scope
// for that line: Q_DECLARE_METATYPE(KELVO_TEST_SCOPE::Fault).
//
// The class run is kept in KELVO_TEST_CLASS for the test's own child
// processes: a test that starts QCoreApplication::applicationFilePath()
// again gets its own class, whatever arguments it passes.
//
// This header comes with every test's precompiled header, so a test file
// needs no include for it.

#include <QtTest>

#include <memory>

namespace kelvo::test::runner {

enum class AppKind { Core, Gui };
using MakeTest = QObject *(*)();
using InitMain = void (*)();
using CustomMain = int (*)(int, char **);

// Adds a test class to this executable; sourceFile is the test's __FILE__,
// whose name without folder and extension names the class on the command
// line. Returns a value only so that a static can hold it.
int registerTest(const char *sourceFile, AppKind kind, MakeTest make, InitMain initMain, CustomMain custom);

// Puts in use, until the value returned is released, a screen registry
// filled by the register functions of every screen area this executable
// links (none for an executable of the core). Each executable has its own,
// written by tests/CMakeLists.txt.
std::shared_ptr<void> useLinkedScreens();

}  // namespace kelvo::test::runner

#ifdef QT_TESTCASE_BUILDDIR
#define KELVO_TEST_SOURCE_PATH_ QTest::setMainSourcePath(__FILE__, QT_TESTCASE_BUILDDIR);
#else
#define KELVO_TEST_SOURCE_PATH_
#endif

#define KELVO_TEST_REGISTER_(TestObject, kind)                                                                  \
    namespace {                                                                                                 \
    const int kelvoTestRegistered_ = ::kelvo::test::runner::registerTest(                                       \
        __FILE__, kind,                                                                                         \
        []() -> QObject * {                                                                                     \
            KELVO_TEST_SOURCE_PATH_                                                                             \
            return new TestObject;                                                                              \
        },                                                                                                      \
        [] { QTest::Internal::callInitMain<TestObject>(); }, nullptr);                                          \
    }

#define KELVO_TEST_MAIN(TestObject) KELVO_TEST_REGISTER_(TestObject, ::kelvo::test::runner::AppKind::Gui)
#define KELVO_TEST_GUILESS_MAIN(TestObject) KELVO_TEST_REGISTER_(TestObject, ::kelvo::test::runner::AppKind::Core)
#define KELVO_TEST_CUSTOM_MAIN(function)                                                                        \
    namespace {                                                                                                 \
    const int kelvoTestRegistered_ = ::kelvo::test::runner::registerTest(                                       \
        __FILE__, ::kelvo::test::runner::AppKind::Core, nullptr, nullptr, function);                            \
    }

// Qt's own main macros would give every file of the folder a main(): say
// what to write instead.
#undef QTEST_MAIN
#undef QTEST_GUILESS_MAIN
#undef QTEST_APPLESS_MAIN
#define QTEST_MAIN(TestObject) \
    static_assert(false, "a test file ends with KELVO_TEST_MAIN(" #TestObject "): see tests/support/runner/testmain.h");
#define QTEST_GUILESS_MAIN(TestObject) \
    static_assert(false, "a test file ends with KELVO_TEST_GUILESS_MAIN(" #TestObject "): see tests/support/runner/testmain.h");
#define QTEST_APPLESS_MAIN(TestObject) \
    static_assert(false, "a test file ends with KELVO_TEST_GUILESS_MAIN(" #TestObject "): see tests/support/runner/testmain.h");
