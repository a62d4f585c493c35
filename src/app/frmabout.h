#pragma once
// TFrmAbout: the about box ("关于【Kelvo进销存】"), opened modally by the
// menu command "关于本软件" without a permission test.

#include <QDialog>

class QLabel;
class QPushButton;

namespace kelvo::app {

class TFrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFrmAbout(QWidget *parent = nullptr);

    QLabel *img1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label3 = nullptr;
    QPushButton *BitBtn1 = nullptr;  // "确定"
};

}  // namespace kelvo::app
