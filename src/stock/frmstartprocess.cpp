/*
 * Lets the user pick a year and month and closes that month's accounts. The constructor builds the
 * controls and then calls FormCreate, which fills the lists and proposes a month. Every show that
 * the program itself causes runs FormShow, which clears chk_Tax and enables BitBtn1 by the user's
 * edit right. BitBtn1Click checks the month's lock, asks for confirmation and runs closeMonth
 * under that same right, reporting each outcome in a message box.
 */
#include "stock/frmstartprocess.h"

#include "core/rightcheck.h"
#include "core/appcontext.h"
#include "platform/session.h"
#include "core/lookups.h"
#include "core/rights.h"
#include "core/stockledger.h"
#include "core/stockposting.h"
#include "db/cancellablework.h"
#include "db/database.h"
#include "db/sql.h"
#include "platform/frmwait.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "stock/registerstock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSqlQuery>

namespace kelvo::stock {

namespace {
// Serves as object name, as key of the user's rights and as name in the screen registry, so
// changing it touches all three.
const QString kFormName = QStringLiteral("frmStartProcess");

// Pads to two digits for the success message: 3 becomes "03", 12 stays "12".
QString twoDigits(int month) { return QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0')); }
}  // namespace

TfrmStartProcess::TfrmStartProcess(QWidget *parent, db::Database *db) : TFrmBaseDialog(parent), m_db(db)
{
    setObjectName(kFormName);
    setWindowTitle(QStringLiteral("月份结帐作业"));
    setFixedSize(520, 250);
    BitBtn1->setGeometry(420, 16, 70, 25);
    BitBtn2->setGeometry(420, 48, 70, 25);
    Bevel1->setGeometry(0, 180, 520, 2);

    ui::placedLabel(this, "Label1", QStringLiteral("结帐年份"), QRect(32, 20, 64, 22));
    cob_Year = new QComboBox(this);
    cob_Year->setObjectName(QStringLiteral("cob_Year"));
    cob_Year->setGeometry(104, 20, 110, 22);
    ui::placedLabel(this, "Label2", QStringLiteral("结帐月份"), QRect(32, 52, 64, 22));
    cob_Month = new QComboBox(this);
    cob_Month->setObjectName(QStringLiteral("cob_Month"));
    cob_Month->setGeometry(104, 52, 110, 22);

    chk_TZ = new QCheckBox(QStringLiteral("结帐时自动调整尾差"), this);
    chk_TZ->setObjectName(QStringLiteral("chk_TZ"));
    chk_TZ->setGeometry(32, 90, 220, 22);
    chk_Tax = new QCheckBox(QStringLiteral("未税计算"), this);
    chk_Tax->setObjectName(QStringLiteral("chk_Tax"));
    chk_Tax->setGeometry(260, 90, 120, 22);
    Label3 = ui::placedLabel(this, "Label3", QStringLiteral("此两项设置仅采用【月加权平均】方式计算成本时有效"),
                   QRect(32, 120, 440, 22));
    QPalette blue = Label3->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    Label3->setPalette(blue);

    Label4 = ui::placedLabel(this, "Label4", QStringLiteral("使用此功能前请确保【已关帐】且【当月所有单据已全部处理完毕】！"),
                   QRect(32, 196, 460, 40));
    Label4->setWordWrap(true);
    QPalette red = Label4->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label4->setPalette(red);

    connect(BitBtn1, &QPushButton::clicked, this, &TfrmStartProcess::BitBtn1Click);
    // Comes last because it fills the combo boxes and ticks the check box created above.
    FormCreate();
}

// A form made without a database uses appDb(), looked up at each call and not kept.
db::Database &TfrmStartProcess::database() const { return m_db ? *m_db : appDb(); }

void TfrmStartProcess::FormCreate()
{
    for (int y = 2005; y <= 2050; ++y)
        cob_Year->addItem(QString::number(y));
    cob_Month->addItems({QStringLiteral("一月"), QStringLiteral("二月"), QStringLiteral("三月"), QStringLiteral("四月"),
                         QStringLiteral("五月"), QStringLiteral("六月"), QStringLiteral("七月"), QStringLiteral("八月"),
                         QStringLiteral("九月"), QStringLiteral("十月"), QStringLiteral("十一月"),
                         QStringLiteral("十二月")});
    chk_TZ->setChecked(true);

    // The month after the last one closed; before the first closing the
    // business month (2005 一月 without a business date).
    const QDate business = login().BusinessDate;
    QString year = business.isValid() ? QString::number(business.year()) : QStringLiteral("2005");
    int monthIndex = business.isValid() ? business.month() - 1 : 0;
    if (const auto q =
            db::firstRow(database(), QStringLiteral("Select CurrentYear, CurrentMonth From CurrentAccountDateTable"))) {
        const QString lastYear = q->value(0).toString().trimmed();
        const int lastMonth = q->value(1).toString().trimmed().toInt();
        // The stored month counts from 1 and the list index from 0, so the stored number is
        // already the index of the following month. After month 3 of 2023, index 3 proposes 四月
        // 2023; after month 12, the year becomes 2024 and the index 0. Text that is no number
        // reads as 0 and gives 一月 of the stored year.
        if (lastMonth >= 12) {
            year = QString::number(lastYear.toInt() + 1);
            monthIndex = 0;
        } else {
            year = lastYear;
            monthIndex = std::max(lastMonth, 0);
        }
    }
    // A year outside the list leaves no year chosen.
    cob_Year->setCurrentIndex(cob_Year->findText(year));
    cob_Month->setCurrentIndex(monthIndex);
}

void TfrmStartProcess::showEvent(QShowEvent *e)
{
    TFrmBaseDialog::showEvent(e);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. They must not clear the user's tick in chk_Tax.
    if (e->spontaneous())
        return;
    // Centred once only, so a dialog the user has moved stays in its place when shown again.
    if (!m_centred) {
        m_centred = true;
        if (QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen())
            move(s->availableGeometry().center() - rect().center());
    }
    FormShow();
}

void TfrmStartProcess::FormShow()
{
    chk_Tax->setChecked(false);
    // Starts as false, so the button stays disabled when reading the rights fails.
    bool mayRun = false;
    try {
        mayRun = ReadFormRights(database(), login().CurrentUserNo, kFormName).edit;
    } catch (const std::exception &e) {
        ui::msgFailure(e, this);
    }
    BitBtn1->setEnabled(mayRun);
}

bool TfrmStartProcess::monthLocked(const QString &year, int month)
{
    // The year's flags are true for open months and stand from index 0, so month 3 is read at
    // index 2. A year without a lock row counts as not locked. month must lie between 1 and 12.
    const auto open = lookups::openMonths(database(), year.toInt());
    return open && !open->at(month - 1);
}

void TfrmStartProcess::BitBtn1Click()
{
    // An index of -1 means nothing is chosen, as when FormCreate proposed a year outside the list.
    // The button's state is tested as well because this method is public and can be called without
    // a click.
    if (!BitBtn1->isEnabled() || cob_Year->currentIndex() < 0 || cob_Month->currentIndex() < 0)
        return;
    const QString yearText = cob_Year->currentText();
    const int year = yearText.toInt();
    const int month = cob_Month->currentIndex() + 1;
    // One work from its first check to its commit: 取消 in the wait of any
    // of their statements stops all of it.
    const db::CancellableWork work;
    try {
        // Checked before the question, so the user is not asked to confirm a closing that cannot
        // run. The lock may still be lifted while the question stands; closeMonth then refuses,
        // which the handler below reports.
        if (!monthLocked(yearText, month)) {
            // Says what comes first: the month is locked in its own screen.
            ui::msgDetailed(monthNotLockedMessage(year, month),
                            QStringLiteral("请先在【月份单据锁定维护】中锁定%1年%2月的单据，再进行结帐作业。").arg(year).arg(month),
                            ui::MsgIcon::Warning, false, this);
            return;
        }
    } catch (const std::exception &e) {
        ui::msgError(QStringLiteral("帐务结算过程中发生错误，请您稍候再试！"), e, this);
        return;
    }
    if (!ui::msgQuestion(QStringLiteral("确定要进行结帐作业吗?"), this))
        return;
    // The remaining options come from the login; the two boxes overwrite only their own fields.
    MonthCloseOptions options = MonthCloseOptions::fromLogin(login());
    options.adjustTail = chk_TZ->isChecked();
    options.untaxed = chk_Tax->isChecked();
    try {
        // Lives inside the try block, so the wait window is gone before a handler shows its
        // message.
        ui::WaitWindow wait(this, QStringLiteral("结帐中，请稍候......"));
        // Asks for the edit right again, since it may have been withdrawn after FormShow enabled
        // the button. The lambda refers to local variables, so it must run before this method
        // returns.
        writeWithRight(database(), database().actingUser(), kFormName, Command::Edit,
                       [&] { closeMonth(database(), year, month, options); });
    } catch (const posting::PostingRefused &e) {
        // Nothing was written: a month no longer locked, no stock rows, or
        // an item whose costs cannot be recomputed.
        ui::msgWarning(e.message(), this);
        return;
    } catch (const std::exception &e) {
        ui::msgError(QStringLiteral("帐务结算过程中发生错误，请您稍候再试！"), e, this);
        return;
    }
    // Reached only when closeMonth came back without an exception, as every handler returns.
    ui::msgInfo(QStringLiteral("[%1]年[%2]月的帐务成功结算！").arg(yearText, twoDigits(month)), this);
}

void registerFrmStartProcess(ui::ScreenRegistry &screens)
{
    // The factory passes no database, so forms opened through the registry work on appDb().
    screens.add({kFormName, QStringLiteral("TfrmStartProcess"), ui::ScreenKind::Modal,
                 [](QWidget *parent) -> QWidget * { return new TfrmStartProcess(parent); }});
}

}  // namespace kelvo::stock

#include "moc_frmstartprocess.cpp"
