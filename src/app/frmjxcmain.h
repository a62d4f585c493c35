#pragma once
// TFrmJxcMain: the main window (an MDI frame) with its status bar.

#include <QMainWindow>

class QLabel;
class QMdiArea;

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

protected:
    void showEvent(QShowEvent *e) override;

private:
    QMdiArea *m_mdi = nullptr;
    QLabel *m_panels[5] = {};
    bool m_shown = false;
};

}  // namespace kelvo::app
