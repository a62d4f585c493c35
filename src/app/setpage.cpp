/*
 * Adds, selects and removes tabs of the main window's strip by caption, and does nothing while
 * there is no main window. Both methods look a tab up through findTab and keep the main window's
 * m_settingPage raised for as long as they change the strip. RemovePage then selects again from
 * the active child window's title.
 */
#include "app/setpage.h"

#include "app/frmjxcmain.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>

namespace kelvo::app {

namespace {

int findTab(QTabBar *tabs, const QString &caption)
{
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i).compare(caption, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

}  // namespace

void TSetPage::AddPage(const QString &caption)
{
    TFrmJxcMain *main = TFrmJxcMain::instance();
    if (!main)
        return;
    QTabBar *tabs = main->m_tabs;
    // The earlier value is put back at the end, so a call made while the flag is already up leaves
    // it up.
    const bool was = main->m_settingPage;
    main->m_settingPage = true;
    int i = findTab(tabs, caption);
    if (i < 0) {
        i = tabs->addTab(caption);
        tabs->setTabToolTip(i, caption);
    }
    tabs->setCurrentIndex(i);
    main->m_settingPage = was;
}

void TSetPage::RemovePage(const QString &caption)
{
    TFrmJxcMain *main = TFrmJxcMain::instance();
    if (!main)
        return;
    QTabBar *tabs = main->m_tabs;
    const bool was = main->m_settingPage;
    main->m_settingPage = true;
    const int i = findTab(tabs, caption);
    if (i >= 0)
        tabs->removeTab(i);
    QString active;
    if (QMdiSubWindow *sub = main->mdiArea()->activeSubWindow())
        if (sub->widget())
            active = sub->widget()->windowTitle();
    // No tab is selected when the active window's caption has none.
    int sel = -1;
    for (int t = 0; t < tabs->count(); ++t)
        if (tabs->tabText(t) == active)
            sel = t;
    tabs->setCurrentIndex(sel);
    main->m_settingPage = was;
}

}  // namespace kelvo::app
