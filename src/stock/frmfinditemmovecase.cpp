/*
 * Turns a period, a warehouse and an item into one statement with bound values over ItemMoveView1.
 * An editor's text may be a number or a name, so the resolved number is kept beside it in a
 * dynamic property, and that property is what reaches the statement. Focus changes run through
 * eventFilter to lookupEnter and lookupExit, which swap number and name. resolve is the one place
 * that stores a non-empty number; the other paths clear it. BitBtn1Click settles lookups still
 * open before it fills SQL, so SQL has meaning only after the dialog was accepted.
 */
#include "stock/frmfinditemmovecase.h"
#include "platform/datebox.h"
#include "platform/daterange.h"

#include "core/appcontext.h"
#include "platform/session.h"
#include "db/database.h"
#include "db/sql.h"
#include "entry/selectpickers.h"
#include "platform/messagebox.h"

#include <QAction>
#include <QDateEdit>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace kelvo::stock {

namespace {

// Property name under which an editor keeps its resolved number. Empty means nothing is resolved;
// the text alone cannot tell a name from a number.
const char *kKept = "kelvoKeptNumber";

// A login without a valid business date falls back to the system date, so the period never starts
// from an invalid one.
QDate businessDate()
{
    return login().BusinessDate.isValid() ? login().BusinessDate : QDate::currentDate();
}

}  // namespace

TfrmFindItemMoveCase::TfrmFindItemMoveCase(QWidget *parent, db::Database *db) : ui::TFrmBaseDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("frmFindItemMoveCase"));
    setWindowTitle(QStringLiteral("条件查询"));

    auto *header = new QLabel(QStringLiteral("设置条件进行资料查询"), this);
    header->setObjectName(QStringLiteral("Panel1"));
    header->setGeometry(16, 14, 460, 40);
    QFont hf = header->font();
    hf.setPixelSize(16);
    hf.setBold(true);
    header->setFont(hf);

    auto label = [this](const QString &text, int x, int y) {
        auto *l = new QLabel(text, this);
        l->setGeometry(x, y, 70, 22);
    };
    auto date = [this](const char *name, int x, int y) {
        auto *d = ui::newDateBox(this, QLatin1String(name));
        d->setGeometry(x, y, 150, 22);
        return d;
    };
    // textEdited is emitted for typing but not for setText. That is why resolve and lookupEnter
    // can replace the text without losing the kept number.
    auto editor = [this](const char *name, int x, int y) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setGeometry(x, y, 150, 22);
        QAction *a = e->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
        a->setObjectName(QLatin1String(name) + QStringLiteral("EditButtons0"));
        a->setToolTip(QStringLiteral("..."));
        connect(a, &QAction::triggered, this, [this, e] { pickFor(e); });
        // Typing drops the number found.
        connect(e, &QLineEdit::textEdited, this, [e] { e->setProperty(kKept, QString()); });
        e->installEventFilter(this);
        return e;
    };
    label(QStringLiteral("起始日期"), 40, 172);
    DateTimePicker1 = date("DateTimePicker1", 112, 172);
    label(QStringLiteral("终止日期"), 300, 172);
    DateTimePicker2 = date("DateTimePicker2", 372, 172);
    label(QStringLiteral("仓    库"), 40, 212);
    edt_WarehouseNo = editor("edt_WarehouseNo", 112, 212);
    label(QStringLiteral("商    品"), 300, 212);
    edt_ItemNo = editor("edt_ItemNo", 372, 212);
    setTabOrder(DateTimePicker1, DateTimePicker2);
    ui::markPeriod(DateTimePicker1, DateTimePicker2);
    setTabOrder(DateTimePicker2, edt_WarehouseNo);
    setTabOrder(edt_WarehouseNo, edt_ItemNo);
    setTabOrder(edt_ItemNo, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);

    connect(BitBtn1, &QPushButton::clicked, this, &TfrmFindItemMoveCase::BitBtn1Click);
}

db::Database &TfrmFindItemMoveCase::database() const { return m_db ? *m_db : appDb(); }

QString TfrmFindItemMoveCase::keptNumber(const QLineEdit *e) { return e->property(kKept).toString(); }

