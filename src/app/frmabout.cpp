/*
 * Shows a small fixed-size about box with a drawn logo, the product title and a short description.
 * All parts are placed by pixel position in the constructor, and the registration at the end lets
 * the screen registry create the box as a modal screen.
 */
#include "app/frmabout.h"

#include "app/registerapp.h"
#include "platform/screenregistry.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace kelvo::app {

namespace {

// Paints the logo in code, so no image file is needed. The rounded plate keeps one pixel clear on
// each side of the 49 by 33 area, which leaves room for its smoothed edges.
QPixmap logo()
{
    QPixmap pm(49, 33);
    // A new pixmap holds undefined pixels; without this fill the corners outside the plate could
    // show anything.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x2B, 0x6C, 0xB0));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(1, 1, 47, 31), 6, 6);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(18);
    p.setFont(f);
    p.drawText(QRect(0, 0, 49, 33), Qt::AlignCenter, QStringLiteral("K"));
    return pm;
}

}  // namespace

TFrmAbout::TFrmAbout(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAbout"));
    setWindowTitle(QStringLiteral("关于【Kelvo进销存】"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(425, 236);
    setAutoFillBackground(true);
    QPalette pal = palette();
    // The decimal value has blue in its high byte: 16768991 is hex FFDFDF, so red is DF, green DF
    // and blue FF.
    pal.setColor(QPalette::Window, QColor(0xDF, 0xDF, 0xFF));  // colour 16768991
    setPalette(pal);

    img1 = new QLabel(this);
    img1->setObjectName(QStringLiteral("img1"));
    img1->setGeometry(12, 12, 49, 33);
    img1->setPixmap(logo());

    Label1 = new QLabel(QStringLiteral("Kelvo进销存增强版V7.4"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(150, 16, 260, 24);
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    QPalette blue = Label1->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    Label1->setPalette(blue);

    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("Bevel1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(10, 54, 405, 2);

    // The line breaks are part of the text because the label has no word wrap switched on.
    Label3 = new QLabel(QStringLiteral("Kelvo进销存系统是一套集采购、销售、库存及财务管理为一体的进销存\n"
                                       "类管理软件。本系统操作简单、功能强大、设置灵活适用于各类商贸及\n"
                                       "生产类企业。"),
                        this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(16, 68, 400, 80);
    Label3->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    BitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(330, 190, 75, 25);
    // The default button also answers the Enter key, so the box can be closed without the mouse.
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

void registerFrmAbout(ui::ScreenRegistry &screens)
{
    screens.add({QStringLiteral("FrmAbout"), QStringLiteral("TFrmAbout"),
                 kelvo::ui::ScreenKind::Modal,
                 [](QWidget *parent) -> QWidget * { return new TFrmAbout(parent); }});
}

}  // namespace kelvo::app

#include "moc_frmabout.cpp"
