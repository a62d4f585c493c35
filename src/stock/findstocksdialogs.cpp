/*
 * Holds three small dialogs: one collects optional conditions, one chooses a price basis and one
 * shows an item's picture. The first hands its result back in public members filled when the user
 * confirms. The price dialog keeps its choice in an ini file under PriceKey, reading it on show
 * and writing it on OK. The picture dialog loads by ItemNo on show. PriceKey and ItemNo therefore
 * have to be set before the dialog is shown.
 */
#include "stock/findstocksdialogs.h"

#include "core/appcontext.h"
#include "core/inifile.h"
#include "platform/session.h"
#include "db/database.h"
#include "entry/selectpickers.h"
#include "platform/lookupbox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kelvo::stock {

using entry::TFrmSelectItem;
using entry::TfrmSelectItemType;
using entry::TFrmSelectWarehouse;

using kelvo::ui::TLookupBox;

// ---------------------------------------------------------------- conditions

TfrmSearchItemCase::TfrmSearchItemCase(QWidget *parent, db::Database *db) : TFrmBaseDialog(parent)
{
    setObjectName(QStringLiteral("frmSearchItemCase"));
    setWindowTitle(QStringLiteral("条件设置"));
    // Holds the addresses of the member pointers, so that one loop can create the widgets and
    // store them in the right members.
    struct Row {
        QCheckBox **check;
        TLookupBox **box;
        const char *checkName, *boxName, *caption;
    };
    const Row rows[] = {{&chk_ItemType, &edt_Dept, "chk_ItemType", "edt_Dept", "商品类别"},
                        {&chk_WarehouseNo, &edt_Warehouse, "chk_WarehouseNo", "edt_Warehouse", "仓    库"},
                        {&chk_ItemNo, &DBEditEh5, "chk_ItemNo", "DBEditEh5", "商    品"}};
    // The rows land at y 24, 60 and 96.
    int y = 24;
    for (const Row &r : rows) {
        auto *c = new QCheckBox(QString::fromUtf8(r.caption), this);
        c->setObjectName(QLatin1String(r.checkName));
        c->setGeometry(40, y, 90, 22);
        auto *b = new TLookupBox(this);
        b->setObjectName(QLatin1String(r.boxName));
        b->setGeometry(140, y, 300, 22);
        b->clearRecord();
        // The tick box starts clear and toggled fires only on a change, so the matching disabled
        // state has to be set by hand once.
        b->setEnabled(false);
        // Ticking enables the box; clearing disables it and keeps its content.
        connect(c, &QCheckBox::toggled, b, &QWidget::setEnabled);
        *r.check = c;
        *r.box = b;
        y += 36;
    }
    // The members are assigned in the loop above, so look-ups and pickers can be attached only
    // from here on. :A1 stands for the typed number; the two column names say which fields supply
    // the number and the name.
    edt_Dept->setLookup(TLookupBox::sqlLookup(QStringLiteral("Select * From ItemTypeTable Where ItemTypeNo=:A1"),
                                              QStringLiteral("ItemTypeNo"), QStringLiteral("ItemTypeName"), db));
    // A cancelled picker returns an empty string instead of a number; the other two pickers follow
    // the same rule.
    edt_Dept->setPicker([this, db]() -> QString {
        TfrmSelectItemType dlg(this, db);
        return dlg.exec() == QDialog::Accepted ? dlg.ItemTypeNo : QString();
    });
    edt_Warehouse->setLookup(TLookupBox::sqlLookup(
        QStringLiteral("Select * From WarehouseTable Where WarehouseNo=:A1"), QStringLiteral("WarehouseNo"),
        QStringLiteral("WarehouseName"), db));
    edt_Warehouse->setNotFoundWarning(QStringLiteral("仓库资料录入有误，请您重新录入。"));
    edt_Warehouse->setPicker([this, db]() -> QString {
        TFrmSelectWarehouse dlg(this, db);
        return dlg.exec() == QDialog::Accepted ? dlg.WarehouseNo : QString();
    });
    DBEditEh5->setLookup(TLookupBox::sqlLookup(QStringLiteral("Select ItemName,ItemNo From ItemTable Where ItemNo=:A1"),
                                               QStringLiteral("ItemNo"), QStringLiteral("ItemName"), db));
    DBEditEh5->setNotFoundWarning(QStringLiteral("商品资料录入有误，请您重新录入。"));
    DBEditEh5->setPicker([this, db]() -> QString {
        TFrmSelectItem dlg(this, db);
        return dlg.exec() == QDialog::Accepted ? dlg.ItemNo : QString();
    });
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmSearchItemCase::BitBtn1Click);
}

