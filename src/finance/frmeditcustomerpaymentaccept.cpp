/*
 * Shows one partner's number and name beside two editable amounts and writes both amounts together
 * on OK. The constructor copies the given row into the boxes, and from then on the boxes are the
 * only source of what is saved. BitBtn1Click takes in typed text, converts both amounts to Money
 * and only then writes. Every step that fails returns early, so acceptWithOk is reached only after
 * a write that raised nothing.
 */
#include "finance/frmeditcustomerpaymentaccept.h"

#include "core/rightcheck.h"
#include "core/appcontext.h"
#include "platform/session.h"
#include "core/moneydocs.h"
#include "platform/messagebox.h"

#include "platform/numberbox.h"
#include "platform/typedentry.h"

#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kelvo::finance {

TFrmEditCustomerPaymentAccept::TFrmEditCustomerPaymentAccept(const OpeningBalanceRow &row, QWidget *parent,
                                                             db::Database *db)
    : TFrmBaseDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("FrmEditCustomerPaymentAccept"));
    setWindowTitle(QStringLiteral("应收/应付资料修改"));
    setFixedSize(420, 168);
    Bevel1->hide();
    BitBtn1->setGeometry(330, 16, 70, 25);
    BitBtn2->setGeometry(330, 50, 70, 25);

    auto label = [this](const QString &caption, int y) {
        auto *l = new QLabel(caption, this);
        l->setGeometry(20, y, 84, 22);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    };
    auto text = [this, &label](const char *name, const QString &caption, int y) {
        label(caption, y);
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setGeometry(110, y, 196, 22);
        return e;
    };
    // "#,###,###,###,##0." with the decimals of the company option TotalPrice.
    const int decimals = login().TotalPriceDecimals;
    auto amount = [this, &label, decimals](const char *name, const QString &caption, int y) {
        label(caption, y);
        auto *s = new ui::NumberBox(caption, this);
        s->setObjectName(QLatin1String(name));
        // Decimals and range have to be set before setValue below, because a spin box rounds and
        // clamps the value as it is set. QDoubleSpinBox by itself ends at 99.99, so an opening
        // amount of 250 would be cut; the range also admits negative openings.
        s->setDecimals(decimals);
        s->setRange(-1e13, 1e13);
        s->setGroupSeparatorShown(true);
        s->setButtonSymbols(QAbstractSpinBox::NoButtons);
        s->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        s->setGeometry(110, y, 196, 22);
        // Key presses arrive at the spin box itself, as its inner line edit hands the focus to it,
        // so filtering the box is enough.
        s->installEventFilter(this);
        return s;
    };
    Edit1 = text("Edit1", QStringLiteral("往来单位编号"), 18);
    Edit2 = text("Edit2", QStringLiteral("往来单位名称"), 50);
    DBNumberEditEh1 = amount("DBNumberEditEh1", QStringLiteral("初始应付款"), 90);
    DBNumberEditEh2 = amount("DBNumberEditEh2", QStringLiteral("初始应收款"), 122);
    setTabOrder(DBNumberEditEh1, DBNumberEditEh2);
    setTabOrder(DBNumberEditEh2, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);

    Edit1->setText(row.customerNo);
    Edit2->setText(row.customerName);
    DBNumberEditEh1->setValue(row.payable);
    DBNumberEditEh2->setValue(row.receivable);

    connect(BitBtn1, &QPushButton::clicked, this, &TFrmEditCustomerPaymentAccept::BitBtn1Click);
}

// A database given to the constructor wins; without one the application's own is used.
db::Database &TFrmEditCustomerPaymentAccept::database() const { return m_db ? *m_db : appDb(); }

void TFrmEditCustomerPaymentAccept::showEvent(QShowEvent *e)
{
    TFrmBaseDialog::showEvent(e);
    DBNumberEditEh1->setFocus();
    DBNumberEditEh1->selectAll();
}

bool TFrmEditCustomerPaymentAccept::eventFilter(QObject *o, QEvent *e)
{
    // Enter: payable -> receivable -> OK.
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (o == DBNumberEditEh1) {
                DBNumberEditEh2->setFocus();
                DBNumberEditEh2->selectAll();
                // Swallows the key. Passed on, an Enter could reach the dialog and press its
                // default button before the receivable was entered.
                return true;
            }
            if (o == DBNumberEditEh2) {
                BitBtn1->setFocus();
                return true;
            }
        }
    }
    return TFrmBaseDialog::eventFilter(o, e);
}

void TFrmEditCustomerPaymentAccept::BitBtn1Click()
{
    // What was typed but not yet taken by the boxes counts, or is refused.
    if (!ui::takeTypedEntries(this))
        return;
    // An amount that Money cannot hold comes back empty. Both are converted before either is
    // judged, so nothing is written when just one is bad.
    const std::optional<Money> payable = Money::fromDouble(DBNumberEditEh1->value());
    const std::optional<Money> receivable = Money::fromDouble(DBNumberEditEh2->value());
    if (!payable || !receivable) {
        // If both amounts are bad, the payable is named and focused first; the receivable is
        // reported on the next OK.
        QDoubleSpinBox *box = payable ? DBNumberEditEh2 : DBNumberEditEh1;
        ui::msgWarning((payable ? QStringLiteral("初始应收款") : QStringLiteral("初始应付款")) +
                           QStringLiteral("不是有效的金额或超出可记录的范围，请您重新录入。"),
                       this);
        box->setFocus();
        return;
    }
    try {
        // The right of the opening balances' list is read again as they are written.
        setOpeningBalances(database(), Edit1->text(), *payable, *receivable, login().BusinessDate);
    } catch (const posting::PostingRefused &e) {
        // Something is already settled on an opening item: nothing written.
        ui::msgWarning(e.message(), this);
        // This handler stands before the general one so that a refusal is shown in its own words,
        // without the text for an unexpected failure.
        return;
    } catch (const std::exception &e) {
        ui::msgWarning(QStringLiteral("应收/应付初始过程中发生错误，请您稍候再试！"), e, this);
        return;
    }
    acceptWithOk();
}

}  // namespace kelvo::finance

#include "moc_frmeditcustomerpaymentaccept.cpp"
