// KELVO_DB_TEST
// The data grid's exports (.xlsx, text, delimited) and the progress window
// (its bar and 取消).
#include "datagridcases.h"

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::datagridtest;
using kelvo::ui::DataGrid;
using kelvo::ui::GridColumn;

// Fills grids with small known rows, exports them into the shared directory dir and reads the
// files back, as bytes, as unzipped parts or through small parsers, to compare them with what was
// put in. Each export test builds its own grids and uses its own file names there, so none depends
// on another having run. The last two tests do no real work: they step the progress window by hand
// and check its bar, its button and what setProgress returns. The progress hook is shared by the
// windows rather than owned by one, so the test that sets it also clears it.
class TestDataGridExport : public DataGridCases {
    Q_OBJECT

private slots:
    void initTestCase() { DataGridCases::initTestCase(); }
    void cleanupTestCase() { DataGridCases::cleanupTestCase(); }

    // Hides one column and moves another before exporting, so a writer that used the order of the
    // fields instead of the order shown would put titles and values under the wrong letters.
    void xlsxHasVisibleColumnsInOrderWithTypes()
    {
        DataGrid g;
        // The second row repeats each kind of value in its awkward form: a negative number, a date
        // with a time, Chinese text and a zero, while the first has a null text and a number-like
        // text with leading zeros.
        g.setRows({"ItemNo", "Secret", "Quantity", "BillDate", "Note", "Count"},
                  {{"00123", "x", 12.5, "2024-03-15", QVariant(QMetaType(QMetaType::QString)), 7},
                   {"A-9", "y", -1.25, "2024-12-01 10:30:00", "备注", 0}});
        QList<GridColumn> cols;
        for (const QString &f : g.fieldNames()) {
            GridColumn c;
            c.fieldName = f;
            c.title = f + QStringLiteral("标题");
            cols << c;
        }
        // Index 1 is Secret. Six fields less this one leave five columns, A to E, which is why F1
        // must be missing further down.
        cols[1].visible = false;
        g.setColumns(cols);
        // The shown order becomes Note, ItemNo, Quantity, BillDate, Count. ItemNo is therefore in
        // column B although it is the first field.
        g.moveColumn(g.columnIndex("Note"), 0);
        // A row other than the first is made current, so that an export which walks the grid and
        // forgets to go back is noticed.
        g.setCurrentRow(1);
        const QString file = dir.filePath("out.xlsx");
        QVERIFY(ui::TExportExcel().ExportGridToExcel(&g, file));
        QCOMPARE(g.currentRow(), 1);
        const auto cells = readSheet(file);
        // Titles: visible columns in the order shown, closed up.
        QCOMPARE(cells.value("A1").value, QStringLiteral("Note标题"));
        QCOMPARE(cells.value("B1").value, QStringLiteral("ItemNo标题"));
        QCOMPARE(cells.value("C1").value, QStringLiteral("Quantity标题"));
        QCOMPARE(cells.value("D1").value, QStringLiteral("BillDate标题"));
        QCOMPARE(cells.value("E1").value, QStringLiteral("Count标题"));
        QVERIFY(!cells.contains("F1"));
        // Text keeps its leading zeros; numbers are numbers; dates are date serials.
        QCOMPARE(cells.value("B2").type, QStringLiteral("s"));
        QCOMPARE(cells.value("B2").value, QStringLiteral("00123"));
        QCOMPARE(cells.value("C2").type, QString());
        QCOMPARE(cells.value("C2").value.toDouble(), 12.5);
        QCOMPARE(cells.value("C3").value.toDouble(), -1.25);
        QCOMPARE(cells.value("E2").value.toDouble(), 7.0);
        QCOMPARE(cells.value("D2").type, QString());
        // Serials count days from 1899-12-30, so 2024-03-15 must come out as 45366. The source
        // value is a text, which means the export has to recognise it as a date.
        QCOMPARE(cells.value("D2").value.toDouble(), double(QDate(1899, 12, 30).daysTo(QDate(2024, 3, 15))));
        // The time is the fraction of a day: 10:30 is 10.5 / 24 = 0.4375, giving 45627.4375. The
        // comparison allows a tolerance because the value passes through decimal text.
        QVERIFY(std::abs(cells.value("D3").value.toDouble() -
                         (QDate(1899, 12, 30).daysTo(QDate(2024, 12, 1)) + 10.5 / 24)) < 1e-6);
        QVERIFY(!cells.contains("A2"));  // null: empty cell
        QCOMPARE(cells.value("A3").value, QStringLiteral("备注"));
        const QString styles = unzipMember(file, "xl/styles.xml");
        QVERIFY(styles.contains(QStringLiteral("formatCode=\"yyyy-m-d\"")));
        QVERIFY(styles.contains(QStringLiteral("numFmtId=\"49\"")));  // "@", the text format
        // A date is stored as a plain number, so only its style tells it from a quantity; with the
        // same style it would show as 45366.
        QVERIFY(cells.value("D2").style != cells.value("C2").style);

        // An empty result gives the title row only.
        DataGrid empty;
        empty.setRows({"ItemNo", "Quantity"}, {});
        const QString file2 = dir.filePath("empty.xlsx");
        QVERIFY(empty.exportTo(file2, DataGrid::ExportFormat::Xlsx));
        const auto cells2 = readSheet(file2);
        // Two cells are the two titles. No columns were set on this grid, so the titles are the
        // field names themselves.
        QCOMPARE(cells2.size(), 2);
        QCOMPARE(cells2.value("A1").value, QStringLiteral("ItemNo"));

        // A file that cannot be written is reported.
        ui::MessageRecorder rec;
        // The parent directory does not exist, so the file cannot be created. The recorder has to
        // be in place before the call, as it collects the message the export would show.
        QVERIFY(!ui::TExportExcel().ExportGridToExcel(&g, dir.filePath("no/such/dir/x.xlsx")));
        QCOMPARE(rec.messages.size(), 1);
        QCOMPARE(rec.lastIcon(), ui::MsgIcon::Warning);
    }

