/*
 * Lays out the shared dialog in pixel coordinates and ties its acceptance to the typed entries.
 * The constructor wires only BitBtn2, so clicking BitBtn1 does nothing until a descendant connects
 * it. That handler ends in acceptWithOk(), which closes the dialog only if takeTypedEntries
 * returns true.
 */
#include "platform/basedialog.h"

#include "platform/typedentry.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace kelvo::ui {

TFrmBaseDialog::TFrmBaseDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmBaseDialog"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(595, 325);
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    // Pixels rather than points, so the text keeps its proportion to the pixel geometry below at
    // any font DPI.
    f.setPixelSize(12);
    setFont(f);
    setAutoFillBackground(true);
    QPalette pal = palette();
    // Colour 16768991 (0xFFDFDF, stored blue-green-red): a pale blue.
    pal.setColor(QPalette::Window, QColor(0xDF, 0xDF, 0xFF));
    setPalette(pal);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(0, 144, 595, 2);

    BitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(498, 11, 70, 25);
    // Enter clicks this button too, so it ends in the descendant's handler.
    BitBtn1->setDefault(true);

    BitBtn2 = new QPushButton(QStringLiteral("取消"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(498, 43, 70, 25);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

QLabel *placedLabel(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(geometry);
    return l;
}

void TFrmBaseDialog::acceptWithOk()
{
    if (takeTypedEntries(this))
        accept();
}

}  // namespace kelvo::ui

#include "moc_basedialog.cpp"
