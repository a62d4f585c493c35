#pragma once
// The data grid, its settings in GridSetTable, window geometry in the
// settings file, the column-settings dialog, the .xlsx export and the
// progress window (its bar and 取消).
#include "core/appcontext.h"
#include "core/gridlayouts.h"
#include "core/inifile.h"
#include "platform/session.h"
#include "platform/datagrid.h"
#include "platform/exportexcel.h"
#include "platform/frmgridset.h"
#include "platform/frmwait.h"
#include "platform/gridsettings.h"
#include "platform/messagebox.h"
#include "platform/rowstore.h"
#include "db/rowreader.h"
#include "core/helpers.h"
#include "base/money.h"
#include "filelimit.h"
#include "fixtures.h"
#include "testdb.h"
#include "waits.h"

#include <QtTest>
#include <QPushButton>
#include <QProgressBar>
#include <numeric>
#include <atomic>
#include <chrono>
#include <thread>
#include <QtWidgets>

namespace kelvo::datagridtest {

using kelvo::ui::DataGrid;
using kelvo::ui::GridColumn;


// Rows 1..n of one column, of which the rows after `gaps` have not come
// yet the first time they are waited for.
class GappedReader final : public db::RowReader {
public:
    GappedReader(int rows, QList<int> gaps) : m_rows(rows), m_gaps(std::move(gaps)) { m_fields << "n"; }
    bool next() override
    {
        if (!m_open)
            return false;
        if (m_at == m_rows) {
            m_open = false;
            return false;
        }
        ++m_at;
        ++m_rowsRead;
        return true;
    }
    bool waitRow(qint64 nsecs) override
    {
        waits << nsecs;
        return !m_gaps.removeOne(m_at);
    }
    QVariant value(int column) const override { return column == 0 ? QVariant(m_at) : QVariant(); }
    bool isNull(int column) const override { return column != 0; }
    void close() override { m_open = false; }
    QList<qint64> waits;

private:
    int m_rows;
    int m_at = 0;
    QList<int> m_gaps;
};

// A reader of the one row last given to it, with its texts as UTF-8 bytes
// as a server's reader gives them.
class OneRowReader final : public db::RowReader {
public:
    explicit OneRowReader(int columns)
    {
        for (int c = 0; c < columns; ++c)
            m_fields << QStringLiteral("c%1").arg(c);
    }
    void setRow(const QVariantList &row)
    {
        m_row = row;
        m_utf8.clear();
        for (const QVariant &v : row)
            m_utf8 << (isText(v) ? v.toString().toUtf8() : QByteArray());
    }
    bool next() override { return true; }
    QVariant value(int column) const override { return m_row.value(column); }
    bool isNull(int column) const override { return m_row.value(column).isNull(); }
    bool utf8Text(int column, QByteArrayView &text) const override
    {
        if (!isText(m_row.value(column)))
            return false;
        text = m_utf8[column];
        return true;
    }
    void close() override { m_open = false; }

private:
    static bool isText(const QVariant &v) { return v.typeId() == QMetaType::QString && !v.isNull(); }
    QVariantList m_row;
    QList<QByteArray> m_utf8;
};

// Reads one member of an .xlsx (zip) file.
inline QString unzipMember(const QString &file, const QString &member)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, member});
    if (!p.waitForFinished(test::kWorkWaitMs))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct Cell {
    QString type;   // t attribute: "s" shared string, "" number
    QString style;  // s attribute
    QString value;  // <v> text, or the shared string it points at
};

// Cells of sheet1 by reference ("A1" ...).
inline QHash<QString, Cell> readSheet(const QString &file)
{
    QStringList shared;
    {
        QXmlStreamReader x(unzipMember(file, QStringLiteral("xl/sharedStrings.xml")));
        QString cur;
        bool inSi = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("si")) {
                inSi = true;
                cur.clear();
            } else if (x.isStartElement() && x.name() == QLatin1String("t") && inSi) {
                cur += x.readElementText();
            } else if (x.isEndElement() && x.name() == QLatin1String("si")) {
                inSi = false;
                shared << cur;
            }
        }
    }
    QHash<QString, Cell> cells;
    QXmlStreamReader x(unzipMember(file, QStringLiteral("xl/worksheets/sheet1.xml")));
    QString ref;
    Cell cell;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("c")) {
            ref = x.attributes().value(QLatin1String("r")).toString();
            cell = Cell{x.attributes().value(QLatin1String("t")).toString(),
                        x.attributes().value(QLatin1String("s")).toString(), QString()};
        } else if (x.isStartElement() && x.name() == QLatin1String("v")) {
            cell.value = x.readElementText();
        } else if (x.isEndElement() && x.name() == QLatin1String("c")) {
            if (cell.type == QLatin1String("s"))
                cell.value = shared.value(cell.value.toInt());
            cells.insert(ref, cell);
        }
    }
    return cells;
}

// What every data grid class starts from: a database installed as the
// program's, a user of its own logged in, the dictionary's fields. The
// classes call initTestCase and cleanupTestCase from theirs.
class DataGridCases : public QObject {
protected:
    std::unique_ptr<test::TestDatabase> t;
    std::unique_ptr<test::TestUser> user;  // stores his own layouts
    QTemporaryDir dir;

    void dictionary(const QString &field, const QString &caption, const QString &type)
    {
        test::seedExec(t->db(), QStringLiteral("Delete From DBFieldTable Where FieldNo = :A1"), {{"A1", field}});
        test::seedExec(t->db(), QStringLiteral("Insert Into DBFieldTable (FieldNo, FieldChineseName, FieldType, FieldLength) "
                                    "Values (:A1, :A2, :A3, 20)"),
                     {{"A1", field}, {"A2", caption}, {"A3", type}});
    }
    int storedRows(const QString &form, const QString &grid = QStringLiteral("DBGridEh1"))
    {
        return t->db()
            .scalar(QStringLiteral("Select Count(*) From GridSetTable Where UserNo=:A1 And FormName=:A2 And GridName=:A3"),
                    {{"A1", login().CurrentUserNo}, {"A2", form}, {"A3", grid}})
            .toInt();
    }
    // A grid over the same three fields as a query result would give.
    static void fill(DataGrid &g)
    {
        g.setRows({"ItemNo", "UserEditFlag", "Quantity", "Price"},
                  {{"B2", 1, 2.5, 10.0}, {"A1", 1, 1.0, 4.0}, {"c3", 1, QVariant(), 1.005}});
    }

    void initTestCase()
    {
        t = std::make_unique<test::TestDatabase>();
        t->installAsAppDb();
        user = std::make_unique<test::TestUser>(t->db(), QStringLiteral("U1"));
        user->logIn();
        login().QuantityDecimals = 2;
        login().UnitPriceDecimals = 3;
        login().PriceDecimals = 2;
        login().TotalPriceDecimals = 2;
        login().ExePath = dir.path() + QLatin1Char('/');
        dictionary("ItemNo", "商品编号", "string");
        dictionary("Quantity", "数量", "Quantity");
        dictionary("Price", "金额", "Price");
        dictionary("UnitPrice", "单价", "UnitPrice");
        dictionary("BillDate", "日期", "datetime");
    }

    void cleanupTestCase()
    {
        user.reset();
        closeAppDb();
        t.reset();
    }
};

}  // namespace kelvo::datagridtest
