// The editable line grid: rows and their numbers, which cells may be edited,
// checks of committed values, typing through the cell editors, the choice
// list per row, hidden columns kept as "Col" + n, the CSV round trip and
// the line file (long files, a read stopped halfway).

#include "core/inifile.h"
#include "platform/session.h"
#include "platform/gridsettings.h"
#include "platform/linegrid.h"
#include "platform/dateentry.h"
#include "platform/messagebox.h"
#include "platform/delimitedtext.h"
#include "datetyping.h"

#include <QtTest>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using kelvo::ui::LineColumn;
using kelvo::ui::LineColumnType;
using kelvo::ui::LineGrid;

namespace {

// No, Name (read-only), Unit (choice), Qty (number, 2), Note.
void setUp(LineGrid &g)
{
    // The row counts and expected columns of the tests rest on this minimum: a fresh grid has
    // three empty rows, and clearing or a short import fills up to three again.
    g.setMinimumRows(3);
    // The grid puts its row numbers in column 0, so the columns listed here start at 1: No is 1,
    // Name 2, Unit 3, Qty 4 and Note 5. The number after the type is the count of decimals, then
    // come whether the column may be edited and its width.
    g.setColumns({{"No", "编号", LineColumnType::Text, 0, true, 80},
                  {"Name", "名称", LineColumnType::Text, 0, false, 80},
                  {"Unit", "单位", LineColumnType::Choice, 0, true, 60},
                  {"Qty", "数量", LineColumnType::Number, 2, true, 60},
                  {"Note", "备注", LineColumnType::Text, 0, true, 80}});
}

// Column 0 is read as text like the other cells, so this shows the numbers the user sees, also
// those taken from a line file.
QStringList numbers(const LineGrid &g)
{
    QStringList out;
    for (int r = 0; r < g.rowCount(); ++r)
        out << g.text(r, 0);
    return out;
}

// Cells of a line file of `lines` lines over setUp's columns: row numbers,
// texts with commas, quotes, line breaks and Chinese, empty cells.
QList<QStringList> sampleLines(int lines)
{
    // The cells follow from the line number alone, so a test can build the same lines twice, once
    // as the input and once as what it expects.
    QList<QStringList> out;
    for (int i = 1; i <= lines; ++i) {
        QStringList cells{QString::number(i)};
        cells << (i % 17 == 0 ? QString() : QStringLiteral("A%1").arg(i));
        cells << (i % 3 == 0 ? QStringLiteral("螺丝, M%1").arg(i) : QStringLiteral("名\"称\"%1").arg(i));
        cells << (i % 2 ? QStringLiteral("个") : QString());
        cells << QStringLiteral("%1.%2").arg(i % 97).arg(i % 100, 2, 10, QLatin1Char('0'));
        // A line divisible by five takes two lines of the file. The line numbers expected in
        // lineFileLateBadLineChangesNothing count on it.
        cells << (i % 5 == 0 ? QStringLiteral("第一行\r\n第二行") : QString());
        out << cells;
    }
    return out;
}

// Writes the line file without the grid's own writer, so that reader and writer are checked
// against something independent. It puts no byte-order mark in front; a comparison with toLineFile
// has to add one.
QByteArray sampleFile(const QList<QStringList> &lines)
{
    // An empty cell becomes a pair of quotes, a cell with a comma, a quote or a line break is
    // quoted with its quotes doubled, and the rest stands as it is. So 名"称"1 is written as
    // "名""称""1".
    const auto field = [](const QString &s) {
        if (s.isEmpty())
            return QStringLiteral("\"\"");
        if (s.contains(',') || s.contains('"') || s.contains('\n') || s.contains('\r'))
            return '"' + QString(s).replace("\"", "\"\"") + '"';
        return s;
    };
    // The first title is an empty field: it stands over the row numbers.
    QString out = "\"\",编号,名称,单位,数量,备注\r\n";
    for (const QStringList &cells : lines) {
        QStringList f;
        for (const QString &c : cells)
            f << field(c);
        out += f.join(',') + "\r\n";
    }
    return out.toUtf8();
}

QStringList column(const LineGrid &g, int col)
{
    QStringList out;
    for (int r = 0; r < g.rowCount(); ++r)
        out << g.text(r, col);
    return out;
}

}  // namespace

class TstLineGrid : public QObject {
    Q_OBJECT
private slots:
    void rowsAreNumberedAfterEveryOperation();
    void editableCells();
    void commitRunsTheColumnCheck_data();
    void commitRunsTheColumnCheck();
    void parseNumber_data();
    void parseNumber();
    void typingThroughTheEditorAndEnter();
    void choiceListPerRow();
    void hiddenColumnsKeptAsZeroWidth();
    void csvRoundTrip();
    void csvImportByHeaderAndByPosition();
    void evenRowsPainted();
    void lineFileLayout();
    void lineFileRoundTripTakesTitlesAndNumbers();
    void lineFileRefusalsChangeNothing_data();
    void lineFileRefusalsChangeNothing();
    void importFilesRefused_data();
    void importFilesRefused();
    void importedNumbersRefused_data();
    void importedNumbersRefused();
    void importedThousandsSeparators();
    void lineFileOfThousandsOfLines();
    void lineFileReadStoppedChangesNothing();
    void lineFileLateBadLineChangesNothing();
    void cellLockPerRow();
    void typedColumns();
    void typedDateCell_data();
    void typedDateCell();
    void refusedValueStaysInTheCell();
    void hideColumnByUserWritesColN();
};

void TstLineGrid::rowsAreNumberedAfterEveryOperation()
{
    LineGrid g;
    setUp(g);
    QCOMPARE(numbers(g), (QStringList{"1", "2", "3"}));
    g.setText(0, 1, "A");
    g.setText(1, 1, "B");
    // The new row goes in above B and pushes it down, so the grid grows from three rows to four
    // and the numbers close up behind it.
    g.insertRowBefore(1);
    QCOMPARE(column(g, 1), (QStringList{"A", "", "B", ""}));
    QCOMPARE(numbers(g), (QStringList{"1", "2", "3", "4"}));
    // appendRow returns the index of the new row, counted from 0, so index 4 carries the number 5.
    QCOMPARE(g.appendRow(), 4);
    QCOMPARE(numbers(g).last(), QString("5"));
    g.deleteRow(1);
    QCOMPARE(column(g, 1), (QStringList{"A", "B", "", ""}));
    QCOMPARE(numbers(g), (QStringList{"1", "2", "3", "4"}));
    // Only A and B are left in column 1, so two rows count as used although the grid has four. The
    // row numbers do not make a row used.
    QCOMPARE(g.usedRows(1), 2);
    g.removeTrailingRows(1);
    QCOMPARE(g.rowCount(), 2);
    // Two rows are left at this point: the first call removes A, the second meets the last row.
    g.deleteRow(0);
    g.deleteRow(0);  // the only row left is emptied, not removed
    QCOMPARE(g.rowCount(), 1);
    QCOMPARE(g.text(0, 1), QString());
    QCOMPARE(g.text(0, 0), QString("1"));
    g.removeTrailingRows(1);  // one row always stays
    QCOMPARE(g.rowCount(), 1);
    // From a single row, clearing goes back up to the minimum of three.
    g.clearRows();
    QCOMPARE(g.rowCount(), 3);
}

