// Qt's file dialog as the program shows it: Qt's own dialog (never the
// desktop's), its file list with Chinese column titles, types and sizes,
// and dates as yyyy-MM-dd HH:mm.
#include "platform/qtdialogs.h"
#include "waits.h"

#include <QtTest>
#include <QtWidgets>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

// initTestCase runs once before the tests, so every dialog made here comes after the program's
// dialog set-up.
class TstQtDialogs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ui::localiseQtDialogs(*qApp); }

    void sizeTexts_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("bytes") << qint64(512) << "512 字节";
        // 1536 / 1024 = 1.5, shown with one decimal, while 20 KB below has none and 3 MB reads
        // 3.0.
        QTest::newRow("kilobytes") << qint64(1536) << "1.5 KB";
        QTest::newRow("tens of kilobytes") << qint64(20 * 1024) << "20 KB";
        QTest::newRow("megabytes") << qint64(3 * 1024 * 1024) << "3.0 MB";
    }
    void sizeTexts()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(ui::ChineseFileModel::sizeText(bytes), text);
    }

    void fileListInChinese()
    {
        // The checks below reach into the widgets and model of Qt's own dialog, which a desktop
        // dialog would not offer.
        QVERIFY(QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs));
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("子目录"));
        QFile f(dir.filePath("a.csv"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(2048, 'x'));
        f.close();
        // Single-digit month, hour and minute show whether the date column pads with zeros.
        const QDateTime stamp(QDate(2030, 1, 15), QTime(9, 5));
        // The time is set on a second opening, after the written bytes are flushed, since a later
        // write would replace it. ReadWrite keeps the 2048 bytes; WriteOnly would truncate them.
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(stamp, QFileDevice::FileModificationTime));
        f.close();

        QFileDialog dlg(nullptr, QString(), dir.path(), QStringLiteral("CSV文件 (*.csv)"));
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        auto *model = qobject_cast<ui::ChineseFileModel *>(dlg.proxyModel());
        QVERIFY2(model, "every file dialog lists through the Chinese model");
        QStringList titles;
        for (int c = 0; c < 4; ++c)
            titles << model->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles, (QStringList{"名称", "大小", "类型", "修改日期"}));
        auto *tree = dlg.findChild<QTreeView *>(QStringLiteral("treeView"));
        QVERIFY(tree);
        QCOMPARE(tree->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("大小"));
        QVERIFY(tree->header()->sectionSize(3) >= tree->fontMetrics().horizontalAdvance("2030-01-15 09:05"));

        // Returns columns 1 to 3 of the named row, so at(0) is the size, at(1) the type and at(2)
        // the date. An empty list means the name is not listed.
        auto row = [&](const QString &name) -> QStringList {
            const QModelIndex root = tree->rootIndex();
            for (int r = 0; r < model->rowCount(root); ++r) {
                if (model->index(r, 0, root).data().toString() != name)
                    continue;
                QStringList cells;
                for (int c = 1; c < 4; ++c)
                    cells << model->index(r, c, root).data().toString();
                return cells;
            }
            return {};
        };
        // The file system model fills its list in the background, so the row may come late. The
        // wait also guards the at() calls below, which must not run on an empty list.
        QTRY_VERIFY_WITH_TIMEOUT(!row("a.csv").isEmpty(), test::kWorkWaitMs);
        const QStringList file = row("a.csv");
        QCOMPARE(file.at(0), QStringLiteral("2.0 KB"));
        // One Chinese character is enough here; the exact wording of the type is left open.
        QVERIFY2(file.at(1).contains(QRegularExpression("[\\x{4e00}-\\x{9fff}]")), qPrintable(file.at(1)));
        QCOMPARE(file.at(2), QStringLiteral("2030-01-15 09:05"));
        dlg.setNameFilter(QString());
        QTRY_VERIFY_WITH_TIMEOUT(!row("子目录").isEmpty(), test::kWorkWaitMs);
        QCOMPARE(row("子目录").at(1), QStringLiteral("文件夹"));
        // A folder's size cell stays blank.
        QVERIFY(row("子目录").at(0).isEmpty());
        // With KELVO_SHOTS set to a folder: a picture of the dialog.
        if (const QString shots = qEnvironmentVariable("KELVO_SHOTS"); !shots.isEmpty()) {
            // Detail view puts the columns checked above into the picture.
            dlg.setViewMode(QFileDialog::Detail);
            dlg.resize(720, 420);
            QCoreApplication::processEvents();
            dlg.grab().save(shots + "/file-dialog.png");
        }
    }
};

KELVO_TEST_MAIN(TstQtDialogs)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_qtdialogs.moc"
