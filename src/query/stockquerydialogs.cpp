/*
 * Two condition dialogs that turn ticked conditions into a statement, which the caller reads from
 * SQL after exec() returned Accepted. A check box enables its editors; a look-up box shows a name
 * and keeps the number in its Hint. OK first resolves numbers still waiting for their look-up and
 * leaves the dialog open when one is refused. It then fills the result members and accepts last,
 * so they are complete when exec() returns. The item and warehouse boxes are set up by two shared
 * functions.
 */
#include "query/stockquerydialogs.h"
#include "platform/datebox.h"

#include "core/appcontext.h"
#include "db/sql.h"
#include "core/computemove.h"
#include "db/database.h"
#include "entry/selectpickers.h"
#include "platform/lookupbox.h"
#include "querybase/frmsearchbase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>

namespace kelvo::query {

namespace {

void addHeader(QWidget *dialog)
{
    auto *header = new QLabel(QStringLiteral("设置条件进行资料查询"), dialog);
    header->setObjectName(QStringLiteral("Panel1"));
    header->setGeometry(16, 14, 460, 40);
    QFont hf = header->font();
    hf.setPixelSize(16);
    hf.setBold(true);
    header->setFont(hf);
}

// Check boxes start unticked, which is why the editors behind them are created or set disabled.
QCheckBox *addCheck(QWidget *dialog, const char *name, const QString &caption, int y)
{
    auto *c = new QCheckBox(caption, dialog);
    c->setObjectName(QLatin1String(name));
    c->setGeometry(40, y, 90, 22);
    return c;
}

// toggled() fires only on a change, so the disabled state that fits an unticked box has to be set
// by hand. The box starts without a record; its look-up and picker are added by the caller.
ui::TLookupBox *addBox(QWidget *dialog, const char *name, int y, QCheckBox *check)
{
    auto *b = new ui::TLookupBox(dialog);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(140, y, 300, 22);
    b->clearRecord();
    b->setEnabled(false);
    QObject::connect(check, &QCheckBox::toggled, b, &QWidget::setEnabled);
    return b;
}

// Does not tie the date box to a check box; the constructor does that for the dates and the period
// list together.
QDateEdit *addDate(QWidget *dialog, const char *name, int x, int y)
{
    auto *d = ui::newDateBox(dialog, QLatin1String(name));
    d->setGeometry(x, y, 110, 22);
    return d;
}

// A box whose typed number has not been looked up yet (OK pressed with the
// focus still in it) is looked up now; false when the number was refused.
bool lookedUp(ui::TLookupBox *b)
{
    // Three cases need no look-up: a disabled box, whose condition is not ticked; a box that
    // already holds a record; and a blank one, where spaces count as blank.
    if (!b->isEnabled() || !b->Hint().isEmpty() || b->text().trimmed().isEmpty())
        return true;
    // Runs the box's own handling for losing the focus. A number that was found fills Hint; an
    // empty Hint afterwards means refused, and OK stops.
    b->leave();
    return !b->Hint().isEmpty();
}

}  // namespace

// Looks the typed number up as :A1 and shows ItemName for it. The look-up and the picker keep the
// db pointer, so the database has to outlive the box.
void setUpItemBox(ui::TLookupBox *box, QWidget *dialog, db::Database *db)
{
    box->setLookup(ui::TLookupBox::sqlLookup(QStringLiteral("Select ItemName,ItemNo From ItemTable Where ItemNo=:A1"),
                                             QStringLiteral("ItemNo"), QStringLiteral("ItemName"), db));
    box->setNotFoundWarning(QStringLiteral("商品资料录入有误，请您重新录入。"));
    // Runs later, when the box's button is pressed, so dialog and db are captured by value. A
    // cancelled picker answers with an empty string.
    box->setPicker([dialog, db]() -> QString {
        entry::TFrmSelectItem dlg(dialog, db);
        return dlg.exec() == QDialog::Accepted ? dlg.ItemNo : QString();
    });
}

// The same arrangement as setUpItemBox(), over WarehouseTable and with the warehouse picker.
void setUpWarehouseBox(ui::TLookupBox *box, QWidget *dialog, db::Database *db)
{
    box->setLookup(ui::TLookupBox::sqlLookup(
        QStringLiteral("Select WarehouseName,WarehouseNo From WarehouseTable Where WarehouseNo=:A1"),
        QStringLiteral("WarehouseNo"), QStringLiteral("WarehouseName"), db));
    box->setNotFoundWarning(QStringLiteral("仓库资料录入有误，请您重新录入。"));
    box->setPicker([dialog, db]() -> QString {
        entry::TFrmSelectWarehouse dlg(dialog, db);
        return dlg.exec() == QDialog::Accepted ? dlg.WarehouseNo : QString();
    });
}

// ---------------------------------------------------------------- movement totals

TFrmFindInOutStocksTotalCase::TFrmFindInOutStocksTotalCase(QWidget *parent, db::Database *db)
    : ui::TFrmBaseDialog(parent)
{
    setObjectName(QStringLiteral("FrmFindInOutStocksTotalCase"));
    setWindowTitle(QStringLiteral("条件设置"));
    addHeader(this);

    chk_DD = addCheck(this, "chk_DD", QStringLiteral("单据日期"), 170);
    DateTimePicker1 = addDate(this, "DateTimePicker1", 140, 170);
    auto *to = new QLabel(QStringLiteral("至"), this);
    to->setGeometry(256, 170, 20, 22);
    to->setAlignment(Qt::AlignCenter);
    DateTimePicker2 = addDate(this, "DateTimePicker2", 280, 170);
    Combobox1 = new QComboBox(this);
    Combobox1->setObjectName(QStringLiteral("Combobox1"));
    Combobox1->addItems(periodWords());
    Combobox1->setGeometry(400, 170, 100, 22);
    // One check box governs three editors, so each is disabled here and connected to it
    // separately.
    for (QWidget *w : {static_cast<QWidget *>(DateTimePicker1), static_cast<QWidget *>(DateTimePicker2),
                       static_cast<QWidget *>(Combobox1)}) {
        w->setEnabled(false);
        connect(chk_DD, &QCheckBox::toggled, w, &QWidget::setEnabled);
    }
    // Connected after addItems(): filling an empty list selects its first entry, which would
    // otherwise set the dates already.
    connect(Combobox1, &QComboBox::currentTextChanged, this,
            [this](const QString &word) { applyPeriod(word, DateTimePicker1, DateTimePicker2); });

    chk_ItemNo = addCheck(this, "chk_ItemNo", QStringLiteral("商    品"), 210);
    edt_ItemNo = addBox(this, "edt_ItemNo", 210, chk_ItemNo);
    setUpItemBox(edt_ItemNo, this, db);
    chk_WarehouseNo = addCheck(this, "chk_WarehouseNo", QStringLiteral("仓    库"), 250);
    edt_WarehouseNo = addBox(this, "edt_WarehouseNo", 250, chk_WarehouseNo);
    setUpWarehouseBox(edt_WarehouseNo, this, db);

    connect(BitBtn1, &QPushButton::clicked, this, &TFrmFindInOutStocksTotalCase::BitBtn1Click);
}

// A show event can come more than once for one dialog. m_shown limits the preset to the first, so
// dates the user picked survive hiding and showing again.
void TFrmFindInOutStocksTotalCase::showEvent(QShowEvent *e)
{
    ui::TFrmBaseDialog::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// Sets both dates while their editors are still disabled. They count only if "单据日期" is ticked;
// BitBtn1Click() ignores them otherwise.
void TFrmFindInOutStocksTotalCase::FormShow()
{
    // "本月" again even when the list already reads it.
    Combobox1->setCurrentText(QStringLiteral("本月"));
    applyPeriod(QStringLiteral("本月"), DateTimePicker1, DateTimePicker2);
}

// The first refused number ends the handler before any result member is touched, and the dialog
// stays open.
void TFrmFindInOutStocksTotalCase::BitBtn1Click()
{
    for (ui::TLookupBox *b : {edt_ItemNo, edt_WarehouseNo})
        if (!lookedUp(b))
            return;
    if (chk_DD->isChecked()) {
        DateFrom = DateTimePicker1->date().toString(QStringLiteral("yyyy-MM-dd"));
        DateTo = DateTimePicker2->date().toString(QStringLiteral("yyyy-MM-dd"));
    } else {
        // ComputeMoveSql() takes two dates in any case, so an unticked period is passed as a range
        // wide enough for all documents.
        DateFrom = QStringLiteral("1900-01-01");
        DateTo = QStringLiteral("9999-12-31");
    }
    // An unticked box and a ticked one without a record both arrive as an empty string.
    WarehouseNo = chk_WarehouseNo->isChecked() ? edt_WarehouseNo->Hint() : QString();
    ItemNo = chk_ItemNo->isChecked() ? edt_ItemNo->Hint() : QString();
    const proc::MoveStatement s = proc::ComputeMoveSql(DateFrom, DateTo, WarehouseNo, ItemNo);
    // Text and parameters belong together: the placeholders in the text are filled from s.params.
    // The next call passes the text alone.
    SQL = db::Sql{s.text, s.params};
    setSQLCondition(s.text);
    acceptWithOk();
}

// ---------------------------------------------------------------- recent purchase prices

TFrmFindNearSpeakforCase::TFrmFindNearSpeakforCase(QWidget *parent, db::Database *db) : ui::TFrmBaseDialog(parent)
{
    setObjectName(QStringLiteral("FrmFindNearSpeakforCase"));
    setWindowTitle(QStringLiteral("条件设置"));
    addHeader(this);

    chk_Customer = addCheck(this, "chk_Customer", QStringLiteral("往来单位"), 180);
    edt_Customer = addBox(this, "edt_Customer", 180, chk_Customer);
    // A partner in use, by its number or its quick code; none: emptied
    // without a word.
    edt_Customer->setLookup([db](const QString &text) -> std::optional<ui::TLookupBox::Record> {
        // Without a database of its own the dialog uses the application's, chosen at each look-up.
        db::Database &d = db ? *db : appDb();
        const std::optional<QSqlRecord> q =
            db::firstRow(d,
                         QStringLiteral("Select CustomerNo, CustomerName From CustomerTable "
                                        "where (EnabledFlag=:A1) And ((CustomerNo = :A2) Or (CustomerQuick = :A3))"),
                         {{QStringLiteral("A1"), QStringLiteral("正常")},
                          {QStringLiteral("A2"), text},
                          {QStringLiteral("A3"), text}});
        if (!q)
            return std::nullopt;
        // Number first, then name, in the order of the select list; changing one means changing
        // the other.
        return ui::TLookupBox::Record{q->value(0).toString(), q->value(1).toString()};
    });
    edt_Customer->setPicker([this, db]() -> QString {
        entry::TFrmSelectCustomer dlg(this, db);
        dlg.ShowType = 3;
        return dlg.exec() == QDialog::Accepted ? dlg.CustomerNo : QString();
    });
    chk_ItemNo = addCheck(this, "chk_ItemNo", QStringLiteral("商    品"), 220);
    edt_ItemNo = addBox(this, "edt_ItemNo", 220, chk_ItemNo);
    setUpItemBox(edt_ItemNo, this, db);

    connect(BitBtn1, &QPushButton::clicked, this, &TFrmFindNearSpeakforCase::BitBtn1Click);
}

void TFrmFindNearSpeakforCase::BitBtn1Click()
{
    for (ui::TLookupBox *b : {edt_Customer, edt_ItemNo})
        if (!lookedUp(b))
            return;
    db::Sql s;
    // "(1=1)" lets each condition start with " And" whether or not another precedes it. With just
    // the item ticked the text reads "... Where (1=1) And (ItemNo = ...) Order by
    // ItemNo,SpeakforNo".
    s.text = QStringLiteral("Select * From NearSpeakforView Where (1=1)");
    if (chk_Customer->isChecked())
        s.text += QStringLiteral(" And (SpeakforCustomerNo = %1)").arg(s.bind(edt_Customer->Hint()));
    if (chk_ItemNo->isChecked())
        s.text += QStringLiteral(" And (ItemNo = %1)").arg(s.bind(edt_ItemNo->Hint()));
    // Has to come after the conditions, since nothing may be added to the where-part once the
    // order is given.
    s.text += QStringLiteral(" Order by ItemNo,SpeakforNo");
    SQL = s;
    setSQLCondition(s.text);
    acceptWithOk();
}

}  // namespace kelvo::query

#include "moc_stockquerydialogs.cpp"
