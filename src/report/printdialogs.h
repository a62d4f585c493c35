#pragma once
// The page setup and the printer dialog of the designer and the preview,
// with the program's own number boxes (a size or a margin typed with more
// places than the box keeps, or out of its range, is refused with a word,
// never clipped).
//
//   "页面设置": paper (a named size or 自定义), width and height (mm),
//   orientation, the four margins (mm); 确定 / 取消.
//   "打印": the printer (or a PDF file), the copies; 确定 / 取消.

#include <QDialog>
#include <QMarginsF>
#include <QPageLayout>
#include <QSizeF>

class QComboBox;
class QLineEdit;
class QPrinter;
class QPushButton;

namespace kelvo::ui {
class CountBox;
class NumberBox;
}  // namespace kelvo::ui

namespace kelvo::report {

class ReportTemplate;

struct PageSetup {
    QSizeF size;  // mm, portrait (width <= height as the paper is named)
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins;  // mm
};

class TFrmPageSetup : public QDialog {
    Q_OBJECT
public:
    explicit TFrmPageSetup(const PageSetup &page, QWidget *parent = nullptr);
    PageSetup page() const { return m_page; }

    QComboBox *PaperBox = nullptr;
    ui::NumberBox *WidthEdit = nullptr;
    ui::NumberBox *HeightEdit = nullptr;
    QComboBox *OrientationBox = nullptr;
    ui::NumberBox *LeftEdit = nullptr;
    ui::NumberBox *TopEdit = nullptr;
    ui::NumberBox *RightEdit = nullptr;
    ui::NumberBox *BottomEdit = nullptr;
    QPushButton *BitBtn1 = nullptr;  // 确定
    QPushButton *BitBtn2 = nullptr;  // 取消

private:
    void okClick();
    void paperChosen();
    PageSetup m_page;
};

// Shows the page setup for the template's page; true (and the template
// changed) on 确定.
bool editPageSetup(ReportTemplate &t, QWidget *parent);

class TFrmPrint : public QDialog {
    Q_OBJECT
public:
    explicit TFrmPrint(QPrinter &printer, QWidget *parent = nullptr);

    QComboBox *PrinterBox = nullptr;
    QLineEdit *FileEdit = nullptr;
    ui::CountBox *CopiesEdit = nullptr;
    QPushButton *BitBtn1 = nullptr;  // 确定
    QPushButton *BitBtn2 = nullptr;  // 取消

private:
    void okClick();
    QPrinter &m_printer;
};

}  // namespace kelvo::report
