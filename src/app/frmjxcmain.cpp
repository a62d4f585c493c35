#include "app/frmjxcmain.h"

#include "app/frmselectdate.h"
#include "core/appcontext.h"
#include "core/helpers.h"
#include "core/loginstate.h"

#include <QLabel>
#include <QMdiArea>
#include <QStatusBar>

namespace kelvo::app {

namespace {
TFrmJxcMain *g_main = nullptr;
}

TFrmJxcMain::TFrmJxcMain(QWidget *parent) : QMainWindow(parent)
{
    g_main = this;
    setObjectName(QStringLiteral("FrmJxcMain"));
    setWindowTitle(QStringLiteral("Kelvo进销存系统增强版V7.4"));
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("MdiArea"));
    setCentralWidget(m_mdi);
    const int widths[5] = {60, 120, 200, 200, 0};
    for (int i = 0; i < 5; ++i) {
        m_panels[i] = new QLabel(this);
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        if (widths[i])
            m_panels[i]->setMinimumWidth(widths[i]);
        statusBar()->addWidget(m_panels[i], i == 4 ? 1 : 0);
    }
    m_panels[0]->setText(QStringLiteral("使用人"));
}

TFrmJxcMain::~TFrmJxcMain()
{
    if (g_main == this)
        g_main = nullptr;
}

TFrmJxcMain *TFrmJxcMain::instance() { return g_main; }

void TFrmJxcMain::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    if (!m_shown)
        firstShow();
}

void TFrmJxcMain::firstShow()
{
    if (m_shown)
        return;
    m_shown = true;
    if (GetShortDateFormat() != QLatin1String("yyyy-MM-dd"))
        SetShortDateFormat(QStringLiteral("yyyy-MM-dd"));
    {
        TfrmSelectDate dlg(this);
        dlg.exec();
    }
    LoginState &l = login();
    m_panels[1]->setText(l.CurrentUserName);
    m_panels[4]->setText(QStringLiteral("感谢您使用Kelvo进销存系统。"));
    m_panels[2]->setText(QStringLiteral("业务日期：") + ChineseDate(l.BusinessDate));
    m_panels[3]->setText(QStringLiteral("系统日期：") + ChineseDate(QDate::currentDate()));
    l.loadCompanyOptions(appDb());
    l.loadFieldCaptions(appDb());
}

}  // namespace kelvo::app
