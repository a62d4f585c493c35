/*
 * Builds three modal condition dialogs and turns their ticked rows into a piece of SQL. Each
 * constructor places the controls and wires a check box to the editors beside it, and FormShow()
 * puts them all back to the unticked, disabled start. On OK, BitBtn1Click() adds one term for each
 * ticked box to a db::Sql through the append helpers, stores it in SQLCondition and closes by
 * acceptWithOk(). Terms open with a space and "and", so the text can only follow an existing
 * where-part such as " where 1=1 ".
 */
#include "query/totalsdialogs.h"
#include "platform/datebox.h"

#include "core/appcontext.h"
#include "core/loginstate.h"
#include "db/dialect.h"
#include "entry/selectpickers.h"
#include "querybase/frmsearchbase.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace kelvo::query {

namespace {

// Year first and zero-padded, so the bound texts sort in date order: 2024-03-09 comes before
// 2024-03-10.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

QDateEdit *dateEdit(QWidget *parent, const QString &name, const QRect &geometry)
{
    auto *d = ui::newDateBox(parent, name, businessDayOrToday());
    d->setGeometry(geometry);
    return d;
}

// The parent owns the control, as with the other helpers here. There is no layout, so a row is
// moved by changing the rectangles of its box, editors and label together.
QCheckBox *checkBox(QWidget *parent, const QString &name, const QString &caption, const QRect &geometry)
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    c->setGeometry(geometry);
    return c;
}

QLineEdit *lineEdit(QWidget *parent, const QString &name, const QRect &geometry)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(geometry);
    return e;
}

QLabel *label(QWidget *parent, const QString &text, const QRect &geometry)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(geometry);
    return l;
}

// Filling the empty box already changes its current text. The constructors therefore connect
// currentTextChanged after this call, so that building the dialog does not run Combobox1Change().
QComboBox *periodBox(QWidget *parent, const QRect &geometry)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QStringLiteral("Combobox1"));
    c->addItems(periodWords());
    c->setGeometry(geometry);
    return c;
}

// The header of a dialog above its line.
void header(QWidget *parent, const QString &text)
{
    auto *h = new QLabel(text, parent);
    h->setObjectName(QStringLiteral("Panel1"));
    h->setGeometry(16, 14, 460, 40);
    QFont f = h->font();
    f.setPixelSize(16);
    f.setBold(true);
    h->setFont(f);
}

// The partner picker's ellipsis inside an editor.
QAction *ellipsis(QLineEdit *e)
{
    // The editor owns the action. Its object name must be set before this call, because the
    // action's name is derived from it: DBEditEh1 gives "DBEditEh1EditButtons0".
    QAction *a = e->addAction(e->style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    a->setObjectName(e->objectName() + QStringLiteral("EditButtons0"));
    a->setToolTip(QStringLiteral("..."));
    return a;
}

// Runs the partner picker modally and returns the chosen number, or an empty string when it is
// cancelled. Callers take empty as "keep what the editor holds".
QString pickPartner(QWidget *parent, db::Database *db, int showType)
{
    entry::TFrmSelectCustomer d(parent, db);
    d.ShowType = showType;
    if (d.exec() == QDialog::Accepted)
        return d.CustomerNo;
    return {};
}

// Adds a range term with both ends included. The order of the two dates is not checked: a start
// later than the end matches no row.
void appendBetween(db::Sql &s, const QString &word, const QString &column, const QDateEdit *from, const QDateEdit *to)
{
    // The values are bound in two separate statements so that the start is bound before the end;
    // calls inside one argument list would have no fixed order.
    const QString a = s.bind(from->date().toString(kDateFormat));
    const QString b = s.bind(to->date().toString(kDateFormat));
    s.text += QStringLiteral(" %1 %2 between %3 and %4").arg(word, column, a, b);
}

// The value is bound exactly as typed, without trimming, and has to match the whole column.
void appendEquals(db::Sql &s, const QString &word, const QString &column, const QString &value)
{
    s.text += QStringLiteral(" %1 %2 = %3").arg(word, column, s.bind(value));
}

// The pattern and the text after it both come from db::dialect and belong together. No space
// stands between %3 and %4, so likeEscape() has to bring any space it needs.
void appendContains(db::Sql &s, const QString &word, const QString &column, const QString &typed)
{
    const QString p = s.bind(db::dialect::likeContains(typed));
    s.text += QStringLiteral(" %1 %2 like %3%4").arg(word, column, p, db::dialect::likeEscape());
}

}  // namespace

// ---------------------------------------------------------------- payables

