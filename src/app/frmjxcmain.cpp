/*
 * Runs the main window: menus and large buttons lead to runCommand, which opens screens as
 * children of an MDI area, and a tab strip below follows those children. Windows and tabs are
 * matched by window title alone: activating a child adds its tab, choosing a tab activates the
 * child, and a destroyed child takes its tab along. The first show asks for the date and loads the
 * company options before the startup screens open. Closing asks each child first, then the user.
 */
#include "app/frmjxcmain.h"

#include "app/frmselectdate.h"
#include "app/mainmenu.h"
#include "app/setpage.h"
#include "app/startup.h"
#include "core/appcontext.h"
#include "core/helpers.h"
#include "platform/session.h"
#include "platform/closequery.h"
#include "platform/formopener.h"
#include "platform/mdiwindow.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>

namespace kelvo::app {

namespace {
// Set by the constructor and cleared by the destructor, so instance() gives null while no main
// window exists.
TFrmJxcMain *g_main = nullptr;
}

TFrmJxcMain::TFrmJxcMain(QWidget *parent) : QMainWindow(parent)
{
    g_main = this;
    setObjectName(QStringLiteral("FrmJxcMain"));
    setWindowTitle(QStringLiteral("Kelvo进销存系统增强版V7.4"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xDF, 0xDF, 0xFF));  // colour 16768991
    setPalette(pal);

    auto *central = new QWidget(this);
    auto *lay = new QVBoxLayout(central);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    m_mdi = new QMdiArea(central);
    m_mdi->setObjectName(QStringLiteral("MdiArea"));
    ui::prepareMdiArea(m_mdi);
    // Withdrawn again in the destructor, so that the platform does not keep pointers to a deleted
    // window.
    ui::setScreenHost(this, m_mdi);
    m_tabs = new QTabBar(central);
    m_tabs->setObjectName(QStringLiteral("cxPageControl1"));
    m_tabs->setShape(QTabBar::RoundedSouth);
    m_tabs->setFixedHeight(22);
    m_tabs->setExpanding(false);
    m_tabs->setDocumentMode(true);
    m_tabs->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    lay->addWidget(m_mdi, 1);
    lay->addWidget(m_tabs);
    setCentralWidget(central);

    // The zero marks the last panel: it gets no minimum width and takes the remaining room through
    // stretch factor 1.
    const int widths[5] = {60, 120, 200, 200, 0};
    for (int i = 0; i < 5; ++i) {
        m_panels[i] = new QLabel(this);
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        m_panels[i]->setAlignment(Qt::AlignCenter);
        if (widths[i])
            m_panels[i]->setMinimumWidth(widths[i]);
        statusBar()->addWidget(m_panels[i], i == 4 ? 1 : 0);
    }
    statusBar()->setObjectName(QStringLiteral("DxStatusBar1"));
    m_panels[0]->setText(QStringLiteral("使用人"));

    buildMenus();
    buildLargeButtons();
    // Must follow both build steps, since it finds the actions by their object names.
    updateMenuState();

    // While m_settingPage is set, a change of tab does not activate a window.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int) {
        if (!m_settingPage)
            cxPageControl1Change();
    });
    connect(m_tabs, &QTabBar::tabBarDoubleClicked, this, &TFrmJxcMain::cxPageControl1DblClick);
    // Qt also sends this signal with null when no child is active any more; the title is brought
    // up to date in that case too, before the return.
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *sub) {
        showFrontTitle();
        if (!sub || !sub->widget())
            return;
        watchSubWindow(sub);
        TSetPage().AddPage(sub->widget()->windowTitle());
    });

    setStartupFormOpener([](const QString &formName) { ui::showForm(formName); });
}

TFrmJxcMain::~TFrmJxcMain()
{
    // Only the window that is still registered clears the globals; an older one deleted later must
    // not unhook its successor.
    if (g_main == this) {
        g_main = nullptr;
        ui::setScreenHost(nullptr, nullptr);
        setStartupFormOpener({});
    }
}

TFrmJxcMain *TFrmJxcMain::instance() { return g_main; }

void TFrmJxcMain::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    if (!m_shown)
        firstShow();
}

