/*
 * Edits one bank account and turns its opening balance into a journal posting. For a new account,
 * checkFields validates the name and amount and keeps the amount in m_opening, fieldValues
 * supplies the row with a zero balance, and saveInTransaction posts the kept amount. That order is
 * required, because saveInTransaction reads m_opening and not the box. For an existing account the
 * balance box is disabled and neither the check nor the posting does any work.
 */
#include "masterdata/frmeditaccount.h"

#include "core/helpers.h"
#include "platform/session.h"
#include "core/moneyposting.h"
#include "platform/messagebox.h"
#include "platform/numberbox.h"
#include "platform/textentry.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

namespace kelvo::masterdata {

using kelvo::ui::msgWarning;

namespace {

const QString kOpeningNumber = QStringLiteral("00000000000");

// Creates a named line edit; a maxLength of 0 or less leaves Qt's own default limit in place.
QLineEdit *field(QWidget *parent, const char *name, int maxLength)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

}  // namespace

// The C locale keeps the decimal point independent of the machine's regional settings. A negative
// number of places counts as 0; 12.5 with two places gives "12.50".
QString formatBalance(double value, int decimals)
{
    return QLocale::c().toString(value, 'f', qMax(0, decimals));
}

TFrmEditAccount::TFrmEditAccount(TFrmMasterList *list)
    : TFrmMasterEditor(list, QStringLiteral("FrmEditAccount"), QStringLiteral("银行帐号维护"), QStringLiteral("上一条"),
                       QStringLiteral("下一条"))
{
    Edit1 = field(Body, "Edit1", 20);
    Edit2 = field(Body, "Edit2", 30);
    Edit3 = field(Body, "Edit3", 50);
    // The opening balance: an amount at the amounts' places, either sign
    // (an overdrawn account opens below zero).
    auto *balance = new ui::NumberEdit(QStringLiteral("帐号余额"), login().PriceDecimals, Body);
    balance->setObjectName(QStringLiteral("DBEdit1"));
    balance->setFormat([](double v) { return formatBalance(v, login().PriceDecimals); });
    DBEdit1 = balance;
    Edit4 = field(Body, "Edit4", 100);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));

    auto *grid = new QGridLayout(Body);
    const QList<QPair<QString, QLineEdit *>> rows{{QStringLiteral("帐号名称"), Edit1},
                                                  {QStringLiteral("帐    号"), Edit2},
                                                  {QStringLiteral("开户银行"), Edit3},
                                                  {QStringLiteral("帐号余额"), DBEdit1},
                                                  {QStringLiteral("备注信息"), Edit4}};
    // The position in rows is also the grid row, so reordering the list reorders the form.
    for (int i = 0; i < rows.size(); ++i) {
        auto *l = new QLabel(rows[i].first, Body);
        l->setBuddy(rows[i].second);
        grid->addWidget(l, i, 0);
        grid->addWidget(rows[i].second, i, 1);
    }
    grid->setColumnStretch(1, 1);
    setMinimumWidth(420);
}

std::optional<Money> TFrmEditAccount::openingBalance(QString *refusal) const
{
    // An amount that cannot be read is examined a second time, just to choose between the "out of
    // range" and the "not a number" message. A caller that needs no message may pass null.
    const std::optional<Money> m = parseTypedAmount(DBEdit1->text());
    if (!m && refusal)
        *refusal = readTypedNumber(DBEdit1->text()) == TypedNumber::BeyondLimit
                       ? QStringLiteral("帐号余额超出可记录的范围，请您重新录入。")
                       : QStringLiteral("帐号余额必需是一个数值，请您重新录入。");
    return m;
}

void TFrmEditAccount::clearFields()
{
    for (QLineEdit *e : {Edit1, Edit2, Edit3, Edit4})
        e->clear();
    // LoadRecord disables this box, so it has to be enabled again before a new account is entered.
    DBEdit1->setEnabled(true);
    DBEdit1->setText(formatBalance(0, login().PriceDecimals));
}

void TFrmEditAccount::LoadRecord(const QVariantMap &row)
{
    Edit1->setText(row.value(QStringLiteral("AccountName")).toString());
    Edit2->setText(row.value(QStringLiteral("AccountNo")).toString());
    Edit3->setText(row.value(QStringLiteral("AccountBank")).toString());
    Edit4->setText(row.value(QStringLiteral("AccountNote")).toString());
    DBEdit1->setText(formatBalance(row.value(QStringLiteral("AccountBalance")).toDouble(), login().PriceDecimals));
    DBEdit1->setEnabled(false);
}

bool TFrmEditAccount::checkFields(bool add)
{
    // A modify writes neither the name nor the balance, so there is nothing here to check.
    if (!add)
        return true;
    const QString name = Edit1->text().trimmed();
    if (name.isEmpty()) {
        msgWarning(QStringLiteral("您必需录入一个合法的帐号名称。"), this);
        Edit1->setFocus();
        return false;
    }
    // The trimmed name is compared, matching what fieldValues later stores.
    if (database()
            .scalar(QStringLiteral("Select Count(*) From AccountTable where AccountName=:A1"),
                    {{QStringLiteral("A1"), name}})
            .toInt() > 0) {
        msgWarning(QStringLiteral("当前帐号名称已存在，请您重新录入。"), this);
        Edit1->selectAll();
        Edit1->setFocus();
        return false;
    }
    QString refusal;
    const std::optional<Money> opening = openingBalance(&refusal);
    // Kept for saveInTransaction. A refused amount resets it to zero, so no amount from an earlier
    // attempt remains.
    m_opening = opening.value_or(Money());
    if (!opening) {
        msgWarning(refusal, this);
        DBEdit1->selectAll();
        DBEdit1->setFocus();
        return false;
    }
    return true;
}

QVariantMap TFrmEditAccount::fieldValues() const
{
    QVariantMap v{{QStringLiteral("AccountNo"), Edit2->text().trimmed()},
                  {QStringLiteral("AccountBank"), Edit3->text().trimmed()},
                  {QStringLiteral("AccountNote"), Edit4->text().trimmed()}};
    // An editor without a list can only add, so it counts as add mode whatever Tag says.
    if (Tag == 1 || !list()) {
        v.insert(QStringLiteral("AccountName"), Edit1->text().trimmed());
        // The opening balance arrives through the journal.
        v.insert(QStringLiteral("AccountBalance"), 0.0);
    }
    return v;
}

void TFrmEditAccount::saveInTransaction(db::Database &db, bool add, const QVariant &key)
{
    // A zero opening balance leaves no journal row. With 500 entered, the account row starts at 0
    // and moneyIn is given 500; an overdrawn account passes its negative amount, such as -200,
    // through the same call.
    if (!add || m_opening == Money())
        return;
    posting::JournalEntry e;
    // Falls back to today's date when the session has no valid business date.
    e.date = login().BusinessDate.isValid() ? login().BusinessDate : QDate::currentDate();
    e.moveCase = QStringLiteral("期初余额");
    e.appNo = kOpeningNumber;
    e.note = QStringLiteral("账号【") + key.toString() + QStringLiteral("】期初余额");
    e.accountName = key.toString();
    // Empty texts, not NULL, in the columns an opening row leaves blank.
    e.otherNo = e.paymentType = e.invoiceType = e.invoiceNo = QStringLiteral("");
    e.amount = m_opening;
    posting::MoneyPosting(db).moneyIn(e);
}

void TFrmEditAccount::afterAdd()
{
    // Selects the name just saved, so typing replaces it with the next account's name.
    Edit1->selectAll();
    Edit1->setFocus();
}

}  // namespace kelvo::masterdata

#include "moc_frmeditaccount.cpp"