TFrmFindPaymentTotalCase::TFrmFindPaymentTotalCase(QWidget *parent, db::Database *db)
    : ui::TFrmBaseDialog(parent), m_db(db)
{
    // The database handle is kept for the partner picker; the dialog itself runs no statement.
    setObjectName(QStringLiteral("FrmFindPaymentTotalCase"));
    setWindowTitle(QStringLiteral("条件设置"));
    setFixedSize(595, 150);
    Bevel1->hide();
    chk_DD = checkBox(this, QStringLiteral("chk_DD"), QStringLiteral("单据日期"), QRect(24, 20, 90, 22));
    DateTimePicker1 = dateEdit(this, QStringLiteral("DateTimePicker1"), QRect(120, 20, 130, 22));
    label(this, QStringLiteral("至"), QRect(260, 20, 20, 22));
    DateTimePicker2 = dateEdit(this, QStringLiteral("DateTimePicker2"), QRect(284, 20, 130, 22));
    chk_CustomerNo = checkBox(this, QStringLiteral("chk_CustomerNo"), QStringLiteral("往来单位"), QRect(24, 60, 90, 22));
    DBEditEh1 = lineEdit(this, QStringLiteral("DBEditEh1"), QRect(120, 60, 294, 22));
    chk_CustomerName =
        checkBox(this, QStringLiteral("chk_CustomerName"), QStringLiteral("单位名称"), QRect(24, 100, 90, 22));
    edt_CustomerName = lineEdit(this, QStringLiteral("edt_CustomerName"), QRect(120, 100, 294, 22));
    connect(ellipsis(DBEditEh1), &QAction::triggered, this, &TFrmFindPaymentTotalCase::DBEditEh1EditButtonsClick);

    // One tick governs both ends of the range, so a half-open range cannot be entered.
    connect(chk_DD, &QCheckBox::toggled, this, [this](bool on) {
        DateTimePicker1->setEnabled(on);
        DateTimePicker2->setEnabled(on);
    });
    connect(chk_CustomerNo, &QCheckBox::toggled, DBEditEh1, &QWidget::setEnabled);
    connect(chk_CustomerName, &QCheckBox::toggled, edt_CustomerName, &QWidget::setEnabled);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmFindPaymentTotalCase::BitBtn1Click);
    // Gives a consistent state before the dialog is shown; the first show event repeats it.
    FormShow();
}

