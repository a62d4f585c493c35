/*
 * Lets the user name a default printer and decide whether printing skips the selection window.
 * Each time the dialog is shown it reloads both choices from the settings file under ExePath, and
 * OK checks them against each other before writing them back. The list of printers comes from Qt
 * unless another source has been set.
 */
#include "report/frmprintset.h"

#include "core/inifile.h"
#include "platform/session.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "report/registerreport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPrinterInfo>
#include <QPushButton>

namespace kelvo::report {

namespace {
std::function<QStringList()> &printerSource()
{
    static std::function<QStringList()> source;
    return source;
}

}  // namespace

void TfrmPrintSet::setPrinterSource(std::function<QStringList()> source) { printerSource() = std::move(source); }

// An empty std::function tests as false, so setting an empty source brings back the system's own
// list.
QStringList TfrmPrintSet::installedPrinters()
{
    return printerSource() ? printerSource()() : QPrinterInfo::availablePrinterNames();
}

TfrmPrintSet::TfrmPrintSet(QWidget *parent) : TFrmBaseDialog(parent)
{
    setObjectName(QStringLiteral("frmPrintSet"));
    setWindowTitle(QStringLiteral("打印机设置"));
    chk_ShowSelectPrint = new QCheckBox(QStringLiteral("列印时不显示打印选择窗口"), this);
    chk_ShowSelectPrint->setObjectName(QStringLiteral("chk_ShowSelectPrint"));
    chk_ShowSelectPrint->setGeometry(40, 30, 300, 22);
    auto *label = new QLabel(QStringLiteral("默认打印机的名称"), this);
    label->setGeometry(40, 70, 120, 22);
    cob_DefaultPrint = new QComboBox(this);
    cob_DefaultPrint->setObjectName(QStringLiteral("cob_DefaultPrint"));
    cob_DefaultPrint->setEditable(false);
    cob_DefaultPrint->setGeometry(160, 70, 300, 22);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmPrintSet::BitBtn1Click);
}

void TfrmPrintSet::showEvent(QShowEvent *e)
{
    TFrmBaseDialog::showEvent(e);
    // Reading again at every show drops edits left over from an earlier cancelled run.
    FormShow();
}

void TfrmPrintSet::FormShow()
{
    const IniFile ini(login().ExePath);
    cob_DefaultPrint->clear();
    cob_DefaultPrint->addItems(installedPrinters());
    // The key holds the tick itself, and the caption speaks of not showing the window, so true
    // stands for no window.
    chk_ShowSelectPrint->setChecked(ini.readBool(QStringLiteral("Printer"), QStringLiteral("ShowPrintDialog"), false));
    // A stored printer that is no longer installed gives -1, which leaves the box without a
    // choice.
    cob_DefaultPrint->setCurrentIndex(cob_DefaultPrint->findText(ini.readString(QStringLiteral("Printer"), QStringLiteral("DefaultPrint")),
                                                                 Qt::MatchFixedString));
}

void TfrmPrintSet::BitBtn1Click()
{
    // With nothing chosen an empty name is saved, which clears an earlier default.
    const QString printer = cob_DefaultPrint->currentIndex() >= 0 ? cob_DefaultPrint->currentText() : QString();
    if (chk_ShowSelectPrint->isChecked() && printer.isEmpty()) {
        ui::msgWarning(QStringLiteral("当设置【列印时不显示打印机选择窗口】时，必需指定默认打印机名称！"), this);
        return;
    }
    IniFile ini(login().ExePath);
    ini.writeBool(QStringLiteral("Printer"), QStringLiteral("ShowPrintDialog"), chk_ShowSelectPrint->isChecked());
    ini.writeString(QStringLiteral("Printer"), QStringLiteral("DefaultPrint"), printer);
    acceptWithOk();
}

void registerFrmPrintSet(ui::ScreenRegistry &screens)
{
    screens.add({QStringLiteral("frmPrintSet"), QStringLiteral("TfrmPrintSet"), ui::ScreenKind::Modal,
                 [](QWidget *parent) -> QWidget * { return new TfrmPrintSet(parent); }});
}

}  // namespace kelvo::report

#include "moc_frmprintset.cpp"