void TstLineGrid::editableCells()
{
    LineGrid g;
    setUp(g);
    g.show();
    // A new grid starts in browse mode, where the column settings do not matter yet.
    for (int c = 0; c < g.columnCount(); ++c)
        QVERIFY2(!g.isCellEditable(0, c), "browse mode");
    g.setEditMode(true);
    // Column 0 holds the row numbers and column 2 is the read-only name; the other four open in
    // edit mode.
    QCOMPARE(QList<bool>({g.isCellEditable(0, 0), g.isCellEditable(0, 1), g.isCellEditable(0, 2),
                          g.isCellEditable(0, 3), g.isCellEditable(0, 4), g.isCellEditable(0, 5)}),
             QList<bool>({false, true, false, true, true, true}));
    // Qt's views ask the model's flags before they open an editor, so the flags have to agree with
    // isCellEditable.
    QVERIFY(!(g.model()->flags(g.model()->index(0, 2)) & Qt::ItemIsEditable));
    QVERIFY(g.model()->flags(g.model()->index(0, 1)) & Qt::ItemIsEditable);
    // A hidden column has width 0 and is shut for editing even in edit mode. Showing it again
    // takes the width given.
    g.setColumnShown(5, false);
    QVERIFY(!g.isCellEditable(0, 5));
    QCOMPARE(g.columnWidth(5), 0);
    g.setColumnShown(5, true, 60);
    QVERIFY(g.isCellEditable(0, 5));
    QCOMPARE(g.columnWidth(5), 60);
    g.setColumnEditable(4, false);
    QVERIFY(!g.isCellEditable(0, 4));
    // Column names are found whatever their case; an unknown name gives -1.
    QCOMPARE(g.columnOf("qty"), 4);
    QCOMPARE(g.columnOf("nope"), -1);
}

void TstLineGrid::commitRunsTheColumnCheck_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("typed");
    // What the check returns, passed as an int because the test table has no column type for the
    // enum.
    QTest::addColumn<int>("result");  // LineGrid::EditResult
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<int>("checks");
    using R = LineGrid::EditResult;
    // The check itself writes A1 into the cell, and accepting must keep that text and not put the
    // typed a1 back over it.
    QTest::newRow("accepted") << 1 << "" << "a1" << int(R::Accept) << "A1" << true << 1;
    // The check has already written ZZ when it returns Clear, so the cell must be emptied after
    // the check and not before.
    QTest::newRow("cleared") << 1 << "B" << "zz" << int(R::Clear) << "" << false << 1;
    // Likewise the check writes ZZ first, and Revert has to bring back the B from before the edit.
    QTest::newRow("put back") << 1 << "B" << "zz" << int(R::Revert) << "B" << false << 1;
    // The result is Clear on purpose: if the check ran for an unchanged value, the cell would end
    // up empty and not B.
    QTest::newRow("unchanged: no check") << 1 << "B" << "B" << int(R::Clear) << "B" << true << 0;
    // Blanks and thousands separators go and the column's two decimals are filled in before the
    // check sees the value, so 1,234.5 becomes 1234.50.
    QTest::newRow("number formatted") << 4 << "" << " 1,234.5 " << int(R::Accept) << "1234.50" << true << 1;
    QTest::newRow("no number kept as typed") << 4 << "" << "x1" << int(R::Accept) << "x1" << true << 1;
}

void TstLineGrid::commitRunsTheColumnCheck()
{
    QFETCH(int, col);
    QFETCH(QString, before);
    QFETCH(QString, typed);
    QFETCH(int, result);
    QFETCH(QString, after);
    QFETCH(bool, kept);
    QFETCH(int, checks);
    LineGrid g;
    setUp(g);
    // Set before the check is installed, so this is simply the value the cell has when the edit
    // begins.
    g.setText(1, col, before);
    int calls = 0;
    QString seenBefore;
    // The check writes cells with setText, the checked cell among them. That must not run the
    // check again, which the expected count of one call proves.
    g.setCellCheck(col, [&](int row, int c, const QString &value, const QString &old) {
        ++calls;
        seenBefore = old;
        // A check may fill the row, as a type-ahead does.
        g.setText(row, 2, "filled");
        // Only column 1 is rewritten here; for the quantity the text after the commit is the
        // grid's own formatting.
        if (c == 1)
            g.setText(row, c, value.toUpper());
        return LineGrid::EditResult(result);
    });
    QSignalSpy committed(&g, &LineGrid::cellCommitted);
    QCOMPARE(g.commitCell(1, col, typed), kept);
    QCOMPARE(calls, checks);
    QCOMPARE(g.text(1, col), after);
    // Where the check did not run there is no old value to compare, and the signal is left open
    // for an unchanged cell. Otherwise cellCommitted comes once for a value that was kept and not
    // at all for one cleared or put back.
    if (checks) {
        QCOMPARE(seenBefore, before);
        QCOMPARE(committed.count(), kept ? 1 : 0);
    }
    QVERIFY(!g.commitCell(1, 0, "9"));  // the row numbers are no cell to commit
}