// Resets on the first show only. Values a caller puts into the controls before that are lost,
// while a later show, such as restoring a minimized window, keeps the user's entries.
void TFrmFindPaymentTotalCase::showEvent(QShowEvent *e)
{
    ui::TFrmBaseDialog::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrmFindPaymentTotalCase::FormShow()
{
    DateTimePicker1->setDate(businessDayOrToday());
    DateTimePicker2->setDate(businessDayOrToday());
    DBEditEh1->clear();
    edt_CustomerName->clear();
    // Disabled directly rather than through the check boxes: unticking a box that is already clear
    // emits no toggled signal, so on the first run the editors would stay enabled.
    for (QWidget *w : {static_cast<QWidget *>(DateTimePicker1), static_cast<QWidget *>(DateTimePicker2),
                       static_cast<QWidget *>(DBEditEh1), static_cast<QWidget *>(edt_CustomerName)})
        w->setEnabled(false);
    for (QCheckBox *c : {chk_DD, chk_CustomerNo, chk_CustomerName})
        c->setChecked(false);
}

void TFrmFindPaymentTotalCase::DBEditEh1EditButtonsClick()
{
    // This dialog asks the picker for ShowType 1, the receivables dialog for 2.
    const QString no = pickPartner(this, m_db, 1);
    if (!no.isEmpty())
        DBEditEh1->setText(no);
}

// Only the ticks decide which terms are added, so a ticked row with an empty editor still adds its
// term. With the date ticked for 2024-03-01 to 2024-03-31 and the partner for V01, the text is "
// and CustomerPaymentDate between a and b and VardonNo = c", where a, b and c stand for what
// bind() returned, in that order.
void TFrmFindPaymentTotalCase::BitBtn1Click()
{
    db::Sql s;
    if (chk_DD->isChecked())
        appendBetween(s, QStringLiteral("and"), QStringLiteral("CustomerPaymentDate"), DateTimePicker1, DateTimePicker2);
    if (chk_CustomerNo->isChecked())
        appendEquals(s, QStringLiteral("and"), QStringLiteral("VardonNo"), DBEditEh1->text());
    if (chk_CustomerName->isChecked())
        appendContains(s, QStringLiteral("And"), QStringLiteral("VardonName"), edt_CustomerName->text());
    // Stored as a whole db::Sql and also as bare text, both before acceptWithOk(), so that the
    // caller finds them set once the dialog has closed. Cancelling leaves SQLCondition untouched.
    SQLCondition = s;
    setSQLCondition(s.text);
    acceptWithOk();
}

// ---------------------------------------------------------------- receivables

TFrmFindAcceptTotalCase::TFrmFindAcceptTotalCase(QWidget *parent, db::Database *db)
    : ui::TFrmBaseDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("FrmFindAcceptTotalCase"));
    setWindowTitle(QStringLiteral("应收帐款资料汇总条件"));
    header(this, QStringLiteral("设置条件进行资料查询"));
    chk_DD = checkBox(this, QStringLiteral("chk_DD"), QStringLiteral("起始日期"), QRect(40, 166, 90, 22));
    DateTimePicker1 = dateEdit(this, QStringLiteral("DateTimePicker1"), QRect(136, 166, 120, 22));
    label(this, QStringLiteral("至"), QRect(264, 166, 20, 22));
    DateTimePicker2 = dateEdit(this, QStringLiteral("DateTimePicker2"), QRect(286, 166, 120, 22));
    Combobox1 = periodBox(this, QRect(416, 166, 110, 22));
    chk_Customer = checkBox(this, QStringLiteral("chk_Customer"), QStringLiteral("往来单位"), QRect(40, 210, 90, 22));
    DBEditEh1 = lineEdit(this, QStringLiteral("DBEditEh1"), QRect(136, 210, 270, 22));
    chk_CustomerName =
        checkBox(this, QStringLiteral("chk_CustomerName"), QStringLiteral("单位名称"), QRect(40, 254, 90, 22));
    edt_CustomerName = lineEdit(this, QStringLiteral("edt_CustomerName"), QRect(136, 254, 270, 22));
    m_ellipsis = ellipsis(DBEditEh1);
    m_ellipsis->setVisible(false);  // shown while the editor has the focus
    // Installed after m_ellipsis is assigned, because eventFilter() uses that pointer on every
    // focus change of the editor.
    DBEditEh1->installEventFilter(this);
    connect(m_ellipsis, &QAction::triggered, this, &TFrmFindAcceptTotalCase::DBEditEh1EditButtonsClick);

    connect(chk_DD, &QCheckBox::toggled, this, [this](bool on) {
        DateTimePicker1->setEnabled(on);
        DateTimePicker2->setEnabled(on);
        Combobox1->setEnabled(on);
    });
    connect(chk_Customer, &QCheckBox::toggled, DBEditEh1, &QWidget::setEnabled);
    connect(chk_CustomerName, &QCheckBox::toggled, edt_CustomerName, &QWidget::setEnabled);
    // Fires only when the text changes. Picking the same period again after editing a date by hand
    // does not set the dates anew.
    connect(Combobox1, &QComboBox::currentTextChanged, this, [this] { Combobox1Change(); });
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmFindAcceptTotalCase::BitBtn1Click);
    FormShow();
}