void TfrmSearchItemCase::BitBtn1Click()
{
    // An unticked row gives an empty string even when its box still shows a record, since clearing
    // the tick keeps the content. The members are filled before the dialog closes, so the caller
    // can read them once it is accepted.
    ItemTypeNo = chk_ItemType->isChecked() ? edt_Dept->Hint() : QString();
    WarehouseNo = chk_WarehouseNo->isChecked() ? edt_Warehouse->Hint() : QString();
    ItemNo = chk_ItemNo->isChecked() ? DBEditEh5->Hint() : QString();
    acceptWithOk();
}

// ---------------------------------------------------------------- price basis

TFrmSelectPrice::TFrmSelectPrice(QWidget *parent) : TFrmBaseDialog(parent)
{
    setObjectName(QStringLiteral("FrmSelectPrice"));
    setWindowTitle(QStringLiteral("单价选择"));
    RadioGroup1 = new QGroupBox(QStringLiteral("价格取值"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->setGeometry(40, 16, 400, 120);
    Buttons = new QButtonGroup(this);
    auto *lay = new QVBoxLayout(RadioGroup1);
    const QStringList items{QStringLiteral("平均单价"), QStringLiteral("成本单价"), QStringLiteral("最近进价"),
                            QStringLiteral("参考成本价")};
    // The button id is the position in the list, and that number is what the ini file stores.
    // Reordering the captions would change the meaning of saved choices: 2 now means 最近进价.
    for (int i = 0; i < items.size(); ++i) {
        auto *r = new QRadioButton(items[i], RadioGroup1);
        Buttons->addButton(r, i);
        lay->addWidget(r);
    }
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmSelectPrice::BitBtn1Click);
}

// Gives -1 while no button is checked.
int TFrmSelectPrice::ItemIndex() const { return Buttons->checkedId(); }

void TFrmSelectPrice::setItemIndex(int i)
{
    // An index without a button, such as a stored 7, changes nothing and leaves the current
    // selection as it was.
    if (QAbstractButton *b = Buttons->button(i))
        b->setChecked(true);
}

// The choice is read here and not in the constructor because PriceKey belongs to the caller and is
// needed for the look-up. Showing the dialog again rereads the file, which drops a choice that was
// not confirmed. Without a stored value the first entry, 平均单价, is selected.
void TFrmSelectPrice::showEvent(QShowEvent *e)
{
    IniFile ini(login().ExePath);
    setItemIndex(ini.readInteger(QStringLiteral("UnitPrice"), PriceKey, 0));
    TFrmBaseDialog::showEvent(e);
}

void TFrmSelectPrice::BitBtn1Click()
{
    IniFile ini(login().ExePath);
    // Section and key must match those in showEvent, or the choice would not be found next time.
    // Nothing is written on cancel.
    ini.writeInteger(QStringLiteral("UnitPrice"), PriceKey, ItemIndex());
    acceptWithOk();
}

// ---------------------------------------------------------------- picture

TfrmShowPic::TfrmShowPic(QWidget *parent, db::Database *db) : TFrmBaseDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("frmShowPic"));
    setWindowTitle(QStringLiteral("产品图片"));
    edt_ItemPic = new QLabel(this);
    edt_ItemPic->setObjectName(QStringLiteral("edt_ItemPic"));
    edt_ItemPic->setGeometry(16, 12, 460, 300);
    edt_ItemPic->setAlignment(Qt::AlignCenter);
    edt_ItemPic->setFrameShape(QFrame::Box);
    // There is nothing to confirm or cancel, so one button that closes the dialog is enough.
    BitBtn2->hide();
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmShowPic::showEvent(QShowEvent *e)
{
    // Without a database of its own the dialog uses the application's.
    db::Database &d = m_db ? *m_db : appDb();
    const QVariant picture = d.scalar(QStringLiteral("Select ItemPicture From Itemtable Where ItemNo = :A1"),
                                      {{QStringLiteral("A1"), ItemNo}});
    // Emptied first, so that an item without a picture does not show the one loaded before it.
    m_picture = QPixmap();
    if (picture.isValid() && !picture.isNull()) {
        const QByteArray data = picture.toByteArray();
        // JPEG is tried first; if that fails, the second call names no format and lets Qt detect
        // it from the data.
        if (!m_picture.loadFromData(data, "JPEG"))
            m_picture.loadFromData(data);
    }
    // A missing row, a NULL column and undecodable data all end here with a null pixmap and an
    // empty label. Otherwise the picture is fitted into the 460 by 300 label with its proportions
    // kept: 920 by 300 becomes 460 by 150.
    if (m_picture.isNull())
        edt_ItemPic->clear();
    else
        edt_ItemPic->setPixmap(m_picture.scaled(edt_ItemPic->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    TFrmBaseDialog::showEvent(e);
}

}  // namespace kelvo::stock

#include "moc_findstocksdialogs.cpp"