// The flag is set before the date dialog runs, because its event loop could deliver another show
// event and start all this twice.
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
    // The status texts are read from the login state only after the dialog has closed, so they
    // show what holds by then.
    m_panels[1]->setText(l.CurrentUserName);
    m_panels[4]->setText(QStringLiteral("感谢您使用Kelvo进销存系统。"));
    m_panels[2]->setText(QStringLiteral("业务日期：") + ChineseDate(l.BusinessDate));
    m_panels[3]->setText(QStringLiteral("系统日期：") + ChineseDate(QDate::currentDate()));
    // Options and captions are loaded before the startup screens open, so those screens find them
    // in the login state.
    l.loadCompanyOptions(appDb());
    l.loadFieldCaptions(appDb());
    openStartupForms();
}

// ---------------------------------------------------------------- menus

void TFrmJxcMain::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("dxBarManager1Bar1"));
    // Holds the open submenus from the top level down. Entries must come in menu order: after a
    // submenu at level 1 the stack has two menus, a level 1 entry cuts it back to one, and a level
    // 0 entry empties it.
    QList<QMenu *> stack;
    for (const MenuEntry &e : mainMenuEntries()) {
        while (stack.size() > e.level)
            stack.removeLast();
        QMenu *parentMenu = stack.isEmpty() ? nullptr : stack.last();
        // The separator flag does not end the entry: the line is added and the submenu or item
        // itself follows it.
        if (e.is(MenuSeparator) && parentMenu)
            parentMenu->addSeparator();
        if (e.is(MenuSub)) {
            QMenu *m = parentMenu ? parentMenu->addMenu(e.caption) : bar->addMenu(e.caption);
            m->setObjectName(e.name);
            m->menuAction()->setObjectName(e.name);
            m->menuAction()->setVisible(!e.is(MenuHidden));
            m->setToolTipsVisible(true);
            connect(m, &QMenu::aboutToShow, this, &TFrmJxcMain::updateMenuState);
            stack.append(m);
            continue;
        }
        // The window owns the action, so menuItem can find it even when it has no parent menu.
        auto *a = new QAction(e.caption, this);
        a->setObjectName(e.name);
        a->setToolTip(e.caption);
        a->setStatusTip(e.caption);
        a->setVisible(!e.is(MenuHidden));
        const QString name = e.name;
        connect(a, &QAction::triggered, this, [this, name] { runCommand(name); });
        if (parentMenu)
            parentMenu->addAction(a);
    }
}

void TFrmJxcMain::buildLargeButtons()
{
    m_bar2 = new QToolBar(QStringLiteral("定制 1"), this);
    m_bar2->setObjectName(QStringLiteral("dxBarManager1Bar2"));
    m_bar2->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_bar2->setMovable(false);
    // Takes the bar out of the window's context menu, so the user cannot switch on the bar hidden
    // below.
    m_bar2->toggleViewAction()->setVisible(false);
    const QList<LargeButton> &buttons = largeButtons();
    for (int i = 0; i < buttons.size(); ++i) {
        if (i == buttons.size() - 1)
            m_bar2->addSeparator();
        auto *a = m_bar2->addAction(buttons[i].caption);
        a->setObjectName(buttons[i].name);
        const QString item = buttons[i].item;
        connect(a, &QAction::triggered, this, [this, item] { runCommand(item); });
    }
    addToolBar(Qt::TopToolBarArea, m_bar2);
    m_bar2->hide();
}

// Submenus are tried first and answer with their menu action; null means that no entry has this
// name.
QAction *TFrmJxcMain::menuItem(const QString &name) const
{
    if (QMenu *m = subMenu(name))
        return m->menuAction();
    for (QAction *a : findChildren<QAction *>())
        if (a->objectName() == name)
            return a;
    return nullptr;
}

QMenu *TFrmJxcMain::subMenu(const QString &name) const
{
    return findChild<QMenu *>(name);
}

// Greys out commands whose screen is not registered. It runs again whenever a menu is about to
// open, so the state follows the registry; submenus and entries without a form name are left as
// they are.
void TFrmJxcMain::updateMenuState()
{
    const ui::ScreenRegistry &reg = ui::ScreenRegistry::instance();
    for (const MenuEntry &e : mainMenuEntries()) {
        if (e.is(MenuSub) || e.formName.isEmpty())
            continue;
        if (QAction *a = menuItem(e.name))
            a->setEnabled(reg.contains(e.formName));
    }
    for (const LargeButton &b : largeButtons()) {
        const MenuEntry *e = findMenuEntry(b.item);
        QAction *a = findChild<QAction *>(b.name);
        if (a && e && !e->formName.isEmpty())
            a->setEnabled(reg.contains(e->formName));
    }
}