void TstLineGrid::parseNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    // An empty cell counts as 0 and is no error, so a caller can't tell it from a typed 0 by the
    // result.
    QTest::newRow("empty is 0") << "" << true << 0.0;
    QTest::newRow("blanks") << "  " << true << 0.0;
    QTest::newRow("plain") << "12.5" << true << 12.5;
    QTest::newRow("separators") << "1,234.5" << true << 1234.5;
    QTest::newRow("negative") << "-3" << true << -3.0;
    QTest::newRow("letters") << "12a" << false << 0.0;
    // The text has two decimal points and no comma.
    QTest::newRow("comma decimal") << "1.2.3" << false << 0.0;
    // Qt's own conversion reads inf as a number, so the parser has to refuse it by itself.
    QTest::newRow("infinite") << "inf" << false << 0.0;
    QTest::newRow("millions") << "12,345,678" << true << 12345678.0;
    QTest::newRow("negative with separator") << "-1,234" << true << -1234.0;
    // Refused and not read as 15: dropping the commas without looking at the groups would turn one
    // and a half into fifteen.
    QTest::newRow("comma as decimal point") << "1,5" << false << 0.0;
    // Each group after the first comma needs three digits; 23 has two.
    QTest::newRow("group of two") << "1,23,456" << false << 0.0;
    QTest::newRow("leading comma") << ",5" << false << 0.0;
    QTest::newRow("comma in the decimals") << "1.234,5" << false << 0.0;
    // The first group may have one to three digits, so 1234 before a comma is no grouping.
    QTest::newRow("first group of four") << "1234,567" << false << 0.0;
    QTest::newRow("overflows a double") << "1e400" << false << 0.0;
    // An exponent is no way people write a number: never 1000 from "1e3".
    QTest::newRow("an exponent") << "1e3" << false << 0.0;
    QTest::newRow("a capital exponent") << "2.5E2" << false << 0.0;
    QTest::newRow("a sign inside") << "5-" << false << 0.0;
    QTest::newRow("a plus sign") << "+7" << true << 7.0;
    QTest::newRow("blanks around") << " 8 " << true << 8.0;
    QTest::newRow("beyond money") << "1e308" << false << 0.0;
    QTest::newRow("just beyond money") << "922,337,203,685,478" << false << 0.0;
    // This lies under the value refused just above and is refused as well, because the bound that
    // counts is the much lower one of 100,000,000,000 tested next.
    QTest::newRow("near the largest money") << "922,337,203,685,477" << false << 0.0;
    // The bound of amounts: at it a number, a unit of the last place beyond it none.
    QTest::newRow("at the bound") << "100,000,000,000.0000" << true << 100000000000.0;
    QTest::newRow("at the negative bound") << "-100000000000" << true << -100000000000.0;
    // Near this bound neighbouring doubles lie about 0.000015 apart, so the extra 0.0001 survives
    // the conversion and can still be told from the bound.
    QTest::newRow("a ten-thousandth beyond the bound") << "100,000,000,000.0001" << false << 0.0;
    QTest::newRow("a cent inside the bound") << "99,999,999,999.99" << true << 99999999999.99;
}

void TstLineGrid::parseNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    const auto v = LineGrid::parseNumber(text);
    QCOMPARE(bool(v), ok);
    // A refused text gives an empty optional that must not be dereferenced, so the value column of
    // those rows is not compared.
    if (ok)
        QCOMPARE(*v, value);
}

void TstLineGrid::typingThroughTheEditorAndEnter()
{
    LineGrid g;
    setUp(g);
    g.resize(600, 300);
    g.show();
    // The editor is opened and typed into as on screen, so the window has to be up first.
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    QStringList checked;
    g.setCellCheck(1, [&](int, int, const QString &v, const QString &) {
        checked << v;
        return LineGrid::EditResult::Accept;
    });
    g.setEditMode(true);
    g.setFocus();
    g.moveToCell(2, 1);
    g.edit(g.currentIndex());
    // The editors carry fixed object names, LineGridEdit, LineGridChoice and LineGridDate; the
    // tests find them by these.
    auto *editor = g.findChild<QLineEdit *>("LineGridEdit");
    QVERIFY(editor);
    editor->setText("P01");
    QTest::keyClick(editor, Qt::Key_Return);
    // The commit may come only after the key press has returned, so the test lets events run until
    // the check has been called.
    QTRY_COMPARE(checked, QStringList{"P01"});
    QCOMPARE(g.text(2, 1), QString("P01"));
    // Enter went on to the next editable cell, past the read-only name.
    QCOMPARE(g.currentColumn(), 3);
    // Enter past the last cell of the last row adds a row in edit mode.
    g.moveToCell(2, 5);
    // The cursor stands on the last cell, column 5 of the third row, so Enter makes row 4 and goes
    // to its first editable cell.
    QTest::keyClick(&g, Qt::Key_Return);
    QCOMPARE(g.rowCount(), 4);
    QCOMPARE(g.currentLine(), 3);
    QCOMPARE(g.currentColumn(), 1);
    QCOMPARE(g.text(3, 0), QString("4"));
    // Esc drops an edit; finishEditing (saving) commits an open one.
    g.moveToCell(0, 1);
    g.edit(g.currentIndex());
    editor = g.findChild<QLineEdit *>("LineGridEdit");
    QVERIFY(editor);
    editor->setText("DROPPED");
    QTest::keyClick(editor, Qt::Key_Escape);
    // A closed editor may live on for a while as a hidden child until it is deleted, so both gone
    // and hidden count as closed.
    QTRY_VERIFY(!g.findChild<QLineEdit *>("LineGridEdit") || !g.findChild<QLineEdit *>("LineGridEdit")->isVisible());
    QCOMPARE(g.text(0, 1), QString());
    // Still only P01: Escape must not run the check on the dropped text.
    QCOMPARE(checked.size(), 1);
    g.edit(g.currentIndex());
    editor = nullptr;
    // The editor that Escape closed may still be a child under the same name, so the one that is
    // visible is taken.
    for (QLineEdit *e : g.findChildren<QLineEdit *>("LineGridEdit"))
        if (e->isVisible())
            editor = e;
    QVERIFY(editor);
    editor->setText("P02");
    g.finishEditing();
    // Compared without waiting: finishEditing has to commit before it returns, because the caller
    // saves right after it.
    QCOMPARE(checked, (QStringList{"P01", "P02"}));
    QCOMPARE(g.text(0, 1), QString("P02"));
    g.moveToCell(3, 1);
    // Browse mode: no row is added and nothing opens an editor.
    g.setEditMode(false);
    // The last cell of the last row, where Enter would add a row in edit mode.
    g.moveToCell(3, 5);
    QTest::keyClick(&g, Qt::Key_Return);
    QCOMPARE(g.rowCount(), 4);
    QVERIFY(!(g.model()->flags(g.model()->index(0, 1)) & Qt::ItemIsEditable));
}