void TFrmFindAcceptTotalCase::showEvent(QShowEvent *e)
{
    ui::TFrmBaseDialog::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// Watches the focus without consuming it: the event goes on to the base, so the editor still
// handles its own focus change.
bool TFrmFindAcceptTotalCase::eventFilter(QObject *o, QEvent *e)
{
    if (o == DBEditEh1) {
        if (e->type() == QEvent::FocusIn)
            m_ellipsis->setVisible(true);
        else if (e->type() == QEvent::FocusOut)
            m_ellipsis->setVisible(false);
    }
    return ui::TFrmBaseDialog::eventFilter(o, e);
}

// The dates are set before resetPeriod(), which also receives both date boxes; in the other order
// its result could be overwritten.
void TFrmFindAcceptTotalCase::FormShow()
{
    DateTimePicker1->setDate(businessDayOrToday());
    DateTimePicker2->setDate(businessDayOrToday());
    resetPeriod(Combobox1, DateTimePicker1, DateTimePicker2);
    for (QWidget *w : {static_cast<QWidget *>(Combobox1), static_cast<QWidget *>(DateTimePicker1),
                       static_cast<QWidget *>(DateTimePicker2), static_cast<QWidget *>(DBEditEh1),
                       static_cast<QWidget *>(edt_CustomerName)})
        w->setEnabled(false);
    DBEditEh1->clear();
    edt_CustomerName->clear();
    for (QCheckBox *c : {chk_DD, chk_Customer, chk_CustomerName})
        c->setChecked(false);
}

// The period serves only to fill the two date boxes. The condition is built from the dates, so a
// date changed by hand afterwards is the one that counts.
void TFrmFindAcceptTotalCase::Combobox1Change() { applyPeriod(Combobox1->currentText(), DateTimePicker1, DateTimePicker2); }

void TFrmFindAcceptTotalCase::DBEditEh1EditButtonsClick()
{
    const QString no = pickPartner(this, m_db, 2);
    if (!no.isEmpty())
        DBEditEh1->setText(no);
}

// Differs from the payables dialog in its columns: CustomerAcceptDate, CustomerNo and
// CustomerName. Ticking the name alone yields a single like term, still led by "and".
void TFrmFindAcceptTotalCase::BitBtn1Click()
{
    db::Sql s;
    if (chk_DD->isChecked())
        appendBetween(s, QStringLiteral("and"), QStringLiteral("CustomerAcceptDate"), DateTimePicker1, DateTimePicker2);
    if (chk_Customer->isChecked())
        appendEquals(s, QStringLiteral("and"), QStringLiteral("CustomerNo"), DBEditEh1->text());
    if (chk_CustomerName->isChecked())
        appendContains(s, QStringLiteral("and"), QStringLiteral("CustomerName"), edt_CustomerName->text());
    SQLCondition = s;
    setSQLCondition(s.text);
    acceptWithOk();
}

// ---------------------------------------------------------------- expenses and other income

TFrmFindOtherPaymentTotalCase::TFrmFindOtherPaymentTotalCase(QWidget *parent) : ui::TFrmBaseDialog(parent)
{
    // Takes no database, since it has no partner row and opens no picker.
    setObjectName(QStringLiteral("FrmFindOtherPaymentTotalCase"));
    setWindowTitle(QStringLiteral("收入/费用资料汇总条件设置"));
    setFixedSize(595, 110);
    Bevel1->hide();
    chk1 = checkBox(this, QStringLiteral("chk1"), QStringLiteral("日    期"), QRect(24, 20, 80, 22));
    DateTimePicker1 = dateEdit(this, QStringLiteral("DateTimePicker1"), QRect(108, 20, 116, 22));
    label(this, QStringLiteral("至"), QRect(230, 20, 20, 22));
    DateTimePicker2 = dateEdit(this, QStringLiteral("DateTimePicker2"), QRect(250, 20, 116, 22));
    Combobox1 = periodBox(this, QRect(374, 20, 106, 22));
    connect(chk1, &QCheckBox::toggled, this, [this](bool on) {
        DateTimePicker1->setEnabled(on);
        DateTimePicker2->setEnabled(on);
        Combobox1->setEnabled(on);
    });
    connect(Combobox1, &QComboBox::currentTextChanged, this, [this] { Combobox1Change(); });
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmFindOtherPaymentTotalCase::BitBtn1Click);
    FormShow();
}

void TFrmFindOtherPaymentTotalCase::showEvent(QShowEvent *e)
{
    ui::TFrmBaseDialog::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// Here the box is cleared before the editors are disabled, the reverse of the other dialogs.
// Either order ends the same, as clearing a ticked box disables them too.
void TFrmFindOtherPaymentTotalCase::FormShow()
{
    DateTimePicker1->setDate(businessDayOrToday());
    DateTimePicker2->setDate(businessDayOrToday());
    resetPeriod(Combobox1, DateTimePicker1, DateTimePicker2);
    chk1->setChecked(false);
    for (QWidget *w : {static_cast<QWidget *>(Combobox1), static_cast<QWidget *>(DateTimePicker1),
                       static_cast<QWidget *>(DateTimePicker2)})
        w->setEnabled(false);
}

void TFrmFindOtherPaymentTotalCase::Combobox1Change()
{
    applyPeriod(Combobox1->currentText(), DateTimePicker1, DateTimePicker2);
}

// Hint picks the date column: "1" gives OtherPaymentDate, and any other value, an empty one
// included, gives OtherAcceptDate. It is read at the click, so the caller must set it before the
// user presses OK.
void TFrmFindOtherPaymentTotalCase::BitBtn1Click()
{
    db::Sql s;
    if (chk1->isChecked())
        appendBetween(s, QStringLiteral("and"),
                      Hint == QLatin1String("1") ? QStringLiteral("OtherPaymentDate") : QStringLiteral("OtherAcceptDate"),
                      DateTimePicker1, DateTimePicker2);
    SQLCondition = s;
    setSQLCondition(s.text);
    acceptWithOk();
}

}  // namespace kelvo::query

#include "moc_totalsdialogs.cpp"