// Accepts the name of a menu entry or of a large button; an unknown name or a submenu does
// nothing. Exit and help are handled before the registry test, as they open no registered screen.
void TFrmJxcMain::runCommand(const QString &name)
{
    const MenuEntry *e = findMenuEntry(name);
    if (!e) {
        for (const LargeButton &b : largeButtons())
            if (b.name == name)
                e = findMenuEntry(b.item);
    }
    if (!e || e->is(MenuSub))
        return;
    if (e->is(MenuExit)) {
        close();
        return;
    }
    if (e->is(MenuHelp)) {
        const QString file = login().ExePath + QStringLiteral("Help/Help.chm");
        if (QFileInfo::exists(file))
            QDesktopServices::openUrl(QUrl::fromLocalFile(file));
        return;
    }
    // A screen that is not built into this program opens nothing.
    if (!ui::ScreenRegistry::instance().contains(e->formName))
        return;
    if (e->is(MenuCostTypeCheck) && login().CostType == 3) {
        ui::msgWarning(QStringLiteral("【固定成本】计算模式下此报表无法查阅！"), this);
        return;
    }
    // Only a notice: the screen opens after it is confirmed.
    if (e->is(MenuStockInit))
        ui::msgInfo(QStringLiteral("为确保信息的完整，系统将透过其它入库单的方式初始库存信息！"), this);
    // Entries with this flag open directly; for others the permission key goes along to openForm.
    if (e->is(MenuNoPermission))
        ui::showForm(e->formName);
    else
        ui::openForm(e->formName, e->permissionKey());
}

// ---------------------------------------------------------------- title

QString TFrmJxcMain::frontTitle() const
{
    static const QString base = QStringLiteral("Kelvo进销存系统增强版V7.4");
    QMdiSubWindow *front = m_mdi ? m_mdi->currentSubWindow() : nullptr;
    // The bare program name stands when no child is in front, or when the front one is hidden or
    // untitled. A visible child titled A gives the program name followed by " - [A]".
    if (!front || !front->widget() || !front->isVisible() || front->widget()->windowTitle().isEmpty())
        return base;
    return base + QStringLiteral(" - [") + front->widget()->windowTitle() + QLatin1Char(']');
}

namespace {

// Keeps the notice of a title the main window sets itself from a maximised
// child, which would name itself in it again.
class TitleGuard : public QObject {
public:
    TitleGuard(QObject *parent, const bool &setting) : QObject(parent), m_setting(setting) {}
    bool eventFilter(QObject *, QEvent *e) override { return e->type() == QEvent::WindowTitleChange && m_setting; }

private:
    // A reference, not a copy: the filter must see the flag change around each setWindowTitle
    // call.
    const bool &m_setting;
};

}  // namespace

// The flag stops the title change from calling back into this method, and the comparison ends the
// cycle with changeEvent once the title is right.
void TFrmJxcMain::showFrontTitle()
{
    if (m_settingTitle)
        return;
    const QString title = frontTitle();
    if (windowTitle() == title)
        return;
    // First in line of the window's event filters (a child installs its
    // own each time it is maximised).
    if (!m_titleGuard)
        m_titleGuard = new TitleGuard(this, m_settingTitle);
    // Qt asks the filter installed last first, so removing and installing again moves the guard
    // ahead of filters added since.
    removeEventFilter(m_titleGuard);
    installEventFilter(m_titleGuard);
    m_settingTitle = true;
    setWindowTitle(title);
    m_settingTitle = false;
}

void TFrmJxcMain::changeEvent(QEvent *e)
{
    QMainWindow::changeEvent(e);
    // Qt names a maximised child in the title when it is maximised or
    // activated, whatever lies in front of it: named again after it.
    if (e->type() == QEvent::WindowTitleChange && !m_settingTitle)
        QTimer::singleShot(0, this, [this] { showFrontTitle(); });
}

// ---------------------------------------------------------------- tab strip