void TstLineGrid::choiceListPerRow()
{
    LineGrid g;
    setUp(g);
    g.resize(600, 300);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    g.setText(0, 1, "A");
    g.setText(1, 1, "B");
    // The list is worked out for the row asked about from the item in its column 1, so two rows of
    // one column can offer different units.
    g.setChoiceList(3, [&](int row) { return g.text(row, 1) == "A" ? QStringList{"个", "箱"} : QStringList{"米"}; });
    QCOMPARE(g.choices(0, 3), (QStringList{"个", "箱"}));
    QCOMPARE(g.choices(1, 3), (QStringList{"米"}));
    QList<QPair<QString, QString>> seen;
    // Keeps the old value first and the new one second, to show that the check gets both.
    g.setCellCheck(3, [&](int, int, const QString &v, const QString &old) {
        seen.append({old, v});
        return v == "箱" ? LineGrid::EditResult::Accept : LineGrid::EditResult::Revert;
    });
    g.setText(0, 3, "个");
    g.setEditMode(true);
    g.setFocus();
    g.moveToCell(0, 3);
    g.edit(g.currentIndex());
    auto *box = g.findChild<QComboBox *>("LineGridChoice");
    QVERIFY(box);
    QCOMPARE(box->count(), 2);
    QCOMPARE(box->currentText(), QString("个"));
    box->setCurrentIndex(1);
    // setCurrentIndex alone does not emit activated, which QComboBox sends for a choice made by
    // the user, so the test sends it to stand for the click.
    emit box->activated(1);
    QTRY_COMPARE(seen.size(), 1);
    QCOMPARE(seen.first(), (QPair<QString, QString>("个", "箱")));
    QCOMPARE(g.text(0, 3), QString("箱"));
}

void TstLineGrid::hiddenColumnsKeptAsZeroWidth()
{
    QTemporaryDir dir;
    // The grid settings are kept in the ini file under this path, so the test points it at a
    // folder of its own.
    login().ExePath = dir.path() + "/";
    QWidget form;
    // The object name of the form is the section its settings are kept under.
    form.setObjectName("frmLines");
    {
        // The grid lives in a block of its own, so it is gone before a second one is made on the
        // same form, as when the form is opened again.
        LineGrid g(&form);
        setUp(g);
        g.setColumnShown(2, false);
        g.setColumnWidth(5, 130);
        ui::SaveFormBoundsAndGrid(&form, &g);
    }
    IniFile ini(dir.path());
    // Hiding is kept as width 0 under the column's number; there is no separate key for it.
    QCOMPARE(ini.readInteger("frmLines", "Col2", -1), 0);
    QCOMPARE(ini.readInteger("frmLines", "Col5", -1), 130);
    // The row-number column is not kept.
    QVERIFY(!ini.hasKey("frmLines", "Col0"));

    LineGrid g(&form);
    setUp(g);
    // Loading brings back the widths, and hideZeroWidthColumns then turns a width of 0 into a
    // hidden column. The other way round it would find the widths of setUp and hide nothing.
    ui::LoadFormBoundsAndGrid(&form, &g);
    g.hideZeroWidthColumns();
    g.setEditMode(true);
    QVERIFY(!g.isColumnShown(2));
    QVERIFY(g.isColumnHidden(2));
    QVERIFY(!g.isCellEditable(0, 2) && g.isCellEditable(0, 1));
    QCOMPARE(g.columnWidth(5), 130);
}

