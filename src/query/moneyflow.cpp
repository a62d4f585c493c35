/*
 * Configures two query-result windows, a list of accounts and a money journal, and joins them. The
 * detail step of an account row calls openMoneyFlow, which shows the journal window, puts the
 * account name in its PresetKey and calls RequeryForKey. The journal's keyedStatement turns that
 * key into a select through accountCondition, which runs a date dialog on the way. From a journal
 * row, moneyFlowFormOf leads on to the form of the row's document. PresetKey has to be set before
 * RequeryForKey, since the account reaches the journal by it.
 */
#include "query/moneyflow.h"

#include "core/documentkinds.h"
#include "core/helpers.h"
#include "platform/session.h"
#include "platform/formopener.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "query/openitems.h"
#include "query/registerquery.h"
#include "querybase/frmsearchbase.h"

#include <QPointer>

namespace kelvo::query {

QString moneyFlowFormOf(const QString &number) { return formOfNumberAmong(number, journalPrefixes()); }

db::Sql accountCondition(const QString &accountName, QWidget *parent)
{
    db::Sql c;
    const QString account = c.bind(accountName);
    TfrmFindLSCase dlg(parent);
    if (dlg.exec() == QDialog::Accepted) {
        const QString from = c.bind(dlg.DateFrom);
        const QString to = c.bind(dlg.DateTo);
        // The multi-argument arg fills all three places in one pass, so a text put in is not
        // searched again for % marks. Between includes both end days.
        c.text = QStringLiteral("AccountName = %1 And MoneyMoveDate Between %2 and %3").arg(account, from, to);
    } else {
        const QString day = c.bind(login().BusinessDate.toString(QStringLiteral("yyyy-MM-dd")));
        c.text = QStringLiteral("AccountName = %1 And MoneyMoveDate=%2").arg(account, day);
    }
    return c;
}

QueryWindow *openMoneyFlow(const QString &accountName)
{
    const QString form = QStringLiteral("FrmFindMoneyMove");
    if (!HasPermission(form)) {
        ui::msgWarning(QStringLiteral("您不具备使用本程式的权限！"));
        return nullptr;
    }
    // The window is held weakly: RequeryForKey can run the modal date dialog, and the window may
    // be closed and deleted while that dialog's event loop runs. Hence the second test of w, and a
    // nullptr result in that case.
    QPointer<QueryWindow> w = qobject_cast<QueryWindow *>(ui::showForm(form));
    if (!w)
        return nullptr;
    w->PresetKey = accountName;
    w->RequeryForKey();
    if (w)
        ui::showForm(form);
    return w.data();
}

QList<QueryMember> moneyFlowMembers()
{
    QList<QueryMember> out;
    {
        QueryMember m;
        m.formName = QStringLiteral("FrmFindBank");
        m.className = QStringLiteral("TFrmFindBank");
        m.caption = QStringLiteral("现金银行查询");
        m.tableName = QStringLiteral("AccountTable");
        m.sortFieldName = QStringLiteral("AccountName");
        m.defaultCondition = QStringLiteral("2");
        m.condition = [] {
            db::Sql s;
            s.text = QStringLiteral("1=1");
            return s;
        };
        m.compoundQuery = false;
        // "查看明细": the money flow of the account, not a document.
        m.detailNumberColumn = QStringLiteral("AccountName");
        m.detailFormOf = [](QueryWindow *, const QString &account) {
            // Opens the journal window here and then returns an empty form name, so there is no
            // document form left to follow.
            openMoneyFlow(account);
            return QString();
        };
        out << m;
    }
    {
        QueryMember m;
        m.formName = QStringLiteral("FrmFindMoneyMove");
        m.className = QStringLiteral("TFrmFindMoneyMove");
        m.caption = QStringLiteral("资金流动明细查询");
        m.tableName = QStringLiteral("MoneyMoveView");
        m.sortFieldName = QStringLiteral("MoneyMoveDate,MoneyMoveAppNo");
        m.defaultCondition = QStringLiteral("2");
        // From the menu: no journal row has an empty number.
        m.condition = [] {
            db::Sql s;
            s.text = QStringLiteral("MoneyMoveAppNo=") + s.bind(SqlText(QString()));
            return s;
        };
        m.detailNumberColumn = QStringLiteral("MoneyMoveAppNo");
        m.detailFormOf = [](QueryWindow *, const QString &number) { return moneyFlowFormOf(number); };
        m.emptyListMessage = QString();
        m.keyedStatement = [](QueryWindow *form, const QString &key) -> std::optional<db::Sql> {
            form->Condition = accountCondition(key, form);
            db::Sql s;
            s.text = QStringLiteral("Select * From ") + form->database().canonicalTable(form->TableName) +
                     QStringLiteral(" Where ");
            s += form->Condition;
            return s;
        };
        out << m;
    }
    return out;
}

void registerMoneyFlow(ui::ScreenRegistry &screens)
{
    registerQueryMembers(screens, moneyFlowMembers());
}

}  // namespace kelvo::query
