#pragma once
// TFrmJxcMain: the main window (an MDI frame): the main menu with every
// screen of the program, a hidden bar of large buttons, the tab strip of
// open windows at the bottom and the status bar.
//
// Menu items are QActions named after their component names
// (menuItem("dxBarButton19")); runCommand() runs an item's command as a
// click does. Screens are opened through the screen registry
// (platform/formopener.h); an item whose screen is not registered is disabled.

#include <QMainWindow>

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QTabBar;
class QToolBar;
class QAction;
class QMenu;

namespace kelvo::app {

class TFrmJxcMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmJxcMain(QWidget *parent = nullptr);
    ~TFrmJxcMain() override;

    QMdiArea *mdiArea() const { return m_mdi; }
    QLabel *statusPanel(int i) const { return m_panels[i]; }
    // The work of the first show: business date, status bar, options and
    // field captions. Runs once.
    void firstShow();
    static TFrmJxcMain *instance();

    // The tab strip (cxPageControl1): one tab per open child window.
    QTabBar *pageControl() const { return m_tabs; }
    // The hidden bar of large buttons ("定制 1").
    QToolBar *largeButtonBar() const { return m_bar2; }

    // A menu item or large button by component name (nullptr when unknown).
    QAction *menuItem(const QString &name) const;
    QMenu *subMenu(const QString &name) const;
    // Runs the command of a menu item or large button by component name.
    void runCommand(const QString &name);
    // Enables the items whose screens are registered.
    void updateMenuState();

    // Tab-strip handlers: a tab was selected; a double click on the strip
    // (index of the tab under the pointer, or -1 for the empty part).
    void cxPageControl1Change();
    void cxPageControl1DblClick(int index);

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void buildMenus();
    void buildLargeButtons();
    void watchSubWindow(QMdiSubWindow *sub);
    // The title names the child window in front (Qt's own naming follows
    // the maximised child, which may lie behind a restored one).
    QString frontTitle() const;
    void showFrontTitle();
    bool m_settingTitle = false;
    QObject *m_titleGuard = nullptr;
    void closeChildrenWithCaption(const QString &caption);
    friend class TSetPage;

    QMdiArea *m_mdi = nullptr;
    QTabBar *m_tabs = nullptr;
    QToolBar *m_bar2 = nullptr;
    QLabel *m_panels[5] = {};
    bool m_shown = false;
    bool m_settingPage = false;
};

}  // namespace kelvo::app