void TstLineGrid::csvRoundTrip()
{
    QTemporaryDir dir;
    LineGrid a;
    setUp(a);
    // The values that a careless writer or reader would spoil: a comma, quotes, blanks at both
    // ends, a line break inside a cell, and an empty row between filled ones that must keep its
    // place.
    const QList<QStringList> rows{{"P01", "螺丝, 大号", "个", "1.00", "引号\"内\""},
                                  {"P02", " 前后空格 ", "箱", "12.50", "两行\n文字"},
                                  {"", "", "", "", ""},
                                  {"P03", "", "", "", "最后"}};
    // Four rows are needed and the minimum gives three.
    a.ensureRows(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            a.setText(r, c + 1, rows[r][c]);
    const QString file = dir.filePath("lines.csv");
    QVERIFY(a.exportCsv(file));

    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The file starts with the UTF-8 byte-order mark, and the header holds the column names, not
    // the titles. The row numbers are left out of the CSV.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF" "No,Name,Unit,Qty,Note\r\n"));

    LineGrid b;
    setUp(b);
    // More than the four rows of the file, to show that the import fills up to the minimum with
    // empty rows.
    b.setMinimumRows(6);
    QVERIFY(b.importCsv(file));
    QCOMPARE(b.rowCount(), 6);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            QCOMPARE(b.text(r, c + 1), rows[r][c]);
    QCOMPARE(numbers(b), (QStringList{"1", "2", "3", "4", "5", "6"}));
    // Written again, the file is the same.
    QCOMPARE(b.toCsv(), a.toCsv() + QByteArray(",,,,\r\n,,,,\r\n"));

    QString error;
    QVERIFY(!b.importCsv(dir.filePath("missing.csv"), &error));
    QVERIFY(!error.isEmpty());
}

void TstLineGrid::csvImportByHeaderAndByPosition()
{
    LineGrid g;
    setUp(g);
    // Header names or titles in any order and case; unknown columns skipped.
    g.fromCsv("数量,NO,Extra,note\n2,P1,x,n1\n3,P2,y\n");
    // NO finds the column No by its name and 数量 finds Qty by its title. The third row is the empty
    // one of the minimum.
    QCOMPARE(column(g, 1), (QStringList{"P1", "P2", ""}));
    QCOMPARE(column(g, 4), (QStringList{"2", "3", ""}));
    // The second line ends before its note, and a missing field reads as empty.
    QCOMPARE(column(g, 5), (QStringList{"n1", "", ""}));
    // The file has no column for the name, so it stays empty.
    QCOMPARE(column(g, 2), (QStringList{"", "", ""}));
    // No header line: by position; earlier rows are replaced.
    g.fromCsv("Q1,名,个,1,\r\nQ2\r\n");
    // No field of the first line is the name or title of a column (名 is not 名称), so that line is
    // data and P1 and P2 are replaced by it.
    QCOMPARE(column(g, 1), (QStringList{"Q1", "Q2", ""}));
    QCOMPARE(column(g, 3), (QStringList{"个", "", ""}));
    // An empty file leaves the minimum of empty rows.
    g.fromCsv("");
    QCOMPARE(column(g, 1), (QStringList{"", "", ""}));
}

void TstLineGrid::evenRowsPainted()
{
    LineGrid g;
    setUp(g);
    auto bg = [&](int r, int c) { return g.model()->index(r, c).data(Qt::BackgroundRole); };
    QVERIFY(!bg(0, 1).isValid());
    // Rows are shaded as the user counts them: the second row has index 1.
    QCOMPARE(bg(1, 1).value<QColor>(), QColor(240, 240, 240));
    QVERIFY(!bg(1, 0).isValid());  // not the row-number column
    QVERIFY(!bg(2, 3).isValid());
    // A number column is aligned to the right by its type; no test cell needs a value for that.
    QCOMPARE(g.model()->index(0, 4).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
}

void TstLineGrid::lineFileLayout()
{
    LineGrid g;
    setUp(g);
    g.ensureRows(2);
    // A title with a comma has to be quoted like a cell.
    g.setColumnTitle(5, "备,注");
    g.setText(0, 1, "A01");
    g.setText(0, 2, "say \"hi\"");
    // setText stores the text as it is given, without the formatting of a commit, so the comma
    // stays and forces quotes in the file.
    g.setText(0, 4, "1,200.00");
    g.setText(1, 5, "two\nlines");
    QByteArray data = g.toLineFile();
    QVERIFY(data.startsWith("\xEF\xBB\xBF"));
    // The mark is taken off so that the rest can be compared as text. In that text the line break
    // inside a cell stays a plain LF, while the rows end with CR LF.
    data.remove(0, 3);
    // Titles with an empty first field; every row with its number; empty
    // cells as ""; quotes doubled; CR LF.
    QCOMPARE(QString::fromUtf8(data),
             QString("\"\",编号,名称,单位,数量,\"备,注\"\r\n"
                     "1,A01,\"say \"\"hi\"\"\",\"\",\"1,200.00\",\"\"\r\n"
                     "2,\"\",\"\",\"\",\"\",\"two\nlines\"\r\n"
                     "3,\"\",\"\",\"\",\"\",\"\"\r\n"));
}

void TstLineGrid::lineFileRoundTripTakesTitlesAndNumbers()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("lines.csv");
    LineGrid a;
    setUp(a);
    a.setText(0, 1, "A,1");
    a.setText(0, 2, "\"quoted\", and more");
    a.setText(1, 1, "B2");
    a.setText(1, 4, "3.50");
    // A CR LF inside a cell must come back as the same two characters and not end the line.
    a.setText(2, 5, "x\r\ny");
    QString error;
    QVERIFY2(a.exportLineFile(file, &error), qPrintable(error));

    LineGrid b;
    setUp(b);
    // With the minimum at one, the three rows found below can only come from the file.
    b.setMinimumRows(1);
    QVERIFY2(b.importLineFile(file, &error), qPrintable(error));
    QCOMPARE(b.rowCount(), 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < a.columnCount(); ++c)
            QCOMPARE(b.text(r, c), a.text(r, c));

    // The titles and the line numbers come from the file as they stand.
    QByteArray edited = "\"\",No,Name,U,Q,N\r\n7,X1,\"\",\"\",2,\"\"\r\n9,X2,\"\",\"\",1,\"\"\r\n\r\n";
    // The fields go in by position: U, Q and N match no column name and still become the titles.
    // The numbers 7 and 9 are kept, where other changes to the grid would number the rows 1 and 2,
    // and the blank line at the end makes no row.
    QVERIFY2(b.fromLineFile(edited, &error), qPrintable(error));
    QCOMPARE(b.rowCount(), 2);
    QCOMPARE(numbers(b), (QStringList{"7", "9"}));
    QCOMPARE(column(b, 1), (QStringList{"X1", "X2"}));
    QCOMPARE(b.column(1).title, QString("No"));
    QCOMPARE(b.column(5).title, QString("N"));

    // A file of the titles alone leaves one empty line row.
    QVERIFY(b.fromLineFile("\"\",a,b,c,d,e\r\n", &error));
    // The remaining row is numbered 1 by the grid, since the file brought no number for it.
    QCOMPARE(b.rowCount(), 1);
    QCOMPARE(b.text(0, 0), QString("1"));
    QCOMPARE(b.text(0, 1), QString());
}

void TstLineGrid::lineFileRefusalsChangeNothing_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("error");
    // Nothing, a lone byte-order mark and blank lines are the same to the user: a file without
    // content, refused with the same text.
    const QString empty = ui::emptyImportText();
    QTest::newRow("empty") << QByteArray() << empty;
    QTest::newRow("byte-order mark only") << QByteArray("\xEF\xBB\xBF") << empty;
    QTest::newRow("blank lines only") << QByteArray("\r\n\r\n") << empty;
    // The length is given because the bytes contain zeros; without it the array would end at the
    // first of them.
    QTest::newRow("a picture") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << ui::notImportTextText();
    // C2 opens a character of two bytes in UTF-8, but DD can't be its second byte, so the data is
    // no valid UTF-8.
    QTest::newRow("not UTF-8") << QByteArray("\"\",a,b,c,d,e\r\n1,\xC2\xDD\xCB\xBF,,,,\r\n") << ui::notImportTextText();
    QTest::newRow("short line") << QByteArray("\"\",a,b,c,d,e\r\n1,x,,,,\r\n2,y,,,\r\n") << "第3行";
    QTest::newRow("long header") << QByteArray("\"\",a,b,c,d,e,f\r\n1,x,,,,\r\n") << "第1行";
    // The quote is not closed before the data ends; the message names the line where it was
    // opened.
    QTest::newRow("open quote") << QByteArray("\"\",a,b,c,d,e\r\n1,\"x,,,,\r\n") << "第2行";
    QTest::newRow("text after a quote") << QByteArray("\"\",a,b,c,d,e\r\n1,\"x\"y,,,,\r\n") << "第2行";
    // A field that does not begin with a quote must not contain one.
    QTest::newRow("quote inside a field") << QByteArray("\"\",a,b,c,d,e\r\n1,x,,,,\r\n2,a\"b,,,,\r\n")
                                          << "第3行";
}

void TstLineGrid::lineFileRefusalsChangeNothing()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, error);
    LineGrid g;
    setUp(g);
    g.setText(0, 1, "KEEP");
    // The line file holds titles, row numbers and cells, so comparing it before and after shows
    // any of them changing.
    const QByteArray before = g.toLineFile();
    QString why;
    QVERIFY(!g.fromLineFile(data, &why));
    QVERIFY2(why.contains(error), qPrintable(why));
    QCOMPARE(g.toLineFile(), before);
}