void TfrmFindItemMoveCase::showEvent(QShowEvent *e)
{
    ui::TFrmBaseDialog::showEvent(e);
    // The defaults are set on the first show only; a dialog hidden and shown again keeps what was
    // entered.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmFindItemMoveCase::FormShow()
{
    const QDate today = businessDate();
    // A business date of 2024-03-15 gives the period 2024-03-01 to 2024-03-15.
    DateTimePicker1->setDate(QDate(today.year(), today.month(), 1));
    DateTimePicker2->setDate(today);
    for (auto [e, number] : {std::pair{edt_WarehouseNo, WarehouseNo}, std::pair{edt_ItemNo, ItemNo}}) {
        e->clear();
        e->setProperty(kKept, QString());
        if (!number.trimmed().isEmpty())
            resolve(e, number.trimmed());  // an unknown number leaves the editor empty
    }
}

// Text and kept number change together, and only when a row is found. Without one both stay as
// they were, so clearing them is the caller's task. A DbError is not caught here and goes to the
// caller.
bool TfrmFindItemMoveCase::resolve(QLineEdit *e, const QString &number)
{
    const bool warehouse = e == edt_WarehouseNo;
    const QString sql = warehouse
                            ? QStringLiteral("Select WarehouseNo, WarehouseName From WarehouseTable Where WarehouseNo = :A1")
                            : QStringLiteral("Select ItemNo, ItemName From ItemTable Where ItemNo = :A1");
    db::Database &db = database();
    const std::optional<QSqlRecord> q = db::firstRow(db, sql, {{QStringLiteral("A1"), number}});
    if (!q)
        return false;
    e->setText(q->value(warehouse ? QStringLiteral("WarehouseName") : QStringLiteral("ItemName")).toString());
    // The number comes from the row, not from the argument, so the kept value is spelled as the
    // table has it.
    e->setProperty(kKept, q->value(warehouse ? QStringLiteral("WarehouseNo") : QStringLiteral("ItemNo")).toString());
    e->setCursorPosition(0);
    return true;
}

bool TfrmFindItemMoveCase::eventFilter(QObject *o, QEvent *ev)
{
    auto *e = qobject_cast<QLineEdit *>(o);
    // The null test must stay: the cast gives null for other objects, and that would equal an
    // editor the constructor has not created yet.
    if (e && (e == edt_WarehouseNo || e == edt_ItemNo)) {
        if (ev->type() == QEvent::FocusIn)
            lookupEnter(e);
        else if (ev->type() == QEvent::FocusOut)
            lookupExit(e);
    }
    // The event goes on to the base in either case, because the editor still needs its own focus
    // handling.
    return ui::TFrmBaseDialog::eventFilter(o, ev);
}

void TfrmFindItemMoveCase::lookupEnter(QLineEdit *e)
{
    if (!keptNumber(e).isEmpty())
        e->setText(keptNumber(e));
}

// Settles the text of an editor being left. With W1 kept and a name shown, text and number differ
// and nothing is queried. With W1 kept and W1 shown, as after lookupEnter, the row is read again
// to bring the name back. With nothing kept, the text is taken as a number to look up.
bool TfrmFindItemMoveCase::lookupExit(QLineEdit *e)
{
    const QString text = e->text().trimmed();
    if (text.isEmpty()) {
        e->clear();
        e->setProperty(kKept, QString());
        return true;
    }
    // The editor shows the name of the number it keeps.
    if (!keptNumber(e).isEmpty() && e->text() != keptNumber(e))
        return true;
    // A failed read leaves the text standing, unlike a number that is not found, which empties the
    // editor.
    try {
        if (resolve(e, text))
            return true;
    } catch (const db::DbError &err) {
        ui::msgWarning(QStringLiteral("查询资料读取有误。"), err, this);
        return false;
    }
    e->setProperty(kKept, QString());
    ui::msgWarning(e == edt_WarehouseNo ? QStringLiteral("仓库资料录入有误，请您重新录入。")
                                        : QStringLiteral("商品资料录入有误，请您重新录入。"),
                   this);
    e->clear();
    e->setFocus();
    return false;
}

void TfrmFindItemMoveCase::pickFor(QLineEdit *e)
{
    db::Database *db = &database();
    QString picked;
    if (e == edt_WarehouseNo) {
        entry::TFrmSelectWarehouse d(this, db);
        if (d.exec() == QDialog::Accepted)
            picked = d.WarehouseNo;
    } else {
        entry::TFrmSelectItem d(this, db);
        if (d.exec() == QDialog::Accepted)
            picked = d.ItemNo;
    }
    if (picked.isEmpty())
        return;
    e->setText(picked);
    // Clearing the kept number makes lookupExit treat the picked text as a number. With an older
    // number still kept, the text would pass for its name and the old number would stay in force.
    e->setProperty(kKept, QString());
    lookupExit(e);
}

void TfrmFindItemMoveCase::BitBtn1Click()
{
    // A number typed but not yet looked up (OK pressed from the editor) is
    // looked up now; one that names nothing keeps the dialog open.
    for (QLineEdit *e : {edt_WarehouseNo, edt_ItemNo})
        if (keptNumber(e).isEmpty() && !e->text().trimmed().isEmpty() && !lookupExit(e))
            return;
    const QString fmt = QStringLiteral("yyyy-MM-dd");
    db::Sql s;
    const QString from = s.bind(DateTimePicker1->date().toString(fmt));
    const QString to = s.bind(DateTimePicker2->date().toString(fmt));
    // Between includes both ends, so movements on the final day belong to the result.
    s.text = QStringLiteral("Select * From ItemMoveView1 Where (ItemMoveDate Between %1 And %2)").arg(from, to);
    if (!keptNumber(edt_WarehouseNo).isEmpty())
        s.text += QStringLiteral(" And (WarehouseNo = %1)").arg(s.bind(keptNumber(edt_WarehouseNo)));
    if (!keptNumber(edt_ItemNo).isEmpty())
        s.text += QStringLiteral(" And (ItemNo = %1)").arg(s.bind(keptNumber(edt_ItemNo)));
    // Warehouse and item lead the sort, so the movements of one pair stand together in date order.
    s.text +=
        QStringLiteral(" Order by WarehouseNo,ItemNo,ItemMoveDate,ItemMoveWorkDate,ItemMovePostNo,MoveType,RelationNo");
    // Assigned after the checks have passed; a refused click leaves the earlier SQL untouched.
    SQL = s;
    acceptWithOk();
}

}  // namespace kelvo::stock

#include "moc_frmfinditemmovecase.cpp"
