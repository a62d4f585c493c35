/*
 * Shows the twelve months of a chosen year as check boxes and writes them back as that year's open
 * periods. Choosing a year reloads the boxes from the database, and saving reads the boxes and the
 * year shown at that moment. The edit right is read on first showing to set the button, and again
 * on each save.
 */
#include "admin/frmlock.h"

#include "admin/registeradmin.h"
#include "core/appcontext.h"
#include "core/firmsettings.h"
#include "core/rightcheck.h"
#include "platform/session.h"
#include "core/lookups.h"
#include "core/rights.h"
#include "db/database.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace kelvo::admin {

TfrmLock::TfrmLock(QWidget *parent, db::Database *db) : TFrmBaseDialog(parent), m_db(db)
{
    // The object name is also the key for the rights lookup in FormShow and BitBtn1Click, so
    // changing it would change which right is asked for.
    setObjectName(QStringLiteral("frmLock"));
    setWindowTitle(QStringLiteral("开帐锁帐资料维护"));
    setFixedSize(420, 190);
    Bevel1->hide();
    BitBtn1->setGeometry(330, 16, 70, 25);
    BitBtn2->setGeometry(330, 50, 70, 25);

    auto *Label1 = new QLabel(QStringLiteral("年  度"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(24, 18, 50, 22);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(80, 18, 100, 22);
    const QStringList months{QStringLiteral("一月"), QStringLiteral("二月"), QStringLiteral("三月"),
                             QStringLiteral("四月"), QStringLiteral("五月"), QStringLiteral("六月"),
                             QStringLiteral("七月"), QStringLiteral("八月"), QStringLiteral("九月"),
                             QStringLiteral("十月"), QStringLiteral("十一月"), QStringLiteral("十二月")};
    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setGeometry(16, 56, 300, 118);
    for (int i = 0; i < 12; ++i) {
        auto *c = new QCheckBox(months.at(i), frame);
        c->setObjectName(QStringLiteral("CheckBox%1").arg(i + 1));
        // Four boxes to a row: June is i = 5, so column 1 and row 1, which gives x = 86 and y =
        // 44.
        c->setGeometry(16 + (i % 4) * 70, 10 + (i / 4) * 34, 66, 22);
        CheckBoxes << c;
    }
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TfrmLock::ComboBox1Change);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmLock::BitBtn1Click);
    FormCreate();
}

db::Database &TfrmLock::database() const { return m_db ? *m_db : appDb(); }

// Adding the first year to the empty box already selects it, and the signal is connected by then,
// so 2005 is loaded briefly. The year of the business date, or of today without a valid one, then
// replaces it: 2024 is index 19. A year outside the list gives -1, which selects nothing and makes
// BitBtn1Click return at once.
void TfrmLock::FormCreate()
{
    for (int y = 2005; y <= 2050; ++y)
        ComboBox1->addItem(QString::number(y));
    const QDate day = login().BusinessDate.isValid() ? login().BusinessDate : QDate::currentDate();
    const QString year = day.toString(QStringLiteral("yyyy"));
    ComboBox1->setCurrentIndex(ComboBox1->findText(year));
    showYear(year);
}

void TfrmLock::showEvent(QShowEvent *e)
{
    TFrmBaseDialog::showEvent(e);
    // A dialog gets a show event each time it is shown; the flag lets the set-up run only on the
    // first.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmLock::FormShow()
{
    BitBtn1->setEnabled(ReadFormRights(database(), login().CurrentUserNo, objectName()).edit);
}

// Without an entry for the year all twelve boxes are cleared, so nothing stays ticked from the
// year shown before.
void TfrmLock::showYear(const QString &year)
{
    const auto open = lookups::openMonths(database(), year.toInt());
    for (int i = 0; i < 12; ++i)
        CheckBoxes.at(i)->setChecked(open && (*open)[i]);
}

void TfrmLock::ComboBox1Change()
{
    if (ComboBox1->currentIndex() >= 0)
        showYear(ComboBox1->currentText());
}

void TfrmLock::BitBtn1Click()
{
    if (ComboBox1->currentIndex() < 0)
        return;
    // Read again because the button's state dates from the opening. With the button already
    // disabled, a direct call ends without a message.
    if (!ReadFormRights(database(), login().CurrentUserNo, objectName()).edit) {
        // Taken away at another workstation since the dialog opened.
        if (BitBtn1->isEnabled())
            ui::msgWarning(noRightText(), this);
        return;
    }
    std::array<bool, 12> open{};
    for (int i = 0; i < 12; ++i)
        open[size_t(i)] = CheckBoxes.at(i)->isChecked();
    try {
        // The whole year is written in one call, including months that were not changed on screen.
        firm::writePeriodLock(database(), database().actingUser(), ComboBox1->currentText().toInt(), open);
    } catch (const RightRefused &e) {
        ui::msgWarning(e.message(), this);
        return;
    } catch (const std::exception &e) {
        ui::msgError(QStringLiteral("作业执行过程中发生错误，请您稍候再试!"), e, this);
        return;
    }
    ui::msgInfo(QStringLiteral("开/关帐务作业成功执行!"), this);
}

void registerFrmLock(ui::ScreenRegistry &screens)
{
    // Created without a database, so the dialog falls back to appDb().
    screens.add({QStringLiteral("frmLock"), QStringLiteral("TfrmLock"), ui::ScreenKind::Modal,
                 [](QWidget *parent) -> QWidget * { return new TfrmLock(parent); }});
}

}  // namespace kelvo::admin

#include "moc_frmlock.cpp"
