#include "platform/application.h"

#include "core/log.h"
#include "db/database.h"
#include "platform/commandguard.h"
#include "platform/dateentry.h"
#include "platform/mdiwindow.h"
#include "platform/messagebox.h"
#include "platform/textentry.h"

namespace kelvo::ui {

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // A date that does not exist is refused in every date box.
    installDateEntryGuard();
    // No single-line box takes a line break or another control character.
    installTextEntryGuard();
    // No command runs before its window took what was typed in it.
    installCommandGuard();
    // No window of its own reaches past the screen's work area.
    keepWindowsOnScreen();
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        reportEscapedFailure(e);
    }
    return true;
}

QString connectionLostMessage()
{
    return QStringLiteral("与数据库服务器的连接已中断，刚才的作业没有完成。\n"
                          "请检查网络和数据库服务器是否正常；服务器恢复后，程序会自动重新连接。"
                          "尚未保存的单据仍保留在窗口中，连接恢复后可以再保存。");
}

void reportEscapedFailure(const std::exception &e)
{
    static bool showing = false;
    if (showing) {
        log::failure(e);
        return;
    }
    showing = true;
    const auto *dbe = dynamic_cast<const db::DbError *>(&e);
    try {
        if (msgIfNoFailure(e)) {
            // The user's own 取消, or another workstation's restore: said as such.
        } else if (dbe && dbe->isConnectionLost()) {
            log::failure(e);
            msgWarning(connectionLostMessage());
        } else if (reasonOf(e).isEmpty()) {
            log::failure(e);
            msgError(QStringLiteral("程序执行过程中发生错误，详细原因已记入日志文件kelvojxc.log。"));
        } else {
            msgFailure(e);
        }
    } catch (...) {
    }
    showing = false;
}

}  // namespace kelvo::ui
