#include "admin/frmclear.h"

#include "admin/registeradmin.h"
#include "core/rightcheck.h"
#include "core/appcontext.h"
#include "core/defaults.h"
#include "core/helpers.h"
#include "db/cancellablework.h"
#include "platform/session.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"

#include <QDate>

namespace kelvo::admin {

bool runClearDatabase(QWidget *parent)
{
    if (!HasPermission(QStringLiteral("FrmClear"))) {
        ui::msgWarning(QStringLiteral("您不具备使用本程式的权限！"), parent);
        return false;
    }
    if (!ui::msgQuestion(QStringLiteral("执行此作业系统中所有数据都将被清除，您确定要执行本作业吗？"), parent))
        return false;
    if (!ui::msgQuestion(QStringLiteral("数据清除后将无法恢复，您确定需要清除资料库中所有数据吗？"), parent))
        return false;
    const QDate businessDate = login().BusinessDate.isValid() ? login().BusinessDate : QDate::currentDate();
    try {
        // One work (its 取消 stops all of it) and one transaction: a failure
        // leaves the database as it was.
        const db::CancellableWork work;
        writeWithRight(appDb(), appDb().actingUser(), QStringLiteral("FrmClear"), Command::Open,
                       [&] { clearDatabase(appDb(), businessDate); });
    } catch (const RightRefused &e) {
        ui::msgWarning(e.message(), parent);
        return false;
    } catch (const std::exception &e) {
        ui::msgWarning(QStringLiteral("系统初始化过程中发生错误，请您稍候再试！"), e, parent);
        return false;
    }
    ui::msgInfo(QStringLiteral("系统初始化成功！"), parent);
    return true;
}

void registerFrmClear(ui::ScreenRegistry &screens)
{
    // A command without a window of its own: the registry entry runs the
    // dialogue and hands back no widget.
    screens.add({QStringLiteral("FrmClear"), QString(), ui::ScreenKind::Modal,
                 [](QWidget *parent) -> QWidget * {
                     runClearDatabase(parent);
                     return nullptr;
                 }});
}

}  // namespace kelvo::admin