// A file that is not there, a folder (unreadable whoever runs the test,
// root too), a file of another kind and an empty one: each import says
// what is wrong in the user's words, and the lines stay as they were.
void TstLineGrid::importFilesRefused_data()
{
    QTest::addColumn<bool>("lineFile");
    QTest::addColumn<QString>("file");      // in the test's folder
    QTest::addColumn<QByteArray>("data");   // written to the file first, unless null
    QTest::addColumn<QString>("message");   // %1: the file's path
    // Both imports are held to the same messages for the same bad files.
    for (const bool lineFile : {true, false}) {
        const QString kind = lineFile ? "line file, " : "csv, ";
        // A null array means that no file is written, which is what makes this one missing.
        QTest::newRow(qPrintable(kind + "missing")) << lineFile << "missing.csv" << QByteArray()
                                                    << "文件【%1】不存在，没有导入任何明细。";
        QTest::newRow(qPrintable(kind + "a folder")) << lineFile << "folder.csv" << QByteArray()
                                                     << "【%1】是文件夹而不是文件，没有导入任何明细。";
        QTest::newRow(qPrintable(kind + "a picture"))
            << lineFile << "picture.csv" << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << ui::notImportTextText();
        // Empty but not null, so the test does create the file, with nothing in it.
        QTest::newRow(qPrintable(kind + "empty")) << lineFile << "empty.csv" << QByteArray("") << ui::emptyImportText();
    }
    // The CSV has no field for the row number, so the limit is the five columns and not six.
    QTest::newRow("csv, more fields than columns")
        << false << "wide.csv" << QByteArray("A1,螺丝,个,1,说明,多余\r\n")
        << "第1行有6个栏位，多于明细的5个栏位，无法读取，没有导入任何明细。";
}

