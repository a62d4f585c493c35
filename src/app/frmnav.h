#pragma once
// TFrmNav "主界面": the home page inside the main window. A banner with four
// quick links, a bar of four sections on the left (purchasing, sales, stock,
// finance), of which one is shown at a time: a flow diagram whose document
// pictures open the document screens, and a strip of links to the query
// screens. Every link runs a main-menu command (TFrmJxcMain::runCommand),
// so the permission test and the one-window rule apply as in the menu; a
// link whose screen is not built into the program is disabled, as its menu
// item is. The pictures are drawn by the program.

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;

namespace kelvo::app {

// One link of the page: its control, the text it shows (empty for a
// diagram picture, which shows the document's name), its section (0 the
// banner, 1-4) and the menu item whose command it runs.
struct NavLink {
    QString control;
    QString text;
    int section;
    QString item;
};
const QList<NavLink> &navLinks();

class TFrmNav : public QWidget {
    Q_OBJECT
public:
    explicit TFrmNav(QWidget *parent = nullptr);
    ~TFrmNav() override;

    // The section shown (1-4).
    int currentSection() const { return m_section; }
    void selectSection(int n);
    void P_1Click() { selectSection(1); }
    void P_2Click() { selectSection(2); }
    void P_3Click() { selectSection(3); }
    void P_4Click() { selectSection(4); }

    // The control of a link (a label or a picture) by its name.
    QWidget *linkControl(const QString &control) const;
    // Runs the command of a link as its click does (nothing when disabled).
    void linkClick(const QString &control);
    // Enables the links whose screens are registered.
    void updateLinks();

    // Replaceable by tests: what a link's click runs (the menu item's name).
    using CommandRunner = std::function<void(const QString &item)>;
    static void setCommandRunner(CommandRunner runner);

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QWidget *buildSection(int n);
    int m_section = 0;
    bool m_shown = false;
    QWidget *m_buttons[4] = {};
    QWidget *m_sections[4] = {};
    QWidget *m_areas[4] = {};     // CP1_1 ... CP4_1
    QWidget *m_diagrams[4] = {};  // CP11_1 ... CP41_1
};

}  // namespace kelvo::app
