/*
 * Recomputes stored stock quantities for an optional warehouse and item. A show that the program
 * itself causes empties both filters through FormShow; BitBtn1Click then reads them and calls
 * recomputeStockQuantities inside writeWithRight, which ties the run to the acting user's Open
 * right. A refused right, a failed run and a finished one end in different messages, and none of
 * them closes the dialog.
 */
#include "stock/frmcomputestocks.h"

#include "core/rightcheck.h"
#include "core/appcontext.h"
#include "core/log.h"
#include "platform/session.h"
#include "core/stockledger.h"
#include "entry/selectpickers.h"
#include "platform/frmwait.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "stock/registerstock.h"

#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

namespace kelvo::stock {

TfrmComputeStocks::TfrmComputeStocks(QWidget *parent, db::Database *db) : TFrmBaseDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("frmComputeStocks"));
    setWindowTitle(QStringLiteral("库存数量重整"));
    setFixedSize(595, 250);
    Bevel1->setGeometry(0, 100, 595, 2);

    Label1 = ui::placedLabel(this, "Label1", QStringLiteral("系统将依据库存异动明细，重新计算库存量"), QRect(24, 16, 450, 22));
    Label2 = ui::placedLabel(this, "Label2",
                   QStringLiteral("由于错误的修改商品单位换算关系造成库存数量同异动明细不符时，可利用本程序重新计算库存量"),
                   QRect(24, 44, 450, 44));
    Label2->setWordWrap(true);

    ui::placedLabel(this, "Label3", QStringLiteral("仓    库"), QRect(60, 124, 70, 22));
    edt_Warehouse = new ui::TLookupBox(this);
    edt_Warehouse->setObjectName(QStringLiteral("edt_Warehouse"));
    edt_Warehouse->setGeometry(140, 124, 260, 22);
    // An unknown number is cleared without a word: the run then covers
    // every warehouse.
    edt_Warehouse->setLookup(ui::TLookupBox::sqlLookup(
        QStringLiteral("Select * From WarehouseTable where WarehouseNo=:A1"), QStringLiteral("WarehouseNo"),
        QStringLiteral("WarehouseName"), db));
    // A cancelled picker returns a null QString, so the caller gets no warehouse number from it.
    edt_Warehouse->setPicker([this, db]() -> QString {
        entry::TFrmSelectWarehouse dlg(this, db);
        return dlg.exec() == QDialog::Accepted ? dlg.WarehouseNo : QString();
    });

    ui::placedLabel(this, "Label4", QStringLiteral("商    品"), QRect(60, 156, 70, 22));
    edt_ItemNo = new QLineEdit(this);
    edt_ItemNo->setObjectName(QStringLiteral("edt_ItemNo"));
    edt_ItemNo->setGeometry(140, 156, 260, 22);

    Label5 = ui::placedLabel(this, "Label5", QStringLiteral("空白代表计算全部商品"), QRect(140, 188, 260, 22));
    QPalette pal = Label5->palette();
    pal.setColor(QPalette::WindowText, Qt::red);
    Label5->setPalette(pal);

    connect(BitBtn1, &QPushButton::clicked, this, &TfrmComputeStocks::BitBtn1Click);
}

// Without a database of its own, as when the screen registry creates it, the dialog works on
// appDb().
db::Database &TfrmComputeStocks::database() const { return m_db ? *m_db : appDb(); }

void TfrmComputeStocks::showEvent(QShowEvent *e)
{
    TFrmBaseDialog::showEvent(e);
    // Spontaneous show events come from the window system, for example on restoring a minimized
    // window. They must not wipe filters the user has already typed.
    if (!e->spontaneous())
        FormShow();
}

void TfrmComputeStocks::FormShow()
{
    edt_Warehouse->clearRecord();
    edt_ItemNo->clear();
}

void TfrmComputeStocks::BitBtn1Click()
{
    // The box shows the warehouse name, so the number has to come from Hint. The item number is
    // passed on as typed, less outer blanks, with no check here that it exists.
    const QString warehouseNo = edt_Warehouse->Hint();
    const QString itemNo = edt_ItemNo->text().trimmed();
    try {
        // Lives until the try block is left, also by an exception, so it is gone before a message
        // box appears.
        ui::WaitWindow wait(this);
        // The right is looked up under objectName(), so the name set in the constructor is more
        // than a label: changing it changes which right is tested.
        writeWithRight(database(), database().actingUser(), objectName(), Command::Open, [&] {
            recomputeStockQuantities(database(), warehouseNo, itemNo, login().QuantityDecimals);
        });
    } catch (const RightRefused &e) {
        ui::msgWarning(e.message(), this);
        return;
    } catch (const std::exception &e) {
        // Nothing was changed: the run is one transaction.
        if (ui::msgIfNoFailure(e, this, QStringLiteral("核算已取消，库存数量未作任何改动。")))
            return;
        // Reached when msgIfNoFailure returned false; the failure is logged before its reason is
        // shown.
        log::failure(e);
        ui::msgDetailed(QStringLiteral("核算失败！"), ui::reasonOf(e), ui::MsgIcon::Information, false, this);
        return;
    }
    ui::msgInfo(QStringLiteral("核算成功！"), this);
}

void registerFrmComputeStocks(ui::ScreenRegistry &screens)
{
    screens.add({QStringLiteral("frmComputeStocks"), QStringLiteral("TfrmComputeStocks"),
                 ui::ScreenKind::Modal,
                 [](QWidget *parent) -> QWidget * { return new TfrmComputeStocks(parent); }});
}

}  // namespace kelvo::stock

#include "moc_frmcomputestocks.cpp"
