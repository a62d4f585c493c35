#pragma once
// "打印机设置": the two keys of section Printer in the settings file that
// every preview and printout reads.

#include "platform/basedialog.h"

#include <QStringList>
#include <functional>

class QCheckBox;
class QComboBox;

namespace kelvo::report {

class TfrmPrintSet : public ui::TFrmBaseDialog {
    Q_OBJECT
public:
    explicit TfrmPrintSet(QWidget *parent = nullptr);

    QCheckBox *chk_ShowSelectPrint = nullptr;
    QComboBox *cob_DefaultPrint = nullptr;

    void FormShow();
    void BitBtn1Click();

    // The computer's printers (replaceable for tests).
    static void setPrinterSource(std::function<QStringList()> source);
    static QStringList installedPrinters();

protected:
    void showEvent(QShowEvent *e) override;
};

}  // namespace kelvo::report