    void textExports()
    {
        DataGrid g;
        g.setRows({"A", "B"}, {{"x,1", 2}, {"<y>", 3}});
        const QString csv = dir.filePath("g.csv");
        QVERIFY(g.exportTo(csv, DataGrid::ExportFormat::Csv));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The literal is split after \xBF because a hex escape takes in every hex digit that
        // follows, and the A of the title would become part of it. Only the value with the comma
        // is quoted; <y> needs no quoting here, and each line ends in CR LF, the last one too.
        QCOMPARE(QString::fromUtf8(f.readAll()), QString::fromUtf8("\xEF\xBB\xBF" "A,B\r\n\"x,1\",2\r\n<y>,3\r\n"));
        const QString htm = dir.filePath("g.htm");
        QVERIFY(g.exportTo(htm, DataGrid::ExportFormat::Html));
        QFile h(htm);
        QVERIFY(h.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(h.readAll()).contains("<td>&lt;y&gt;</td>"));

        // .xls: an XML spreadsheet with the same cell types as the .xlsx export.
        DataGrid x;
        x.setRows({"ItemNo", "Quantity", "BillDate"}, {{"00123", 12.5, "2024-03-15"}, {"<&>", QVariant(), "2024-03-16"}});
        const QString xls = dir.filePath("g.xls");
        QVERIFY(x.exportTo(xls, DataGrid::ExportFormat::Xls));
        QFile xf(xls);
        QVERIFY(xf.open(QIODevice::ReadOnly));
        const QString xml = QString::fromUtf8(xf.readAll());
        // The text cell names a style and the String type, which keeps 00123 from turning into
        // 123; the number below has neither.
        QVERIFY(xml.contains("<Cell ss:StyleID=\"t\"><Data ss:Type=\"String\">00123</Data></Cell>"));
        QVERIFY(xml.contains("<Cell><Data ss:Type=\"Number\">12.5</Data></Cell>"));
        QVERIFY(xml.contains("<Data ss:Type=\"DateTime\">2024-03-15T00:00:00.000</Data>"));
        QVERIFY(xml.contains("&lt;&amp;&gt;"));
        // The checks above look at fragments only. Reading to the end shows that the whole
        // document is well-formed, including the escaped <&> and the row with a null quantity.
        QXmlStreamReader r(xml);
        while (!r.atEnd())
            r.readNext();
        QVERIFY2(!r.hasError(), qPrintable(r.errorString()));
    }