void TstLineGrid::importFilesRefused()
{
    QFETCH(bool, lineFile);
    QFETCH(QString, file);
    QFETCH(QByteArray, data);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath(file);
    if (file.startsWith("folder"))
        QVERIFY(QDir(dir.path()).mkdir(file));
    else if (!data.isNull()) {
        // The file is closed at the end of this block, so its bytes are written out before the
        // import opens it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    LineGrid g;
    setUp(g);
    g.setText(0, 1, "KEEP");
    const QByteArray before = g.toLineFile();
    QString why;
    QVERIFY(!(lineFile ? g.importLineFile(path, &why) : g.importCsv(path, &why)));
    // The path is shown with the separators of the platform. Only messages that have a place for
    // it take the argument.
    QCOMPARE(why, message.contains("%1") ? message.arg(QDir::toNativeSeparators(path)) : message);
    QCOMPARE(g.toLineFile(), before);
}

void TstLineGrid::importedNumbersRefused_data()
{
    QTest::addColumn<bool>("lineFile");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("error");
    QTest::newRow("csv, comma as decimal point") << false << QByteArray("数量,NO\n2,P1\n\"1,5\",P2\n")
                                                 << "第3行【数量】栏的“1,5”";
    QTest::newRow("csv by position, infinite") << false << QByteArray("P1,名,个,inf,\r\n") << "第1行【数量】栏";
    QTest::newRow("csv, beyond money") << false << QByteArray("Qty\n1e308\n") << "第2行【数量】栏";
    // The message names the column by the title in the file, Q, and not by the grid's 数量, because
    // in a line file the titles come with the data.
    QTest::newRow("line file, comma as decimal point")
        << true << QByteArray("\"\",a,b,c,Q,e\r\n1,x,,,2,\r\n2,y,,,\"1,5\",\r\n") << "第3行【Q】栏的“1,5”";
    QTest::newRow("line file, not finite") << true << QByteArray("\"\",a,b,c,Q,e\r\n1,x,,,1e400,\r\n")
                                           << "第2行【Q】栏";
}

void TstLineGrid::importedNumbersRefused()
{
    QFETCH(bool, lineFile);
    QFETCH(QByteArray, data);
    QFETCH(QString, error);
    LineGrid g;
    setUp(g);
    g.setText(0, 1, "KEEP");
    g.setText(0, 4, "7.00");
    // Taken with a quantity in the grid, so a number overwritten before the fault was found would
    // show.
    const QByteArray before = g.toLineFile();
    QString why;
    QVERIFY(!(lineFile ? g.fromLineFile(data, &why) : g.fromCsv(data, &why)));
    QVERIFY2(why.contains(error), qPrintable(why));
    QCOMPARE(g.toLineFile(), before);
}

void TstLineGrid::importedThousandsSeparators()
{
    LineGrid g;
    setUp(g);
    QString error;
    QVERIFY2(g.fromCsv("数量,NO\n\"1,234.5\",P1\n\"12,345,678\",P2\n", &error), qPrintable(error));
    // Read through number(), so this checks the value behind the cell and not how its text is
    // written.
    QCOMPARE(g.number(0, 4), std::optional<double>(1234.5));
    QCOMPARE(g.number(1, 4), std::optional<double>(12345678.0));
    QVERIFY2(g.fromLineFile("\"\",a,b,c,Q,e\r\n1,x,,,\"1,234.5\",\r\n", &error), qPrintable(error));
    QCOMPARE(g.number(0, 4), std::optional<double>(1234.5));
}

void TstLineGrid::lineFileOfThousandsOfLines()
{
    // Every cell as the file holds it, the row numbers too, the titles; as
    // many rows as lines, whatever the grid held before.
    const QList<QStringList> lines = sampleLines(4000);
    LineGrid g;
    setUp(g);
    g.setText(0, 1, "OLD");
    // More rows than the file has lines, so that rows left over from before would show in the
    // count.
    g.ensureRows(5000);
    // Holds pairs one after the other: the lines or bytes done at even places, the total at odd
    // ones.
    QList<qint64> told;
    QString error;
    QVERIFY2(g.fromLineFile(sampleFile(lines), &error,
                            [&](qint64 done, qint64 total) {
                                told << done << total;
                                // Returning true lets the reading go on; false stops it, as in
                                // lineFileReadStoppedChangesNothing.
                                return true;
                            }),
             qPrintable(error));
    QCOMPARE(g.rowCount(), 4000);
    for (int r = 0; r < 4000; ++r)
        for (int c = 0; c < g.columnCount(); ++c)
            QCOMPARE(g.text(r, c), lines.at(r).at(c));
    QCOMPARE(g.column(2).title, QString("名称"));
    // The whole grid written back is the file again.
    QCOMPARE(g.toLineFile(), QByteArray("\xEF\xBB\xBF") + sampleFile(lines));
    // Progress was told as the lines went by, never past the total.
    QVERIFY(told.size() >= 6);
    // Steps from pair to pair. From the second pair on, the amount done must have grown since the
    // report before.
    for (int i = 0; i + 1 < told.size(); i += 2) {
        QVERIFY(told.at(i) <= told.at(i + 1));
        if (i >= 2)
            QVERIFY(told.at(i) > told.at(i - 2));
    }

    // The same file read apart: the grid is not touched until put in place.
    LineGrid h;
    setUp(h);
    h.setText(1, 4, "9.00");
    const QByteArray before = h.toLineFile();
    LineGrid::LineFileContent content;
    // Reading needs the grid only for its columns; the lines go into content, and putLineFile is
    // the step that changes the grid.
    QVERIFY(h.readLineFile(sampleFile(lines), content, &error));
    QCOMPARE(content.rows.size(), 4000);
    // The titles include the empty one over the row numbers, so the last of the five columns is at
    // 5.
    QCOMPARE(content.titles.at(5), QString("备注"));
    QCOMPARE(h.toLineFile(), before);
    h.putLineFile(content);
    // Reading apart and putting in place must come to the same as fromLineFile in one go.
    QCOMPARE(h.toLineFile(), g.toLineFile());
}

void TstLineGrid::lineFileReadStoppedChangesNothing()
{
    LineGrid g;
    setUp(g);
    g.setText(0, 1, "KEEP");
    g.setText(2, 4, "3.00");
    g.setColumnTitle(1, "原编号");
    const QByteArray before = g.toLineFile();
    // The callback stops the reading at its first call for 1, and for 3 after letting it go on
    // twice, so both an immediate stop and one under way are tried.
    for (const int stopAt : {1, 3}) {
        int calls = 0;
        // Filled beforehand, so that the check for an empty text below proves that a stop clears
        // it.
        QString error = "unchanged";
        QVERIFY(!g.fromLineFile(sampleFile(sampleLines(5000)), &error, [&](qint64, qint64) { return ++calls < stopAt; }));
        // Once it was told to stop, the reader must not ask again.
        QCOMPARE(calls, stopAt);
        QVERIFY2(error.isEmpty(), qPrintable(error));  // stopped, no fault
        QCOMPARE(g.toLineFile(), before);
        QCOMPARE(g.rowCount(), 3);
        // The file has another title for this column, so a title put in too early would show here.
        QCOMPARE(g.column(1).title, QString("原编号"));
    }
}

void TstLineGrid::lineFileLateBadLineChangesNothing()
{
    // A fault far down a long file is found before anything changes.
    QList<QStringList> lines = sampleLines(3000);
    // Line 2500 a field too few; every fifth line before it holds a line
    // break, so it starts on line 1 + 2500 + 499 of the file.
    lines[2499].removeLast();
    LineGrid g;
    setUp(g);
    g.setText(0, 1, "KEEP");
    const QByteArray before = g.toLineFile();
    QString error;
    // The callback lets the reading go on throughout, so the refusal can only come from the short
    // line.
    QVERIFY(!g.fromLineFile(sampleFile(lines), &error, [](qint64, qint64) { return true; }));
    QVERIFY2(error.contains("第3000行有5个栏位，应为6个"), qPrintable(error));
    QCOMPARE(g.toLineFile(), before);

    QByteArray broken = sampleFile(sampleLines(3000));
    // After the opening quote, the four pairs of quotes each read as one quote inside the field,
    // so the field is still open when the data ends.
    broken.append("3001,\"open,\"\",\"\",\"\",\"\"\r\n");
    QVERIFY(!g.fromLineFile(broken, &error));
    QVERIFY2(error.contains("第3602行的引号不成对"), qPrintable(error));  // 1 + 3001 + 600
    QCOMPARE(g.toLineFile(), before);
}

void TstLineGrid::cellLockPerRow()
{
    LineGrid g;
    setUp(g);
    g.setEditMode(true);
    // Row 1 keeps its number and unit (a line linked to an order).
    g.setCellLock([](int row, int col) { return !(row == 1 && (col == 1 || col == 3)); });
    // The lock returns true where the cell may be edited, so row 0 stays as the columns have it.
    QVERIFY(g.isCellEditable(0, 1));
    QVERIFY(!g.isCellEditable(1, 1));
    QVERIFY(!g.isCellEditable(1, 3));
    QVERIFY(g.isCellEditable(1, 4));
    // The flags follow the lock too, so the view does not open an editor on a locked cell.
    QVERIFY(!(g.model()->flags(g.model()->index(1, 1)) & Qt::ItemIsEditable));
    QVERIFY(g.model()->flags(g.model()->index(1, 4)) & Qt::ItemIsEditable);
    // The lock never opens what the column or the mode shuts.
    QVERIFY(!g.isCellEditable(0, 2));
    g.setEditMode(false);
    QVERIFY(!g.isCellEditable(0, 1));
}

void TstLineGrid::typedColumns()
{
    LineGrid g;
    // Here the columns are Item 1, Number 2, Date 3, YesNo 4 and List 5, after the row numbers in
    // column 0.
    g.setColumns({{"ItemNo", "商品编号", LineColumnType::Item, 0, true, 80},
                  {"Qty", "数量", LineColumnType::Number, 2, true, 60},
                  {"NeedDate", "答交日期", LineColumnType::Date, 0, true, 80},
                  {"FL", "返利", LineColumnType::YesNo, 0, true, 40},
                  {"Kind", "类别", LineColumnType::List, 0, true, 60}});
    g.setEditMode(true);
    QStringList checked;
    g.setCellCheck(4, [&](int, int, const QString &typed, const QString &) {
        checked << typed;
        return LineGrid::EditResult::Accept;
    });
    // Numbers with thousands separators.
    QVERIFY(g.commitCell(0, 2, "1,234.5"));
    QCOMPARE(g.text(0, 2), QString("1234.50"));
    // Dates are kept as yyyy-MM-dd; other text stays for the save to refuse.
    QVERIFY(g.commitCell(0, 3, "2026/1/5"));
    // The month and day are filled up to two digits: 2026/1/5 becomes 2026-01-05.
    QCOMPARE(g.text(0, 3), QString("2026-01-05"));
    // Eight digits without separators are read as year, month and day.
    QVERIFY(g.commitCell(0, 3, "20260207"));
    QCOMPARE(g.text(0, 3), QString("2026-02-07"));
    QVERIFY(g.commitCell(0, 3, "soon"));
    QCOMPARE(g.text(0, 3), QString("soon"));
    // Y/N is a check box: ticking it commits "Y" through the column's check.
    QAbstractItemModel *m = g.model();
    const QModelIndex yn = m->index(0, 4);
    QVERIFY(m->flags(yn) & Qt::ItemIsUserCheckable);
    // The cell is still empty here, and empty shows as not ticked.
    QCOMPARE(m->data(yn, Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QVERIFY(m->setData(yn, Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(g.text(0, 4), QString("Y"));
    QCOMPARE(m->data(yn, Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QVERIFY(m->setData(yn, Qt::Unchecked, Qt::CheckStateRole));
    // Taking the tick away writes N; it does not make the cell empty again.
    QCOMPARE(g.text(0, 4), QString("N"));
    QCOMPARE(checked, (QStringList{"Y", "N"}));
    g.setEditMode(false);
    // In browse mode the model refuses the tick and leaves both the text and the check alone.
    QVERIFY(!m->setData(yn, Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(g.text(0, 4), QString("N"));
    // A fixed list offers the same values on every row.
    g.setFixedList(5, {"是", "否"});
    QCOMPARE(g.choices(0, 5), (QStringList{"是", "否"}));
    QCOMPARE(g.choices(3, 5), (QStringList{"是", "否"}));
    // The editors of the types.
    g.setEditMode(true);
    g.show();
    g.moveToCell(0, 3);
    g.edit(m->index(0, 3));
    // Opening a cell of the date column brings up a date box, not a line edit.
    QVERIFY(g.findChild<QDateEdit *>("LineGridDate"));
}

// A date typed into a date cell as people type it: the first key opens the
// cell's box, which takes the whole date typed; Enter puts the date in the
// cell, or, after a refusal, the date the cell had.
void TstLineGrid::typedDateCell_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("message");
    // The keys and the expected cell come from this one value, so a change of day during the run
    // does not matter.
    const QDate y = QDate::currentDate().addDays(-1);
    QTest::newRow("the day before without separators") << y.toString("yyyyMMdd") + "{enter}"
                                                       << y.toString("yyyy-MM-dd") << "";
    QTest::newRow("the day before with separators") << y.toString("yyyy-MM-dd") + "{enter}"
                                                    << y.toString("yyyy-MM-dd") << "";
    QTest::newRow("the day before written short") << y.toString("yyyy/M/d") + "{enter}"
                                                  << y.toString("yyyy-MM-dd") << "";
    // The box takes the keys but there is no such day: one message is shown, and the cell keeps
    // the date it had.
    QTest::newRow("30 February") << "2026-02-30{enter}" << "2026-12-01" << ui::impossibleDateText("2026-02-30");
}

void TstLineGrid::typedDateCell()
{
    QFETCH(QString, keys);
    QFETCH(QString, cell);
    QFETCH(QString, message);
    ui::installDateEntryGuard();
    // Set up before the typing, so that it holds the messages shown from the first key on.
    ui::MessageRecorder rec;
    LineGrid g;
    g.setColumns({{"ItemNo", "商品编号", LineColumnType::Item, 0, true, 80},
                  {"NeedDate", "答交日期", LineColumnType::Date, 0, true, 100}});
    g.setEditMode(true);
    g.setText(0, 2, "2026-12-01");
    g.resize(400, 200);
    g.show();
    g.activateWindow();
    // Active and not just exposed, because the focus checked below needs an active window.
    QVERIFY(QTest::qWaitForWindowActive(&g));
    g.setFocus();
    g.moveToCell(0, 2);
    // The first key goes to the grid and opens the cell's box.
    QTest::keyClick(&g, keys.at(0).toLatin1());
    auto *box = g.findChild<QDateEdit *>("LineGridDate");
    QVERIFY(box);
    // The box must have the focus at once, or the following keys of the date would go to the grid.
    QVERIFY(box->hasFocus());
    // The first key was already given to the grid and must have reached the box as the first
    // digit, so the typing goes on from the second.
    test::typeIntoDateBox(box, keys.mid(1));
    QCOMPARE(rec.messages.size(), message.isEmpty() ? 0 : 1);
    // Without a message the last one is expected to be empty, so this holds for the accepted dates
    // as well.
    QCOMPARE(rec.last(), message);
    QTRY_COMPARE(g.text(0, 2), cell);
}

void TstLineGrid::refusedValueStaysInTheCell()
{
    LineGrid g;
    setUp(g);
    g.setEditMode(true);
    int committed = 0;
    connect(&g, &LineGrid::cellCommitted, &g, [&] { ++committed; });
    // Refuse differs from Clear and Revert in what stays behind: the typed text is left in the
    // cell for the user to correct, yet commitCell returns false and cellCommitted is not sent.
    g.setCellCheck(1, [](int, int, const QString &, const QString &) { return LineGrid::EditResult::Refuse; });
    QVERIFY(!g.commitCell(0, 1, "NOPE"));
    QCOMPARE(g.text(0, 1), QString("NOPE"));
    QCOMPARE(committed, 0);

    // Through the editor: the cursor stays and the editor opens again.
    g.resize(600, 300);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    g.setFocus();
    g.moveToCell(1, 1);
    g.edit(g.currentIndex());
    auto *edit = g.findChild<QLineEdit *>("LineGridEdit");
    QVERIFY(edit);
    edit->setText("BAD");
    QTest::keyClick(edit, Qt::Key_Return);
    QTRY_COMPARE(g.text(1, 1), QString("BAD"));
    // Enter would have moved on to column 3 after an accepted value.
    QCOMPARE(g.currentLine(), 1);
    QCOMPARE(g.currentColumn(), 1);
    // The editor is opened again after the refusal, possibly a little later, so the test waits for
    // a widget on the cell.
    QTRY_VERIFY(g.indexWidget(g.model()->index(1, 1)) != nullptr);
}

void TstLineGrid::hideColumnByUserWritesColN()
{
    QTemporaryDir dir;
    login().ExePath = dir.path() + "/";
    LineGrid g;
    setUp(g);
    g.setEditMode(true);
    g.hideColumnByUser(4, true, "FrmTest");
    QVERIFY(!g.isColumnShown(4));
    QVERIFY(!g.isCellEditable(0, 4));
    // The width is written at the moment the user hides the column, without waiting for the form
    // to be saved.
    QCOMPARE(IniFile(login().ExePath).readString("FrmTest", "Col4"), QString("0"));
    g.hideColumnByUser(4, false, "FrmTest");
    QVERIFY(g.isColumnShown(4));
    // Showing the column brings back the width it had in setUp, 60, and the same key is
    // overwritten with it.
    QCOMPARE(g.columnWidth(4), 60);
    QVERIFY(g.isCellEditable(0, 4));
    QCOMPARE(IniFile(login().ExePath).readString("FrmTest", "Col4"), QString("60"));
    // A second grid of a form keeps its own keys.
    g.hideColumnByUser(5, true, "FrmTest", "AGrid2Col");
    // The last argument takes the place of Col in front of the column number.
    QCOMPARE(IniFile(login().ExePath).readString("FrmTest", "AGrid2Col5"), QString("0"));
    // The session outlives this test while the folder is removed with it, so the path must not
    // stay behind.
    login().ExePath.clear();
}

KELVO_TEST_MAIN(TstLineGrid)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_linegrid.moc"
