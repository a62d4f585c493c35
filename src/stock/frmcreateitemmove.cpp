/*
 * Asks for confirmation and then rebuilds the stock movement ledger. BitBtn1Click does all the
 * work: it runs rebuildItemMoves inside writeWithRight, under the acting user's Open right for
 * this form, and reports a refusal, an error or success in separate messages. The dialog has no
 * input, so the posting options come from the login alone.
 */
#include "stock/frmcreateitemmove.h"

#include "core/rightcheck.h"
#include "core/appcontext.h"
#include "core/ledgerrebuild.h"
#include "core/stockposting.h"
#include "platform/frmwait.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "platform/session.h"
#include "stock/registerstock.h"

#include <QLabel>
#include <QPushButton>

namespace kelvo::stock {

TfrmCreateItemMove::TfrmCreateItemMove(QWidget *parent, db::Database *db) : TFrmBaseDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("frmCreateItemMove"));
    setWindowTitle(QStringLiteral("重新创建库存异动资料"));
    setFixedSize(595, 150);
    Bevel1->hide();

    Label1 = new QLabel(QStringLiteral("执行本程序系统将依据库存异动单据重新创建库存异动档，执行此程式将可能清除之前所有库存成本核算记录\n"
                                       "此功能仅可在软件开发公司指导情况下使用。"),
                        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(24, 16, 450, 110);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette pal = Label1->palette();
    pal.setColor(QPalette::WindowText, Qt::red);
    Label1->setPalette(pal);

    connect(BitBtn1, &QPushButton::clicked, this, &TfrmCreateItemMove::BitBtn1Click);
}

// The registered factory passes no database, so a dialog opened through the registry uses appDb().
db::Database &TfrmCreateItemMove::database() const { return m_db ? *m_db : appDb(); }

void TfrmCreateItemMove::BitBtn1Click()
{
    // Declining returns before the right is tested or the database is used.
    if (!ui::msgQuestion(QStringLiteral("确定要执行本作业吗？"), this))
        return;
    try {
        // Scoped to the try block, so the wait window is closed before any of the messages below
        // opens.
        ui::WaitWindow wait(this);
        // The options are taken from the login when the rebuild runs, not when the dialog was
        // opened. The right goes by objectName(), which must therefore stay the name set in the
        // constructor.
        writeWithRight(database(), database().actingUser(), objectName(), Command::Open,
                       [&] { rebuildItemMoves(database(), posting::PostingOptions::fromLogin(login())); });
    } catch (const RightRefused &e) {
        ui::msgWarning(e.message(), this);
        return;
    } catch (const std::exception &e) {
        // The old ledger stays: the rebuild is one transaction.
        ui::msgError(QStringLiteral("资料创建过程中发生错误，请稍候再试！"), e, this);
        return;
    }
    ui::msgInfo(QStringLiteral("资料成功创建！"), this);
}

void registerFrmCreateItemMove(ui::ScreenRegistry &screens)
{
    screens.add({QStringLiteral("frmCreateItemMove"), QStringLiteral("TfrmCreateItemMove"),
                 ui::ScreenKind::Modal,
                 [](QWidget *parent) -> QWidget * { return new TfrmCreateItemMove(parent); }});
}

}  // namespace kelvo::stock

#include "moc_frmcreateitemmove.cpp"