    // A cell that a spreadsheet would run as a formula is written as text;
    // separators, quotes and line breaks inside values stay inside their
    // cell in both delimited exports; numbers (also negative ones) stay
    // numbers. Read back by a reader of quoted delimited text.
    void delimitedExportsKeepCellsAndRunNothing()
    {
        // The first five begin with a character that can start a formula, tab included. The next
        // three carry a separator, a line break and quotes inside, and the last already begins
        // with an apostrophe before an equals sign.
        const QStringList texts{"=HYPERLINK(\"http://x.example\",\"点击\")", "+1+2", "-2+3", "@SUM(A1)",
                                "\tTab", "a\tb", "line1\nline2", "say \"hi\", ok", "'=kept"};
        QList<QVariantList> rows;
        for (const QString &t : texts)
            rows << QVariantList{t, -12.5};
        DataGrid g;
        g.setRows({"PartnerName", "Amount"}, rows);
        // Reads one character at a time, with quoted telling whether separators and line breaks
        // belong to the field. A file that cannot be opened gives no lines, which fails the count
        // below. A line is added only at its line feed, so a last line without one would be
        // missing from the result.
        const auto readBack = [](const QString &file, QChar sep) {
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly))
                return QList<QStringList>();
            QString text = QString::fromUtf8(f.readAll());
            if (text.startsWith(QChar(0xFEFF)))
                text.remove(0, 1);
            QList<QStringList> lines;
            QStringList fields;
            QString field;
            bool quoted = false;
            for (int i = 0; i < text.size(); ++i) {
                const QChar c = text.at(i);
                if (quoted) {
                    // Two quotes inside a quoted field stand for one, and the second is skipped.
                    // So "say ""hi"", ok" reads back as say "hi", ok, with its comma still in the
                    // field.
                    if (c == '"' && i + 1 < text.size() && text.at(i + 1) == '"')
                        field += '"', ++i;
                    else if (c == '"')
                        quoted = false;
                    else
                        field += c;
                } else if (c == '"') {
                    quoted = true;
                } else if (c == sep) {
                    fields << field, field.clear();
                } else if (c == '\r') {
                } else if (c == '\n') {
                    // The last field of a line has no separator after it, so it is closed here,
                    // before the line is stored.
                    fields << field, field.clear();
                    lines << fields, fields.clear();
                } else {
                    field += c;
                }
            }
            return lines;
        };
        for (const auto &[format, sep] : {std::pair{DataGrid::ExportFormat::Csv, QChar(',')},
                                          std::pair{DataGrid::ExportFormat::Text, QChar('\t')}}) {
            const QString file = dir.filePath(format == DataGrid::ExportFormat::Csv ? "f.csv" : "f.txt");
            QVERIFY(g.exportTo(file, format));
            const QList<QStringList> lines = readBack(file, sep);
            // One line for the titles and one for each text. Had line1\nline2 been written without
            // quotes, there would be one more.
            QCOMPARE(lines.size(), texts.size() + 1);
            QCOMPARE(lines.at(0), (QStringList{"PartnerName", "Amount"}));
            for (int i = 0; i < texts.size(); ++i) {
                QCOMPARE(lines.at(i + 1).size(), 2);
                const QString cell = lines.at(i + 1).at(0);
                const QString t = texts.at(i);
                // A text that already begins with an apostrophe and a formula sign counts too:
                // '=kept is written as ''=kept. Without the second apostrophe it would read the
                // same as an exported =kept.
                const bool formula = QStringLiteral("=+-@\t").contains(t.front()) ||
                                     (t.startsWith('\'') && QStringLiteral("=+-@").contains(t.at(1)));
                QCOMPARE(cell, formula ? QStringLiteral("'") + t : t);
                // The amount begins with a minus sign yet gets no apostrophe, because it is a
                // number: -12.5 stays as displayed, while the text -2+3 becomes '-2+3.
                QCOMPARE(lines.at(i + 1).at(1), g.displayText(i, 1));
                QVERIFY(lines.at(i + 1).at(1).startsWith('-'));
            }
        }
    }

    // An export that fails (here: the disk is full past a few bytes) says
    // why and keeps the older file of that name whole; a file written is
    // its owner's alone.
    void failedExportKeepsTheOlderFile()
    {
        DataGrid g;
        QList<QVariantList> rows;
        // Enough rows to take the output past the 512 bytes allowed below, so the write fails part
        // of the way through rather than not at all.
        for (int i = 0; i < 200; ++i)
            rows << QVariantList{QStringLiteral("客户%1").arg(i), i * 1.5};
        g.setRows({"CustomerName", "Amount"}, rows);
        for (const DataGrid::ExportFormat format :
             {DataGrid::ExportFormat::Csv, DataGrid::ExportFormat::Xlsx, DataGrid::ExportFormat::Xls}) {
            const QString file = dir.filePath("older." + DataGrid::exportSuffix(format));
            {
                QFile f(file);
                QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write("the older export");
            }
            {
                // The limit is held for this block only; the same export has to succeed once it is
                // gone.
                const test::FileSizeLimit full(512);
                QVERIFY(!g.exportTo(file, format));
            }
            // Only the first six characters are compared, so the message may go on with further
            // detail.
            QCOMPARE(g.errorString().left(6), QStringLiteral("磁盘空间不足"));
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("the older export"));
            QVERIFY(g.exportTo(file, format));
            // Qt reports the owner's rights and those of the current user separately, hence four
            // flags for read and write. A right for the group or for others would make the
            // comparison fail.
            QCOMPARE(QFileInfo(file).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                        QFileDevice::ReadUser | QFileDevice::WriteUser);
        }
        // Neither the failed nor the successful exports may leave a hidden working file behind.
        // Names that begin with a dot are listed only with QDir::Hidden.
        QCOMPARE(QDir(dir.path()).entryList({".older*"}, QDir::Files | QDir::Hidden), QStringList());
    }

    // Each type a list window offers writes the format its suffix names;
    // the XML spreadsheet keeps the .xls name and is not offered.
    void offeredExportTypesWriteTheirOwnFormat()
    {
        DataGrid g;
        g.setRows({"ItemNo", "Quantity"}, {{"门市仓", 12.5}});
        struct Expect {
            const char *suffix;
            QByteArray head;  // the file's first bytes
        };
        // The order counts: entry i is compared with the i-th type offered. PK is how a zip
        // archive begins, and an .xlsx file is one.
        const QList<Expect> expected{{"xlsx", "PK"},
                                     {"csv", "\xEF\xBB\xBF" "ItemNo,Quantity"},
                                     {"htm", "<html"},
                                     {"rtf", "{\\rtf1"},
                                     {"txt", "\xEF\xBB\xBF" "ItemNo\tQuantity"}};
        const auto &types = DataGrid::exportTypes();
        // This comes before the loop because expected is indexed by the position in types; a type
        // added without an entry here stops the test at this point.
        QCOMPARE(types.size(), expected.size());
        for (int i = 0; i < types.size(); ++i) {
            const auto &t = types.at(i);
            QCOMPARE(t.suffix, QString::fromLatin1(expected[i].suffix));
            QCOMPARE(DataGrid::exportSuffix(t.format), t.suffix);
            QVERIFY2(t.filter.endsWith(QStringLiteral("(*.%1)").arg(t.suffix)), qPrintable(t.filter));
            const QString file = dir.filePath("offered." + t.suffix);
            QVERIFY2(g.exportTo(file, t.format), qPrintable(g.errorString()));
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY2(f.readAll().startsWith(expected[i].head), expected[i].suffix);
        }
        // An .xlsx file can keep its texts in a shared table apart from the sheet, so the Chinese
        // text is looked for there.
        QVERIFY(unzipMember(dir.filePath("offered.xlsx"), "xl/sharedStrings.xml").contains(QStringLiteral("门市仓")));
        QCOMPARE(DataGrid::exportSuffix(DataGrid::ExportFormat::Xls), QStringLiteral("xls"));
        QVERIFY(g.exportTo(dir.filePath("offered.xls"), DataGrid::ExportFormat::Xls));
        QFile xls(dir.filePath("offered.xls"));
        QVERIFY(xls.open(QIODevice::ReadOnly));
        QVERIFY(xls.readAll().startsWith("<?xml"));
    }


    void progressWindow()
    {
        ui::TfrmWait w;
        w.showNow();
        QVERIFY(w.isVisible());
        // Drawn before the work starts, not only mapped.
        QVERIFY(w.windowHandle() && w.windowHandle()->isExposed());
        QCOMPARE(w.Label1->text(), QStringLiteral("作业处理中，敬请稍候......."));
        QVERIFY(w.panelCaption()->isHidden());
        // close() returns false when the window refuses the close event.
        QVERIFY(!w.close());  // the user cannot close it
        QVERIFY(w.isVisible());
        {
            // A caption given to the window brings up the caption panel, which stays hidden in the
            // plain window above.
            ui::WaitWindow wait(nullptr, QStringLiteral("正在执行备份，请稍候..."));
            QVERIFY(wait.window()->isVisible());
            QCOMPARE(wait.window()->panelCaption()->text(), QStringLiteral("正在执行备份，请稍候..."));
            QVERIFY(!wait.window()->panelCaption()->isHidden());
        }
        QVERIFY(!QApplication::topLevelWidgets().contains(nullptr));
    }

    void progressWindowThatCanBeCancelled()
    {
        {
            // Without asking for it there is no 取消, and steps never stop.
            ui::WaitWindow plain(nullptr, QStringLiteral("正在计算，请稍候..."));
            QVERIFY(plain.window()->CancelButton->isHidden());
            QVERIFY(plain.window()->Progress->isHidden());
            QVERIFY(plain.window()->setProgress(3, 10));
            QVERIFY(plain.window()->Progress->isVisible());
            // The bar runs in thousandths of the total: 3 of 10 is 300.
            QCOMPARE(plain.window()->Progress->value(), 300);
            // The click is sent by code although the button is hidden. It must leave no mark: the
            // next step still returns true and cancelled() stays false.
            plain.window()->CancelButton->click();
            QVERIFY(plain.window()->setProgress(4, 10));
            QVERIFY(!plain.window()->cancelled());
        }
        {
            ui::WaitWindow wait(nullptr, QStringLiteral("正在导入明细，请稍候..."), true);
            ui::TfrmWait *w = wait.window();
            QCOMPARE(w->windowModality(), Qt::ApplicationModal);
            QVERIFY(w->CancelButton->isVisible());
            QVERIFY(w->CancelButton->isEnabled());
            QCOMPARE(w->CancelButton->text(), QStringLiteral("取消"));
            QVERIFY(w->Progress->isHidden());  // until the first step
            // The hook sees every step, the window at hand, before the clicks.
            QList<qint64> seen;
            // The hook is static and so is called for any progress window, which is why it checks
            // that it was handed this one. It records each step as a pair of done and total.
            ui::TfrmWait::setProgressHook([&](ui::TfrmWait *hw, qint64 done, qint64 total) {
                QCOMPARE(hw, w);
                seen << done << total;
                if (done == 5)
                    hw->CancelButton->click();
            });
            QVERIFY(w->setProgress(0, 10));
            QVERIFY(w->setProgress(4, 10));
            // The step during which the click comes already returns false, so setProgress has to
            // look for the cancel after running the hook, not before.
            QVERIFY(!w->setProgress(5, 10));  // 取消 clicked at step 5
            QVERIFY(w->cancelled());
            // Once cancelled, the window keeps refusing steps, but it still calls the hook and
            // moves the bar, as the last pair in seen and the value 600 show.
            QVERIFY(!w->setProgress(6, 10));
            // Cleared before the block ends, since the hook refers to seen and w, which end with
            // it; a later setProgress would otherwise use them.
            ui::TfrmWait::setProgressHook({});
            QCOMPARE(seen, (QList<qint64>{0, 10, 4, 10, 5, 10, 6, 10}));
            QCOMPARE(w->Progress->value(), 600);
            QVERIFY(w->Progress->isVisible());
        }

        // Past the point of no return the button stays, disabled, and a
        // click on it asks nothing (a window of another work: the one
        // stopped above has ended).
        ui::WaitWindow late(nullptr, QString(), true);
        late.window()->setCancellable(false);
        QVERIFY(late.window()->CancelButton->isVisible());
        QVERIFY(!late.window()->CancelButton->isEnabled());
        late.window()->CancelButton->click();
        QVERIFY(late.window()->setProgress(1, 2));
        QVERIFY(!late.window()->cancelled());
        // Totals beyond an int are shown in proportion.
        QVERIFY(late.window()->setProgress(qint64(3) << 40, qint64(4) << 40));
        QCOMPARE(late.window()->Progress->value(), 750);
    }
};

KELVO_TEST_MAIN(TestDataGridExport)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_datagridexport.moc"