void TFrmJxcMain::watchSubWindow(QMdiSubWindow *sub)
{
    // Every activation comes through here; without this mark each one would add another set of
    // connections and filters.
    if (sub->property("kelvoWatched").toBool())
        return;
    sub->setProperty("kelvoWatched", true);
    // Kept apart from the widget, because the title can no longer be asked for when the frame is
    // being destroyed.
    auto caption = std::make_shared<QString>(sub->widget() ? sub->widget()->windowTitle() : QString());
    QPointer<QMdiSubWindow> ps(sub);
    QPointer<QWidget> pw(sub->widget());
    connect(sub->widget(), &QWidget::windowTitleChanged, this, [this, caption](const QString &t) {
        *caption = t;
        showFrontTitle();
    });
    // The tab goes with the window.
    connect(sub, &QObject::destroyed, this, [this, caption] {
        TSetPage().RemovePage(*caption);
        QTimer::singleShot(0, this, [this] { showFrontTitle(); });
    });
    // A child that closes itself (rather than its frame) takes its frame
    // along. It is checked once the child is hidden: a close that first
    // asks a question runs the question's own event loop, so a check queued
    // by the close request alone would come before the answer.
    auto dropFrame = [this, ps, pw] {
        // Both pointers may have become null by the time the timer fires. The frame goes when its
        // child is gone, or is hidden while the frame is not minimised; a minimised frame hides
        // its child as well and must stay.
        QTimer::singleShot(0, this, [ps, pw] {
            if (ps && (!pw || (pw->isHidden() && !ps->isMinimized())))
                ps->deleteLater();
        });
    };
    connect(sub->widget(), &QObject::destroyed, this, dropFrame);
    // Reports close and hide events of the child and returns false, so the child still handles
    // them itself.
    struct CloseWatcher : QObject {
        std::function<void()> onClose;
        bool eventFilter(QObject *, QEvent *ev) override
        {
            if (ev->type() == QEvent::Close || ev->type() == QEvent::Hide)
                onClose();
            return false;
        }
    };
    auto *watcher = new CloseWatcher;
    // The child owns its watcher, so both are deleted together.
    watcher->setParent(sub->widget());
    watcher->onClose = dropFrame;
    sub->widget()->installEventFilter(watcher);
}

// Brings up the first child whose title equals the tab's text, restoring it if minimised. Without
// a match, or with no tab selected, nothing changes.
void TFrmJxcMain::cxPageControl1Change()
{
    const int i = m_tabs->currentIndex();
    if (i < 0)
        return;
    const QString caption = m_tabs->tabText(i);
    for (QMdiSubWindow *sub : m_mdi->subWindowList()) {
        if (sub->widget() && sub->widget()->windowTitle() == caption) {
            if (sub->isMinimized())
                sub->showNormal();
            sub->show();
            m_mdi->setActiveSubWindow(sub);
            return;
        }
    }
}

void TFrmJxcMain::cxPageControl1DblClick(int index)
{
    // Selecting the tab first also activates its window, through the currentChanged connection.
    if (index >= 0 && index != m_tabs->currentIndex())
        m_tabs->setCurrentIndex(index);
    if (m_mdi->subWindowList().isEmpty())
        return;
    const int i = m_tabs->currentIndex();
    if (i < 0)
        return;
    const QString caption = m_tabs->tabText(i);
    // The main page's tab has no child to close, so a double-click leaves it alone.
    if (caption == QStringLiteral("主界面"))
        return;
    closeChildrenWithCaption(caption);
}

// Closes every child with this title, not just the first. subWindowList returns a copy, so closing
// inside the loop does not disturb it.
void TFrmJxcMain::closeChildrenWithCaption(const QString &caption)
{
    for (QMdiSubWindow *sub : m_mdi->subWindowList())
        if (sub->widget() && sub->widget()->windowTitle() == caption)
            sub->close();
}

// ---------------------------------------------------------------- exit

void TFrmJxcMain::closeEvent(QCloseEvent *e)
{
    // Nothing is closed until each child and then the user have agreed, so a late refusal leaves
    // all windows open.
    const QList<QMdiSubWindow *> subs = m_mdi->subWindowList();
    // Guarded pointers, since a child may be deleted while a question runs its event loop.
    QList<QPointer<QWidget>> asked;
    for (QMdiSubWindow *sub : subs) {
        QWidget *w = sub->widget();
        if (!w)
            continue;
        // Added before the question, so that a child that refuses is among those passed to
        // forgetCloseQuery.
        asked << w;
        if (!ui::askCloseQuery(w)) {
            for (const QPointer<QWidget> &a : asked)
                ui::forgetCloseQuery(a);
            e->ignore();
            return;
        }
    }
    if (!ui::msgQuestion(QStringLiteral("确定要退出【Kelvo进销存】系统吗？"), this)) {
        for (const QPointer<QWidget> &a : asked)
            ui::forgetCloseQuery(a);
        e->ignore();
        return;
    }
    // The list is fetched afresh, because windows may have gone while the questions were open.
    for (QMdiSubWindow *sub : m_mdi->subWindowList())
        sub->close();
    e->accept();
}

}  // namespace kelvo::app

#include "moc_frmjxcmain.cpp"
