/*
 * Turns a scanned or typed code into a line of the caller's document. Enter in either box is
 * caught by eventFilter, which either moves on to the quantity or runs BitBtn1Click, the same path
 * as the button. That method commits the typed quantity, looks the code up, lets the user choose
 * between several matches, and hands the item to appendItemLine with the caller's host. Nearly
 * every way out of it ends in resetCode, so the next scan lands in an empty, focused code box. The
 * quantity is left alone between codes.
 */
#include "entry/frmscanbarcode.h"
#include "platform/commandguard.h"

#include "core/appcontext.h"
#include "core/inifile.h"
#include "platform/session.h"
#include "db/database.h"
#include "db/sql.h"
#include "entry/lineentry.h"
#include "entry/selectpickers.h"
#include "platform/messagebox.h"

#include <QCheckBox>
#include "platform/numberbox.h"
#include "platform/typedentry.h"

#include <QDoubleSpinBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>

#include <cfloat>

namespace kelvo::entry {

namespace {

const QString kScanForm = QStringLiteral("FrmScanBarCode");

// The enabled items a code names: by item number first, then by either
// barcode (ordered by number).
QList<QSqlRecord> itemsByCode(db::Database &db, const QString &code)
{
    // Stops here because an empty :A1 would match items whose barcode field is an empty string.
    if (code.isEmpty())
        return {};
    const db::Params p{{QStringLiteral("A1"), code}};
    const db::Rows byNumber =
        db::rows(db, QStringLiteral("Select * From ItemTable Where (ItemNo = :A1) And (EnabledFlag = '正常')"), p);
    // A number match hides barcode matches. If 1001 is the number of one item and the barcode of
    // another, only the first is returned and no choice is offered.
    if (!byNumber.isEmpty())
        return byNumber;
    return db::rows(db,
                    QStringLiteral("Select * From ItemTable Where ((ItemBarCode = :A1) or (ItemBarCode1 = :A1)) "
                                   "And (EnabledFlag = '正常') Order by ItemNo"),
                    p);
}

}  // namespace

// The host is kept by reference and the database by pointer, so both must outlive the dialog.
TFrmScanBarCode::TFrmScanBarCode(LineEntryHost &host, const QString &docKind, QWidget *parent, db::Database *db)
    : TFrmBaseDialog(parent), DocKind(docKind), m_host(host), m_db(db)
{
    setObjectName(kScanForm);
    setWindowTitle(QStringLiteral("扫描条码"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(500, 140);
    Bevel1->hide();

    QFont big = font();
    big.setPixelSize(20);
    big.setBold(true);
    QPalette teal = palette();
    teal.setColor(QPalette::WindowText, QColor(0, 128, 128));
    teal.setColor(QPalette::Text, QColor(0, 128, 128));

    Label1 = new QLabel(QStringLiteral("条码(&B)"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("数量(&A)"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    edt_BarCode = new QLineEdit(this);
    edt_BarCode->setObjectName(QStringLiteral("edt_BarCode"));
    edt_Qty = new kelvo::ui::NumberBox(QStringLiteral("数量"), this);
    edt_Qty->setObjectName(QStringLiteral("edt_Qty"));
    edt_Qty->setButtonSymbols(QAbstractSpinBox::NoButtons);
    edt_Qty->setGroupSeparatorShown(true);
    edt_Qty->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The box takes negative quantities as well as positive ones, up to 1e12 either way.
    edt_Qty->setRange(-1e12, 1e12);
    // The casts give the list one common element type, which the labels and boxes do not share by
    // themselves.
    for (QWidget *w : {static_cast<QWidget *>(Label1), static_cast<QWidget *>(Label2),
                       static_cast<QWidget *>(edt_BarCode), static_cast<QWidget *>(edt_Qty)}) {
        w->setFont(big);
        w->setPalette(teal);
    }
    // The buddy makes Alt+B, from the & in the caption, move the focus to the code box; Alt+A does
    // the same for the quantity.
    Label1->setBuddy(edt_BarCode);
    Label2->setBuddy(edt_Qty);
    Label1->setGeometry(12, 12, 90, 32);
    edt_BarCode->setGeometry(104, 10, 270, 34);
    Label2->setGeometry(12, 54, 90, 32);
    edt_Qty->setGeometry(104, 52, 270, 34);

    chk_ScanBarCode = new QCheckBox(QStringLiteral("连续扫码（勾选此选项扫码后光标不自动移到数量位置）"), this);
    chk_ScanBarCode->setObjectName(QStringLiteral("chk_ScanBarCode"));
    chk_ScanBarCode->setGeometry(12, 100, 470, 24);

    BitBtn1->setGeometry(400, 11, 80, 28);
    BitBtn1->setAutoDefault(false);
    BitBtn1->setDefault(false);
    BitBtn2->setText(QStringLiteral("关闭"));
    BitBtn2->setGeometry(400, 53, 80, 28);
    BitBtn2->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmScanBarCode::BitBtn1Click);

    // The filter sees Enter before the boxes and the dialog do, which lets one key mean different
    // things in each box.
    edt_BarCode->installEventFilter(this);
    edt_Qty->installEventFilter(this);
    ui::declareCommandKeys(edt_Qty, {QKeySequence(Qt::Key_Return)});
}

db::Database &TFrmScanBarCode::database() const { return m_db ? *m_db : appDb(); }

void TFrmScanBarCode::resetCode()
{
    edt_BarCode->clear();
    edt_BarCode->setFocus();
}

void TFrmScanBarCode::BitBtn1Click()
{
    // The quantity typed is taken first, or refused and nothing is added.
    if (!kelvo::ui::takeTypedEntries(this))
        return;
    // Kind 0 means that DocKind has no line kind to add to; the code is dropped without a lookup
    // or a message.
    const int kind = lineKindOfScanKind(DocKind);
    if (kind == 0) {
        resetCode();
        return;
    }
    auto &db = database();
    try {
        const QList<QSqlRecord> found = itemsByCode(db, edt_BarCode->text().trimmed());
        if (found.isEmpty()) {
            kelvo::ui::msgWarning(QStringLiteral("商品档中无此条码存在！"), this);
            resetCode();
            return;
        }
        QSqlRecord rec = found.first();
        if (found.size() > 1) {
            // Several items share the barcode: the user chooses one. The list
            // is made before the statement runs, which it then reads whole.
            TFrmSelectItem_4 list(this);
            // Same condition and order as the barcode query in itemsByCode, so the list offers the
            // items already in found.
            list.setSourceRows(
                db, db::rows(db,
                             QStringLiteral("Select * From ItemTable Where ((ItemBarCode = :A1) or "
                                            "(ItemBarCode1 = :A1)) And (EnabledFlag = '正常') Order by ItemNo"),
                             {{QStringLiteral("A1"), edt_BarCode->text().trimmed()}}));
            if (list.exec() != QDialog::Accepted || list.CurrentRow < 0) {
                resetCode();
                return;
            }
            // The list hands back only an item number; the full record is taken from found, where
            // rec starts as the first match.
            const QString chosen = list.value(QStringLiteral("ItemNo")).toString();
            for (const QSqlRecord &r : found)
                if (r.value(QStringLiteral("ItemNo")).toString() == chosen)
                    rec = r;
        }
        const ItemLineSource item = ItemLineSource::fromRecord(rec);
        // The quantity is whatever stands in the box, so three scans with 2 in it ask for three
        // lines of 2. A duplicate is reported, and the dialog stays open.
        if (appendItemLine(db, m_host, kind, item, edt_Qty->value(), true) == LineAppend::Duplicate)
            kelvo::ui::msgWarning(duplicateItemMessage(kind, item.ItemNo, true), this);
    } catch (const db::DbError &e) {
        kelvo::ui::msgFailure(e, this);
    }
    // Reached after success, a duplicate and a database error alike, so a failed code has to be
    // scanned again.
    resetCode();
}

// Runs at each show, so the quantity goes back to 1 and the check box to its stored state every
// time the dialog appears.
void TFrmScanBarCode::showEvent(QShowEvent *e)
{
    TFrmBaseDialog::showEvent(e);
    const IniFile ini(login().ExePath);
    chk_ScanBarCode->setChecked(ini.readBool(kScanForm, QStringLiteral("ScanBarCode"), true));
    // A negative setting is treated as no decimals: -1 gives 0.
    edt_Qty->setDecimals(std::max(0, login().QuantityDecimals));
    edt_Qty->setValue(1);
    resetCode();
}

void TFrmScanBarCode::done(int r)
{
    IniFile ini(login().ExePath);
    ini.writeBool(kScanForm, QStringLiteral("ScanBarCode"), chk_ScanBarCode->isChecked());
    TFrmBaseDialog::done(r);
}

bool TFrmScanBarCode::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (o == edt_BarCode) {
                if (chk_ScanBarCode->isChecked()) {
                    ui::runCommand(o, [this] { BitBtn1Click(); });
                } else {
                    edt_Qty->setFocus();
                    edt_Qty->selectAll();
                }
                // The key counts as handled; passed on, it could also reach the dialog's own Enter
                // handling.
                return true;
            }
            if (o == edt_Qty) {
                ui::runCommand(o, [this] { BitBtn1Click(); });
                return true;
            }
        }
    }
    return TFrmBaseDialog::eventFilter(o, e);
}

}  // namespace kelvo::entry

#include "moc_frmscanbarcode.cpp"
