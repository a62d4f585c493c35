/*
 * Builds and runs the edit dialog for one ItemTable row, with its number proposal, its pages of
 * fields and its JPEG picture. Both constructors end in build(), which creates the widgets;
 * showEvent then prepares the form for adding or modifying, and LoadRecord or clearFields fills
 * it. On saving, checkFields must accept the form before fieldValues turns it into column values,
 * because fieldValues does no checking of its own. The picture travels apart from the other
 * fields: m_picture holds its bytes, and saveInTransaction writes them. Look-up boxes keep the
 * record's number in Hint, so code that needs the number reads Hint, after leave() has resolved
 * any typed text.
 */
#include "masterdata/frmedititem.h"
#include "platform/commandguard.h"

#include "core/masterwrites.h"
#include "masterdata/registermasterdata.h"

#include "core/lookups.h"
#include "core/appcontext.h"
#include "platform/session.h"
#include "core/helpers.h"
#include "db/database.h"
#include "db/sql.h"
#include "entry/editboxes.h"
#include "platform/numberbox.h"
#include "masterdata/frmitem.h"
#include "core/hzspell.h"
#include "entry/selectpickers.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "platform/userdefineclass.h"
#include "report/frmreportselect.h"

#include <QBuffer>
#include <cmath>
#include <limits>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kelvo::masterdata {

using entry::lineEdit;
using entry::numberEdit;
using entry::numberText;
using entry::TFrmSelectCustomer;
using entry::TfrmSelectItemType;

using kelvo::ui::msgError;
using kelvo::ui::msgWarning;

// Takes the largest four-digit serial behind typeNo and adds one. With typeNo "01" and the numbers
// "010007" and "01020003", the second is eight characters long instead of six and is skipped, so
// the result is "010008". Gaps below the largest serial are not reused. An empty result means the
// serials are used up; database errors are not caught here, and btn2Click handles them.
QString ProposeItemNo(db::Database &db, const QString &typeNo, QString *error)
{
    const QString failure = QStringLiteral("获取商品编码时出现错误，请检查商品编码是否有误！");
    if (error)
        error->clear();
    // Every item numbered type + four digits counts, whatever its type (a
    // number is unique in the whole table); a sub-type's longer numbers
    // that extend this one take no part.
    const QStringList numbers =
        db::column(db, QStringLiteral("Select ItemNo From ItemTable Where ItemTypeNo=:A1 Or ItemNo Like :A2"),
                   {{QStringLiteral("A1"), typeNo}, {QStringLiteral("A2"), typeNo + QStringLiteral("____")}});
    // Stays 0 when no number fits the pattern, so the first proposal of a type ends in 0001.
    int last = 0;
    for (const QString &no : numbers) {
        // The query also returns items that belong to the type but are numbered in some other way,
        // and a % or _ inside typeNo would widen the Like. Length and prefix are therefore checked
        // again here.
        if (no.size() != typeNo.size() + 4 || !no.startsWith(typeNo, Qt::CaseInsensitive))
            continue;
        const QString serial = no.mid(typeNo.size());
        bool ok = false;
        const int n = serial.toInt(&ok);
        bool digits = true;
        // toInt alone would accept a sign, so "+012" would count as 12. Requiring each character
        // to be 0 to 9 keeps such numbers out of the maximum.
        for (QChar c : serial)
            digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (ok && digits)
            last = std::max(last, n);
    }
    // The serial is four digits wide. 9999 plus one would give a fifth digit, and the next call's
    // length check would no longer recognise that number.
    if (last >= 9999) {
        if (error)
            *error = failure;
        return {};
    }
    // Pads to four digits, so a last serial of 7 gives "0008". Only the literal goes through
    // arg(), so a % in typeNo is left as it is.
    return typeNo + QStringLiteral("%1").arg(last + 1, 4, 10, QLatin1Char('0'));
}

// A function that stands in for the file dialogs of the picture page, shared by all editors
// because it is static. While it is empty, the normal QFileDialog is used. The flag is false when
// asking for a file to insert and true for a file to save to; an empty answer counts as cancelled.
std::function<QString(QWidget *, bool)> &TFrmEditItem::fileAsker()
{
    static std::function<QString(QWidget *, bool)> asker;
    return asker;
}

namespace {


// maxLength is applied only to an editable box, as a QComboBox that is not editable has no line
// edit to set it on. A maxLength of 0 sets no limit.
QComboBox *comboBox(QWidget *parent, const QString &name, int maxLength = 0, bool editable = true)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(editable);
    if (editable && maxLength > 0)
        c->lineEdit()->setMaxLength(maxLength);
    return c;
}



// Double-click and pop-up menu of the picture.
class PictureLabel : public QLabel {
public:
    using QLabel::QLabel;
    // A plain callback, which spares this local class a signal and the Q_OBJECT macro. It may stay
    // empty; a double-click then does nothing.
    std::function<void()> onDoubleClick;

protected:
    // The event is not examined, so a double-click with any mouse button counts. The callback goes
    // through runCommand, not straight from the event handler.
    void mouseDoubleClickEvent(QMouseEvent *) override
    {
        if (onDoubleClick)
            ui::runCommand(this, onDoubleClick);
    }
};

}  // namespace

// Editor working on an item list: Tag decides whether it adds or modifies.
TFrmEditItem::TFrmEditItem(TFrmMasterList *list)
    : TFrmMasterEditor(list, QStringLiteral("FrmEditItem"), QStringLiteral("商品资料编辑"), QStringLiteral("上一条"),
                       QStringLiteral("下一条"))
{
    build();
}

// Editor without a list, for adding an item from elsewhere. showEvent and fieldValues treat a
// missing list as adding, whatever Tag holds.
TFrmEditItem::TFrmEditItem(QWidget *parent, db::Database *db)
    : TFrmMasterEditor(itemListConfig(), parent, QStringLiteral("FrmEditItem"), QStringLiteral("商品资料编辑"),
                       QStringLiteral("上一条"), QStringLiteral("下一条"), db)
{
    build();
}

// Creates the widgets in dependency order: the fields first, then the layouts, then the signals
// and the Enter chain, which need the pointers set by the page builders.
void TFrmEditItem::build()
{
    PriorButton->setObjectName(QStringLiteral("SpeedButton2"));
    NextButton->setObjectName(QStringLiteral("SpeedButton3"));
    HzSpell1 = new THzSpell(this);
    HzSpell1->setObjectName(QStringLiteral("HzSpell1"));
    // The decimals come from the login settings. clearFields and LoadRecord read the same
    // settings, so the boxes and the texts put into them agree.
    const int priceDecimals = login().UnitPriceDecimals;
    const int qtyDecimals = login().QuantityDecimals;

    // Number and name above the pages, with the barcode print.
    Edit3 = lineEdit(Body, QStringLiteral("Edit3"), 20);
    btn2 = new QPushButton(QStringLiteral("自动编码"), Body);
    btn2->setObjectName(QStringLiteral("btn2"));
    Edit4 = lineEdit(Body, QStringLiteral("Edit4"), 50);
    // Has the dialog as parent, not Body, because it is placed in the button row further down.
    SpeedButton1 = new QPushButton(QStringLiteral("列印条码"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    // In a Qt dialog, Enter in a field can press an auto-default button. Turning that off leaves
    // Enter free to move along the chain set up below.
    for (QPushButton *b : {btn2, SpeedButton1})
        b->setAutoDefault(false);

    auto *top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("商品编号"), Body), 0, 0);
    top->addWidget(Edit3, 0, 1);
    top->addWidget(btn2, 0, 2);
    top->addWidget(new QLabel(QStringLiteral("商品名称"), Body), 1, 0);
    top->addWidget(Edit4, 1, 1, 1, 2);
    top->setColumnStretch(1, 1);

    cxPageControl1 = new QTabWidget(Body);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));

    // The order of these calls gives the tab indexes. checkFields passes 0 for the basic page and
    // 1 for the prices to warnAt, and afterAdd returns to 0, so a page inserted or moved here
    // means changing those numbers too.
    buildBasicPage(qtyDecimals);
    buildPricesPage(priceDecimals);
    buildExtraPage();
    buildPicturePage();

    CheckBox1 = new QCheckBox(QStringLiteral("是否停用(选中代表已停用)"), Body);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    chk_ItemService = new QCheckBox(QStringLiteral("服务项目(服务项目不增减库存)"), Body);
    chk_ItemService->setObjectName(QStringLiteral("chk_ItemService"));
    chk_ItemInOut = new QCheckBox(QStringLiteral("自动拆组商品"), Body);
    chk_ItemInOut->setObjectName(QStringLiteral("chk_ItemInOut"));
    auto *checks = new QHBoxLayout;
    checks->addWidget(CheckBox1);
    checks->addWidget(chk_ItemService);
    checks->addWidget(chk_ItemInOut);
    checks->addStretch(1);

    auto *lay = new QVBoxLayout(Body);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addLayout(top);
    lay->addWidget(cxPageControl1, 1);
    lay->addLayout(checks);
    // The barcode print stands with the record buttons.
    if (auto *buttons = qobject_cast<QBoxLayout *>(PriorButton->parentWidget()->layout()->itemAt(1)->layout()))
        buttons->insertWidget(2, SpeedButton1);
    resize(640, 520);

    connect(btn2, &QPushButton::clicked, this, &TFrmEditItem::btn2Click);
    connect(btn1, &QPushButton::clicked, this, &TFrmEditItem::btn1Click);
    // Leaving the name proposes its code, also when the name stayed as it was.
    setOnExit(Edit4, [this] { Edit4Exit(); });
    // editingFinished comes both on Enter and on losing the focus, so the second unit is filled in
    // either way.
    connect(ComboBox2->lineEdit(), &QLineEdit::editingFinished, this, &TFrmEditItem::ComboBox2Exit);
    connect(SpeedButton1, &QPushButton::clicked, this, &TFrmEditItem::SpeedButton1Click);

    // Enter sends these fields to a fixed next one.
    setEnterNext(Edit3, Edit4);
    // From here the chain follows the basic page from top to bottom. Each link names one fixed
    // successor, so a field added to the page has to be linked in from both sides.
    setEnterNext(Edit4, edt_Quick);
    setEnterNext(edt_Quick, Edit1);
    setEnterNext(Edit1, ComboBox1);
    setEnterNext(ComboBox1, cob_ItemColor);
    setEnterNext(cob_ItemColor, cob_ItemLogo);
    setEnterNext(cob_ItemLogo, ComboBox3);
    setEnterNext(ComboBox3, ComboBox2);
    setEnterNext(ComboBox2, ComboBox8);
    setEnterNext(ComboBox8, edt_UnitRelation);
    setEnterNext(edt_UnitRelation, Edit10);
    setEnterNext(Edit10, Edit2);
    setEnterNext(Edit2, cbb_Stockin);
    setEnterNext(cbb_Stockin, cbb_Sales);
    setEnterNext(cbb_Sales, DBEdit4);
    setEnterNext(DBEdit4, DBEdit5);
    // The basic page's chain ends on BitBtn1, so an item can be typed in without passing through
    // the other tabs.
    setEnterNext(DBEdit5, BitBtn1);
    // A separate link on the prices page, from the cost price to the first sales price.
    setEnterNext(DBEdit3, DBEdit2);
}

// ---- 基本信息
void TFrmEditItem::buildBasicPage(int qtyDecimals)
{
    auto *basic = new QWidget(cxPageControl1);
    basic->setObjectName(QStringLiteral("cxTabSheet1"));
    Edit1 = new kelvo::ui::TLookupBox(basic);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // Resolves a typed text by exact item type number; the two column names tell the box where to
    // find the number and the name. The lookup uses this editor's database, as the picker does.
    Edit1->setLookup(kelvo::ui::TLookupBox::sqlLookup(QStringLiteral("Select * From ItemTypeTable Where ItemTypeNo=:A1"),
                                                      QStringLiteral("ItemTypeNo"), QStringLiteral("ItemTypeName"),
                                                      &database()));
    // Cancelling the picker returns an empty string, so no type number is handed to the box.
    Edit1->setPicker([this]() -> QString {
        TfrmSelectItemType dlg(this, &database());
        return dlg.exec() == QDialog::Accepted ? dlg.ItemTypeNo : QString();
    });
    edt_Quick = lineEdit(basic, QStringLiteral("edt_Quick"), 50);
    btn1 = new QPushButton(QStringLiteral("更新"), basic);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn1->setAutoDefault(false);
    ComboBox1 = comboBox(basic, QStringLiteral("ComboBox1"), 50);
    cob_ItemColor = comboBox(basic, QStringLiteral("cob_ItemColor"), 50);
    cob_ItemLogo = comboBox(basic, QStringLiteral("cob_ItemLogo"), 50);
    ComboBox3 = comboBox(basic, QStringLiteral("ComboBox3"), 50);
    // Both unit boxes take at most 10 characters, against 50 for the descriptive boxes above.
    ComboBox2 = comboBox(basic, QStringLiteral("ComboBox2"), 10);
    ComboBox8 = comboBox(basic, QStringLiteral("ComboBox8"), 10);
    // How many second units make one main unit, with four decimals: a carton of 12 pieces is
    // entered as 12. It has to be above zero, which checkFields enforces.
    edt_UnitRelation = numberEdit(basic, QStringLiteral("edt_UnitRelation"), 4, QStringLiteral("换算关系"));
    Edit10 = lineEdit(basic, QStringLiteral("Edit10"), 50);
    Edit2 = lineEdit(basic, QStringLiteral("Edit2"), 50);
    // These two are not editable, so only the two entries added below can be chosen. They store
    // which unit is used for buying and selling, not the unit's name.
    cbb_Stockin = comboBox(basic, QStringLiteral("cbb_Stockin"), 0, false);
    cbb_Sales = comboBox(basic, QStringLiteral("cbb_Sales"), 0, false);
    for (QComboBox *c : {cbb_Stockin, cbb_Sales})
        c->addItems({QStringLiteral("主单位"), QStringLiteral("副单位")});
    // DBEdit4 is the upper stock limit and DBEdit5 the lower one. LoadRecord and fieldValues must
    // keep the same pairing with ItemMaxStock and ItemMinStock.
    DBEdit4 = numberEdit(basic, QStringLiteral("DBEdit4"), qtyDecimals, QStringLiteral("最高库存"));
    DBEdit5 = numberEdit(basic, QStringLiteral("DBEdit5"), qtyDecimals, QStringLiteral("最低库存"));
    {
        auto *g = new QGridLayout(basic);
        auto label = [basic](const QString &t) { return new QLabel(t, basic); };
        auto *quick = new QHBoxLayout;
        quick->addWidget(edt_Quick, 1);
        quick->addWidget(btn1);
        auto *relation = new QHBoxLayout;
        relation->addWidget(edt_UnitRelation, 1);
        relation->addWidget(label(QStringLiteral("主*?=副")));
        // r is the current grid row. The last widget of a row passes r++, which places it in that
        // row and moves on to the next, so a new field must go before the call that holds the r++.
        int r = 0;
        g->addWidget(label(QStringLiteral("商品类别")), r, 0);
        g->addWidget(Edit1, r, 1);
        g->addWidget(label(QStringLiteral("速记编码")), r, 2);
        g->addLayout(quick, r++, 3);
        g->addWidget(label(QStringLiteral("商品规格")), r, 0);
        g->addWidget(ComboBox1, r, 1);
        g->addWidget(label(QStringLiteral("商品色泽")), r, 2);
        g->addWidget(cob_ItemColor, r++, 3);
        g->addWidget(label(QStringLiteral("商品品牌")), r, 0);
        g->addWidget(cob_ItemLogo, r, 1);
        g->addWidget(label(QStringLiteral("商品材质")), r, 2);
        g->addWidget(ComboBox3, r++, 3);
        g->addWidget(label(QStringLiteral("主单位")), r, 0);
        g->addWidget(ComboBox2, r, 1);
        g->addWidget(label(QStringLiteral("副单位")), r, 2);
        g->addWidget(ComboBox8, r++, 3);
        g->addWidget(label(QStringLiteral("换算关系")), r, 0);
        g->addLayout(relation, r++, 1);
        g->addWidget(label(QStringLiteral("主条码")), r, 0);
        g->addWidget(Edit10, r, 1);
        g->addWidget(label(QStringLiteral("副条码")), r, 2);
        g->addWidget(Edit2, r++, 3);
        g->addWidget(label(QStringLiteral("采购单位")), r, 0);
        g->addWidget(cbb_Stockin, r, 1);
        g->addWidget(label(QStringLiteral("销售单位")), r, 2);
        g->addWidget(cbb_Sales, r++, 3);
        g->addWidget(label(QStringLiteral("最高库存")), r, 0);
        g->addWidget(DBEdit4, r, 1);
        g->addWidget(label(QStringLiteral("最低库存")), r, 2);
        g->addWidget(DBEdit5, r++, 3);
        // After the last field r is 8, an empty row. Giving it the stretch pushes the fields to
        // the top when the dialog grows.
        g->setRowStretch(r, 1);
        g->setColumnStretch(1, 1);
        g->setColumnStretch(3, 1);
    }
    cxPageControl1->addTab(basic, QStringLiteral("基本信息"));
}

// ---- 价格信息
void TFrmEditItem::buildPricesPage(int priceDecimals)
{
    auto *prices = new QWidget(cxPageControl1);
    prices->setObjectName(QStringLiteral("cxTabSheet2"));
    DBEdit1 = numberEdit(prices, QStringLiteral("DBEdit1"), priceDecimals, QStringLiteral("参考进价"));
    // The numbers in the names do not follow the order on screen: DBEdit3 is the cost price and
    // DBEdit2 the first sales price. The columns are ItemUnitPrice and ItemOutPrice.
    DBEdit3 = numberEdit(prices, QStringLiteral("DBEdit3"), priceDecimals, QStringLiteral("参考成本价"));
    DBEdit2 = numberEdit(prices, QStringLiteral("DBEdit2"), priceDecimals, QStringLiteral("参考售价一"));
    edt_ItemSalesPrice2 = numberEdit(prices, QStringLiteral("edt_ItemSalesPrice2"), priceDecimals, QStringLiteral("参考售价二"));
    edt_ItemSalesPrice3 = numberEdit(prices, QStringLiteral("edt_ItemSalesPrice3"), priceDecimals, QStringLiteral("参考售价三"));
    edt_ItemSalesPrice4 = numberEdit(prices, QStringLiteral("edt_ItemSalesPrice4"), priceDecimals, QStringLiteral("参考售价四"));
    edt_ItemSalesPrice5 = numberEdit(prices, QStringLiteral("edt_ItemSalesPrice5"), priceDecimals, QStringLiteral("参考售价五"));
    edt_ItemSalesPrice6 = numberEdit(prices, QStringLiteral("edt_ItemSalesPrice6"), priceDecimals, QStringLiteral("参考售价六"));
    {
        auto *g = new QGridLayout(prices);
        // The order of this list is the order on the page, filled from left to right and then
        // down.
        const QList<QPair<QString, QLineEdit *>> rows{
            {QStringLiteral("参考进价"), DBEdit1},          {QStringLiteral("参考成本价"), DBEdit3},
            {QStringLiteral("参考售价一"), DBEdit2},        {QStringLiteral("参考售价二"), edt_ItemSalesPrice2},
            {QStringLiteral("参考售价三"), edt_ItemSalesPrice3}, {QStringLiteral("参考售价四"), edt_ItemSalesPrice4},
            {QStringLiteral("参考售价五"), edt_ItemSalesPrice5}, {QStringLiteral("参考售价六"), edt_ItemSalesPrice6}};
        for (int i = 0; i < rows.size(); ++i) {
            // Two label and box pairs share a grid row. For i = 3 that is row 1, with the label in
            // column 2 and the box in column 3.
            g->addWidget(new QLabel(rows[i].first, prices), i / 2, (i % 2) * 2);
            g->addWidget(rows[i].second, i / 2, (i % 2) * 2 + 1);
        }
        // With eight entries this is row 4, the first empty one, which takes up the spare height.
        g->setRowStretch(int(rows.size()) / 2, 1);
        g->setColumnStretch(1, 1);
        g->setColumnStretch(3, 1);
    }
    cxPageControl1->addTab(prices, QStringLiteral("价格信息"));
}

// ---- 辅助信息
void TFrmEditItem::buildExtraPage()
{
    auto *extra = new QWidget(cxPageControl1);
    extra->setObjectName(QStringLiteral("cxTabSheet3"));
    cob_ItemFrom = comboBox(extra, QStringLiteral("cob_ItemFrom"), 30);
    ComboBox4 = comboBox(extra, QStringLiteral("ComboBox4"), 30);
    ComboBox5 = comboBox(extra, QStringLiteral("ComboBox5"), 50);
    ComboBox6 = comboBox(extra, QStringLiteral("ComboBox6"), 30);
    Edit5 = new kelvo::ui::TLookupBox(extra);
    Edit5->setObjectName(QStringLiteral("Edit5"));
    // A typed number resolves only to a partner in normal use whose type includes supplier.
    // LoadRecord looks the name up without these conditions, so an item keeps showing a supplier
    // that has since been disabled.
    Edit5->setLookup(kelvo::ui::TLookupBox::sqlLookup(
        QStringLiteral("Select * From CustomerTable where (EnabledFlag='正常') And (CustomerNo=:A1) And "
                       "(CustomerType = '厂商' Or CustomerType = '客户/厂商')"),
        QStringLiteral("CustomerNo"), QStringLiteral("CustomerName"), &database()));
    Edit5->setPicker([this]() -> QString {
        TFrmSelectCustomer dlg(this, &database());
        dlg.ShowType = 1;
        return dlg.exec() == QDialog::Accepted ? dlg.CustomerNo : QString();
    });
    Edit6 = lineEdit(extra, QStringLiteral("Edit6"), 100);
    Edit7 = lineEdit(extra, QStringLiteral("Edit7"), 50);
    Edit8 = lineEdit(extra, QStringLiteral("Edit8"), 50);
    Edit9 = lineEdit(extra, QStringLiteral("Edit9"), 50);
    edt_ItemDefine4 = lineEdit(extra, QStringLiteral("edt_ItemDefine4"), 50);
    edt_ItemDefine5 = lineEdit(extra, QStringLiteral("edt_ItemDefine5"), 50);
    edt_ItemDefine6 = lineEdit(extra, QStringLiteral("edt_ItemDefine6"), 50);
    // Creates the label without text; readCaptions sets the captions on first show.
    auto defineLabel = [extra](const QString &name) {
        auto *l = new QLabel(extra);
        l->setObjectName(name);
        return l;
    };
    lbl_Define1 = defineLabel(QStringLiteral("lbl_Define1"));
    lbl_Define2 = defineLabel(QStringLiteral("lbl_Define2"));
    lbl_Define3 = defineLabel(QStringLiteral("lbl_Define3"));
    lbl_Define4 = defineLabel(QStringLiteral("lbl_Define4"));
    lbl_Define5 = defineLabel(QStringLiteral("lbl_Define5"));
    lbl_Define6 = defineLabel(QStringLiteral("lbl_Define6"));
    {
        auto *g = new QGridLayout(extra);
        auto label = [extra](const QString &t) { return new QLabel(t, extra); };
        int r = 0;
        g->addWidget(label(QStringLiteral("商品产地")), r, 0);
        g->addWidget(cob_ItemFrom, r, 1);
        g->addWidget(label(QStringLiteral("包装方式")), r, 2);
        g->addWidget(ComboBox4, r++, 3);
        g->addWidget(label(QStringLiteral("存放区域")), r, 0);
        g->addWidget(ComboBox5, r, 1);
        g->addWidget(label(QStringLiteral("商品形态")), r, 2);
        g->addWidget(ComboBox6, r++, 3);
        g->addWidget(label(QStringLiteral("主要供应商")), r, 0);
        g->addWidget(Edit5, r++, 1, 1, 3);
        g->addWidget(label(QStringLiteral("备注信息")), r, 0);
        g->addWidget(Edit6, r++, 1, 1, 3);
        // The user-defined fields run down the columns: 1 to 3 on the left, 4 to 6 on the right.
        // The left ones are held by Edit7, Edit8 and Edit9.
        g->addWidget(lbl_Define1, r, 0);
        g->addWidget(Edit7, r, 1);
        g->addWidget(lbl_Define4, r, 2);
        g->addWidget(edt_ItemDefine4, r++, 3);
        g->addWidget(lbl_Define2, r, 0);
        g->addWidget(Edit8, r, 1);
        g->addWidget(lbl_Define5, r, 2);
        g->addWidget(edt_ItemDefine5, r++, 3);
        g->addWidget(lbl_Define3, r, 0);
        g->addWidget(Edit9, r, 1);
        g->addWidget(lbl_Define6, r, 2);
        g->addWidget(edt_ItemDefine6, r++, 3);
        g->setRowStretch(r, 1);
        g->setColumnStretch(1, 1);
        g->setColumnStretch(3, 1);
    }
    cxPageControl1->addTab(extra, QStringLiteral("辅助信息"));
}

// ---- 图片信息
void TFrmEditItem::buildPicturePage()
{
    auto *pic = new QWidget(cxPageControl1);
    pic->setObjectName(QStringLiteral("cxTabSheet4"));
    // Kept under its own type as well, because onDoubleClick belongs to PictureLabel and not to
    // QLabel.
    auto *picLabel = new PictureLabel(pic);
    edt_ItemPic = picLabel;
    edt_ItemPic->setObjectName(QStringLiteral("edt_ItemPic"));
    edt_ItemPic->setToolTip(QStringLiteral("双击或点鼠标右键插入图片"));
    edt_ItemPic->setAlignment(Qt::AlignCenter);
    // showPicture scales to the label's current size, so this minimum also keeps the picture from
    // becoming too small to see.
    edt_ItemPic->setMinimumSize(300, 200);
    edt_ItemPic->setFrameShape(QFrame::StyledPanel);
    BitBtn3 = new QPushButton(QStringLiteral("插入图片"), pic);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn4 = new QPushButton(QStringLiteral("清除图片"), pic);
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    BitBtn5 = new QPushButton(QStringLiteral("另存图片"), pic);
    BitBtn5->setObjectName(QStringLiteral("BitBtn5"));
    // Shared by the double-click, the menu and the button, so all three ask for the file in the
    // same way. An empty name means cancelled and leaves the current picture alone.
    auto insert = [this] {
        QString name;
        if (fileAsker())
            name = fileAsker()(this, false);
        else
            name = QFileDialog::getOpenFileName(
                this, QString(), QString(),
                QStringLiteral("All (*.jpg *.jpeg *.gif *.png *.bmp);;Gif Image File (*.gif);;JPEG Image File (*.jpg);;"
                               "JPEG Image File (*.jpeg)"));
        if (!name.isEmpty())
            insertPicture(name);
    };
    // Returns before asking for a file name when there is no picture to write.
    auto saveAs = [this] {
        if (m_picture.isEmpty())
            return;
        QString name;
        if (fileAsker())
            name = fileAsker()(this, true);
        else
            name = QFileDialog::getSaveFileName(this, QString(), QString(), QStringLiteral("JPEG Image File (*.jpg)"));
        if (!name.isEmpty())
            savePictureAs(name);
    };
    picLabel->onDoubleClick = insert;
    auto *picMenu = new QMenu(this);
    picMenu->setObjectName(QStringLiteral("picMenu"));
    QAction *n1 = picMenu->addAction(QStringLiteral("插入图片"));
    n1->setObjectName(QStringLiteral("N1"));
    QAction *n2 = picMenu->addAction(QStringLiteral("清除图片"));
    n2->setObjectName(QStringLiteral("N2"));
    QAction *n3 = picMenu->addAction(QStringLiteral("图片另存"));
    n3->setObjectName(QStringLiteral("N3"));
    // Without this policy Qt does not emit customContextMenuRequested, and the menu would not
    // open.
    edt_ItemPic->setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal gives the position relative to the label, while popup() needs screen coordinates.
    connect(edt_ItemPic, &QWidget::customContextMenuRequested, this,
            [this, picMenu](const QPoint &p) { picMenu->popup(edt_ItemPic->mapToGlobal(p)); });
    connect(n1, &QAction::triggered, this, insert);
    connect(n2, &QAction::triggered, this, &TFrmEditItem::clearPicture);
    connect(n3, &QAction::triggered, this, saveAs);
    connect(BitBtn3, &QPushButton::clicked, this, insert);
    connect(BitBtn4, &QPushButton::clicked, this, &TFrmEditItem::clearPicture);
    connect(BitBtn5, &QPushButton::clicked, this, saveAs);
    {
        auto *v = new QVBoxLayout(pic);
        v->addWidget(edt_ItemPic, 1);
        auto *h = new QHBoxLayout;
        h->addStretch(1);
        h->addWidget(BitBtn3);
        h->addWidget(BitBtn4);
        h->addWidget(BitBtn5);
        v->addLayout(h);
    }
    cxPageControl1->addTab(pic, QStringLiteral("图片信息"));
}

// Runs on each show, but reads the captions only the first time. The base class goes first, so
// whatever it does to the fields cannot undo the type preset and focus set afterwards.
void TFrmEditItem::showEvent(QShowEvent *e)
{
    if (!m_filled) {
        m_filled = true;
        readCaptions();
    }
    TFrmMasterEditor::showEvent(e);
    // When adding, the type starts from the preset or empty. clearFields leaves Edit1 alone, so it
    // has to be cleared here.
    if (Tag == 1 || !list()) {
        Edit1->clearRecord();
        if (!ItemTypeNo.isEmpty()) {
            // setText alone only puts the number into the box. leave() resolves it as if the user
            // had left the field, which fills the Hint that btn2Click and fieldValues read.
            Edit1->setText(ItemTypeNo);
            Edit1->leave();
        }
        // A new item has no stored number to print a barcode for yet.
        SpeedButton1->hide();
        Edit3->setFocus();
    } else {
        // An existing item keeps its number: fieldValues does not send ItemNo when modifying, so a
        // proposal would have no use.
        btn2->setEnabled(false);
    }
}

// Sets the texts of the six user-defined labels from the stored captions.
void TFrmEditItem::readCaptions()
{
    // Each label shows its own row's caption, or its default without one.
    const QStringList defaults{QStringLiteral("自定义一"), QStringLiteral("自定义二"), QStringLiteral("自定义三"),
                               QStringLiteral("自定义一"), QStringLiteral("自定义二"), QStringLiteral("自定义三")};
    // The order must match the numbers 1 to 6, since the position in this array selects the
    // caption.
    QLabel *labels[] = {lbl_Define1, lbl_Define2, lbl_Define3, lbl_Define4, lbl_Define5, lbl_Define6};
    const QHash<QString, QString> captions = lookups::defineCaptions(database(), QStringLiteral("ItemDefine"));
    // The index starts at 0 and the keys at 1, so i = 2 reads "itemdefine3" for lbl_Define3. The
    // keys are looked up in lower case.
    for (int i = 0; i < 6; ++i)
        labels[i]->setText(captions.value(QStringLiteral("itemdefine%1").arg(i + 1), defaults[i]));
}

// Reloads the suggestion lists from their tables and leaves each box empty. Both unit boxes draw
// on ItemUnitTable.
void TFrmEditItem::fillLists()
{
    kelvo::ui::TUserDefineClass u(&database());
    const QList<QPair<QComboBox *, QPair<QString, QString>>> lists{
        {ComboBox1, {QStringLiteral("ItemSpecTable"), QStringLiteral("ItemSpec")}},
        {ComboBox2, {QStringLiteral("ItemUnitTable"), QStringLiteral("ItemUnit")}},
        {ComboBox8, {QStringLiteral("ItemUnitTable"), QStringLiteral("ItemUnit")}},
        {ComboBox3, {QStringLiteral("ItemMaterialTable"), QStringLiteral("ItemMaterial")}},
        {ComboBox4, {QStringLiteral("ItemPackTable"), QStringLiteral("ItemPack")}},
        {ComboBox5, {QStringLiteral("ItemAreaTable"), QStringLiteral("ItemArea")}},
        {ComboBox6, {QStringLiteral("ItemStateTable"), QStringLiteral("ItemState")}},
        {cob_ItemColor, {QStringLiteral("ItemColorTable"), QStringLiteral("ItemColor")}},
        {cob_ItemFrom, {QStringLiteral("ItemFromTable"), QStringLiteral("ItemFrom")}},
        {cob_ItemLogo, {QStringLiteral("ItemLogoTable"), QStringLiteral("ItemLogo")}}};
    // A QComboBox selects its first entry when an empty one is filled. Without the reset, a new
    // item would silently start with the first specification, colour and so on.
    for (const auto &l : lists) {
        u.FillComboFromTable(l.second.first, l.second.second, l.first);
        l.first->setCurrentIndex(-1);
        l.first->setEditText(QString());
    }
}

// Puts the form into the state of a new item; LoadRecord also starts from it. The type in Edit1 is
// not touched: showEvent and LoadRecord set it themselves.
void TFrmEditItem::clearFields()
{
    const int pd = login().UnitPriceDecimals;
    const int qd = login().QuantityDecimals;
    fillLists();
    // The editable combo boxes are missing here because fillLists has already emptied them.
    for (QLineEdit *e : {Edit3, Edit4, edt_Quick, Edit10, Edit2, Edit6, Edit7, Edit8, Edit9, edt_ItemDefine4,
                         edt_ItemDefine5, edt_ItemDefine6})
        e->clear();
    Edit5->clearRecord();
    for (QLineEdit *e : {DBEdit1, DBEdit3, DBEdit2, edt_ItemSalesPrice2, edt_ItemSalesPrice3, edt_ItemSalesPrice4,
                         edt_ItemSalesPrice5, edt_ItemSalesPrice6})
        e->setText(numberText(0, pd));
    DBEdit4->setText(numberText(0, qd));
    DBEdit5->setText(numberText(0, qd));
    // The relation starts at 1, not 0, because checkFields refuses a relation of zero.
    edt_UnitRelation->setText(numberText(1, 4));
    cbb_Stockin->setCurrentIndex(0);
    cbb_Sales->setCurrentIndex(0);
    CheckBox1->setChecked(false);
    chk_ItemService->setChecked(false);
    chk_ItemInOut->setChecked(false);
    m_picture.clear();
    showPicture();
}

// Shows one ItemTable row. The type name, the supplier name and the picture are not taken from the
// row but read with queries of their own.
void TFrmEditItem::LoadRecord(const QVariantMap &row)
{
    // Has to come first: fillLists empties the combo boxes, so running it later would wipe the
    // texts set below.
    clearFields();
    // A column that is absent or NULL gives an empty text here and 0 in num, so such a row still
    // loads.
    auto text = [&row](const char *f) { return row.value(QString::fromLatin1(f)).toString(); };
    auto num = [&row](const char *f) { return row.value(QString::fromLatin1(f)).toDouble(); };
    const int pd = login().UnitPriceDecimals;
    const int qd = login().QuantityDecimals;
    db::Database &d = database();
    const QString type = text("ItemTypeNo");
    // The row holds only the type number; the name is needed for display. If the type no longer
    // exists the box is cleared, and checkFields will then ask for a type before saving.
    const QVariant typeName = d.scalar(QStringLiteral("Select ItemTypeName From ItemTypeTable where ItemTypeNo=:A1"),
                                       {{QStringLiteral("A1"), type}});
    if (typeName.isValid())
        Edit1->setRecord(type, typeName.toString());
    else
        Edit1->clearRecord();
    const QString supplier = text("ItemPrimaryCustomer");
    const QVariant supplierName = d.scalar(QStringLiteral("Select CustomerName From CustomerTable where CustomerNo=:A1"),
                                           {{QStringLiteral("A1"), supplier}});
    // An item without a supplier leaves the box empty, even if a query for an empty number should
    // find something.
    if (!supplier.isEmpty() && supplierName.isValid())
        Edit5->setRecord(supplier, supplierName.toString());
    else
        Edit5->clearRecord();
    Edit3->setText(text("ItemNo"));
    Edit4->setText(text("ItemName"));
    edt_Quick->setText(text("ItemQuick"));
    ComboBox1->setEditText(text("ItemSpec"));
    cob_ItemColor->setEditText(text("ItemColor"));
    cob_ItemLogo->setEditText(text("ItemLogo"));
    ComboBox3->setEditText(text("ItemMaterial"));
    ComboBox2->setEditText(text("ItemUnit"));
    ComboBox8->setEditText(text("ItemUnit1"));
    edt_UnitRelation->setText(numberText(num("ItemUnitRelation"), 4));
    // The stored text is matched against the two fixed entries. findText gives -1 for anything
    // else, which leaves the box with nothing selected.
    cbb_Stockin->setCurrentIndex(cbb_Stockin->findText(text("ItemStockinUnit")));
    cbb_Sales->setCurrentIndex(cbb_Sales->findText(text("ItemSalesUnit")));
    cob_ItemFrom->setEditText(text("ItemFrom"));
    ComboBox4->setEditText(text("ItemPack"));
    ComboBox5->setEditText(text("ItemArea"));
    ComboBox6->setEditText(text("ItemState"));
    DBEdit1->setText(numberText(num("ItemInPrice"), pd));
    DBEdit3->setText(numberText(num("ItemUnitPrice"), pd));
    DBEdit2->setText(numberText(num("ItemOutPrice"), pd));
    edt_ItemSalesPrice2->setText(numberText(num("ItemOutPrice2"), pd));
    edt_ItemSalesPrice3->setText(numberText(num("ItemOutPrice3"), pd));
    edt_ItemSalesPrice4->setText(numberText(num("ItemOutPrice4"), pd));
    edt_ItemSalesPrice5->setText(numberText(num("ItemOutPrice5"), pd));
    edt_ItemSalesPrice6->setText(numberText(num("ItemOutPrice6"), pd));
    DBEdit5->setText(numberText(num("ItemMinStock"), qd));
    DBEdit4->setText(numberText(num("ItemMaxStock"), qd));
    Edit10->setText(text("ItemBarCode"));
    Edit2->setText(text("ItemBarCode1"));
    Edit6->setText(text("ItemNote"));
    Edit7->setText(text("ItemDefine1"));
    Edit8->setText(text("ItemDefine2"));
    Edit9->setText(text("ItemDefine3"));
    edt_ItemDefine4->setText(text("ItemDefine4"));
    edt_ItemDefine5->setText(text("ItemDefine5"));
    edt_ItemDefine6->setText(text("ItemDefine6"));
    // Only the exact text 是 ticks the box; an empty or NULL value counts as no.
    chk_ItemService->setChecked(text("ItemService") == QStringLiteral("是"));
    chk_ItemInOut->setChecked(text("ItemInOut") == QStringLiteral("是"));
    // The box is ticked for a disabled item, so any value other than 停用 shows as in use.
    CheckBox1->setChecked(text("EnabledFlag") == QStringLiteral("停用"));
    const QVariant pic = d.scalar(QStringLiteral("Select ItemPicture From ItemTable Where ItemNo=:A1"),
                                  {{QStringLiteral("A1"), text("ItemNo")}});
    // NULL becomes an empty array, which means "no picture" throughout this class.
    m_picture = pic.isNull() ? QByteArray() : pic.toByteArray();
    showPicture();
}

// Draws m_picture scaled into the label with its proportions kept, or the hint text when there is
// nothing to draw. The bytes are decoded as JPEG only, which is why insertPicture converts other
// formats. m_picture itself is not changed, even when it cannot be decoded.
void TFrmEditItem::showPicture()
{
    QImage img;
    if (!m_picture.isEmpty() && img.loadFromData(m_picture, "JPEG"))
        edt_ItemPic->setPixmap(QPixmap::fromImage(img.scaled(edt_ItemPic->size(), Qt::KeepAspectRatio)));
    else {
        edt_ItemPic->setPixmap(QPixmap());
        // A QLabel shows either a pixmap or a text, so the hint replaces the picture here and a
        // later setPixmap replaces the hint.
        edt_ItemPic->setText(QStringLiteral("双击或点鼠标右键插入图片"));
    }
}

// Reads the whole file, checks that it decodes and keeps it as JPEG bytes in m_picture. On failure
// it tells the user and returns false with the previous picture still in place. The database is
// not touched until the item is saved.
bool TFrmEditItem::insertPicture(const QString &fileName)
{
    QFile f(fileName);
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly))
        bytes = f.readAll();
    // Decoding from a buffer lets the format follow from the content, since a buffer has no file
    // name: a PNG named .jpg is recognised as PNG and converted.
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf);
    // Asked before read(), which moves on through the buffer.
    const QByteArray format = reader.format();
    QImage img = reader.read();
    // Empty bytes point to the file, so its error text is shown; otherwise the bytes were there
    // but did not decode, and the reader knows why.
    if (bytes.isEmpty() || img.isNull()) {
        msgError(QStringLiteral("无法读取图片文件【") + fileName + QStringLiteral("】：") +
                     (bytes.isEmpty() ? f.errorString() : reader.errorString()),
                 this);
        return false;
    }
    // A file that is already JPEG is stored unchanged, as encoding it again would lose quality.
    if (format == "jpeg" || format == "jpg") {
        m_picture = bytes;  // kept as read
    } else {
        QByteArray jpeg;
        QBuffer out(&jpeg);
        out.open(QIODevice::WriteOnly);
        // JPEG has no transparency, so the image is brought to a format without an alpha channel
        // before it is encoded at quality 90.
        img.convertToFormat(QImage::Format_RGB32).save(&out, "JPEG", 90);
        m_picture = jpeg;
    }
    showPicture();
    return true;
}

// Empties the picture in memory only; the stored one stays until the item is saved.
void TFrmEditItem::clearPicture()
{
    m_picture.clear();
    showPicture();
}

// Writes the JPEG bytes exactly as held, whatever extension the name has. Returns false without a
// message when there is no picture, and with one when the file cannot be written.
bool TFrmEditItem::savePictureAs(const QString &fileName) const
{
    if (m_picture.isEmpty())
        return false;
    QFile f(fileName);
    // A write that stores fewer bytes than asked counts as a failure too.
    if (!f.open(QIODevice::WriteOnly) || f.write(m_picture) != m_picture.size()) {
        // The message box needs a non-const parent, while this method is const.
        msgError(f.errorString(), const_cast<TFrmEditItem *>(this));
        return false;
    }
    return true;
}

// Proposes the next number of the chosen type and puts it into Edit3. On any failure Edit3 keeps
// what it held.
void TFrmEditItem::btn2Click()
{
    if (Edit1->text().trimmed().isEmpty()) {
        msgError(QStringLiteral("商品类别为空，无法自动获取编码！"), this);
        return;
    }
    // Resolves a type being typed, as moving the focus would.
    if (Edit1->hasFocus())
        Edit1->leave();
    Edit3->setFocus();
    QString error;
    QString proposal;
    try {
        // Hint carries the type's number, which is the prefix needed here; the visible text may be
        // the name.
        proposal = ProposeItemNo(database(), Edit1->Hint(), &error);
    } catch (const db::DbError &) {
        error = QStringLiteral("获取商品编码时出现错误，请检查商品编码是否有误！");
    }
    // The Hint test is needed as well as the first one. A text that resolves to no type leaves an
    // empty prefix, for which ProposeItemNo could still return a number such as "0001".
    if (proposal.isEmpty() || Edit1->Hint().isEmpty()) {
        msgError(error.isEmpty() ? QStringLiteral("获取商品编码时出现错误，请检查商品编码是否有误！") : error, this);
        return;
    }
    Edit3->setText(proposal);
}

// Replaces the code with one made from the current name, even if something was typed there.
// Edit4Exit, in contrast, fills only an empty box.
void TFrmEditItem::btn1Click() { edt_Quick->setText(THzSpell::PyHeadOf(Edit4->text()).toUpper()); }

// Keeps a code that was typed or loaded, so renaming an item does not change its code; the button
// does that on request.
void TFrmEditItem::Edit4Exit()
{
    if (edt_Quick->text().trimmed().isEmpty())
        edt_Quick->setText(THzSpell::PyHeadOf(Edit4->text()).toUpper());
}

// An item with a single unit needs no second entry: with 个 as main unit and no second unit, the
// second becomes 个 and the relation 1. A second unit already entered is kept, together with its
// relation.
void TFrmEditItem::ComboBox2Exit()
{
    if (ComboBox8->currentText().isEmpty()) {
        ComboBox8->setEditText(ComboBox2->currentText());
        edt_UnitRelation->setText(numberText(1, 4));
    }
}

// Opens the report selection for the barcode of the number in Edit3. Only that number is passed
// on, not the other fields of the form.
void TFrmEditItem::SpeedButton1Click()
{
    kelvo::report::TFrmReportSelect dlg(this);
    dlg.ReportType = QStringLiteral("商品条码打印");
    dlg.EditFlag = 1;
    dlg.TableName = QStringLiteral("ItemTableView");
    dlg.AppFieldName = QStringLiteral("ItemNo");
    dlg.AppNo = Edit3->text();
    dlg.SortField = QStringLiteral("ItemNo");
    dlg.exec();
}

// Shows the warning, then takes the user to the field with its text selected, so that typing
// replaces it. A page of -1 is for the number and name, which stand above the tabs.
void TFrmEditItem::warnAt(const QString &text, QWidget *field, int page)
{
    msgWarning(text, this);
    // The page is brought to the front before the focus is set, since a field on a hidden tab
    // cannot show it.
    if (page >= 0)
        cxPageControl1->setCurrentIndex(page);
    field->setFocus();
    if (auto *e = qobject_cast<QLineEdit *>(field))
        e->selectAll();
    else if (auto *c = qobject_cast<QComboBox *>(field); c && c->lineEdit())
        c->lineEdit()->selectAll();
}

// Gives NaN for an empty box and for text that is not a number, so callers can tell both from a
// typed 0.
double TFrmEditItem::number(const QLineEdit *e) const
{
    // An empty box is no number here.
    if (e->text().trimmed().isEmpty())
        return std::numeric_limits<double>::quiet_NaN();
    return parseTypedNumber(e->text()).value_or(std::numeric_limits<double>::quiet_NaN());
}

// Checks the form in the order a user reads it and stops at the first problem, with the focus on
// that field. It also changes the form: look-up boxes are resolved and empty number boxes become
// 0.
bool TFrmEditItem::checkFields(bool add)
{
    // Saving can start while the cursor is still in a look-up box. Its text would then not be
    // resolved, and fieldValues would read an outdated Hint.
    if (Edit1->hasFocus())
        Edit1->leave();
    if (Edit5->hasFocus())
        Edit5->leave();
    if (Edit1->text().trimmed().isEmpty()) {
        warnAt(QStringLiteral("商品类别不可为空！"), Edit1, 0);
        return false;
    }
    // The number is checked only when adding, because modifying does not write it.
    if (add && Edit3->text().trimmed().isEmpty()) {
        warnAt(QStringLiteral("商品编号不可为空，请您重新录入。"), Edit3, -1);
        return false;
    }
    if (Edit4->text().trimmed().isEmpty()) {
        warnAt(QStringLiteral("商品名称不可为空，请您重新录入。"), Edit4, -1);
        return false;
    }
    if (ComboBox2->currentText().trimmed().isEmpty()) {
        warnAt(QStringLiteral("主单位不可为空！"), ComboBox2, 0);
        return false;
    }
    if (ComboBox8->currentText().trimmed().isEmpty()) {
        warnAt(QStringLiteral("副单位不可为空！"), ComboBox8, 0);
        return false;
    }
    const double relation = number(edt_UnitRelation);
    // Written as a negation so that NaN is refused too: every comparison with NaN is false, so
    // relation <= 0 would let an empty box through.
    if (!(relation > 0)) {
        warnAt(QStringLiteral("换算关系不可小于或等于零！"), edt_UnitRelation, 0);
        return false;
    }
    // A number field that holds no number is refused, not saved as 0.
    const QList<QPair<QLineEdit *, int>> numbers{{DBEdit4, 0},
                                                 {DBEdit5, 0},
                                                 {DBEdit1, 1},
                                                 {DBEdit3, 1},
                                                 {DBEdit2, 1},
                                                 {edt_ItemSalesPrice2, 1},
                                                 {edt_ItemSalesPrice3, 1},
                                                 {edt_ItemSalesPrice4, 1},
                                                 {edt_ItemSalesPrice5, 1},
                                                 {edt_ItemSalesPrice6, 1}};
    // An empty box is set to 0 first, so NaN is left to mean text that cannot be read: "" is saved
    // as 0, while "abc" is refused. The second value of each pair is the tab to open.
    for (const auto &n : numbers) {
        if (n.first->text().trimmed().isEmpty())
            n.first->setText(QStringLiteral("0"));
        if (std::isnan(number(n.first))) {
            warnAt(QStringLiteral("数值录入有误，请您重新录入。"), n.first, n.second);
            return false;
        }
    }
    // Done last, so the database is asked only once the form itself is in order. The number is
    // trimmed just as fieldValues trims it, so the value checked is the value written.
    if (add && database()
                   .scalar(QStringLiteral("Select ItemNo From ItemTable where ItemNo=:A1"),
                           {{QStringLiteral("A1"), Edit3->text().trimmed()}})
                   .isValid()) {
        warnAt(QStringLiteral("当前商品编号已存在，商品编号不可重复，请您重新录入。"), Edit3, -1);
        return false;
    }
    return true;
}

// Maps column names to the values to write. It relies on checkFields having passed: number() would
// otherwise put NaN into the numeric columns.
QVariantMap TFrmEditItem::fieldValues() const
{
    // The same condition as in showEvent; the two must agree on what counts as adding.
    const bool add = Tag == 1 || !list();
    auto t = [](const QString &s) { return s.trimmed(); };
    QVariantMap v;
    // The number from Hint is stored, not the text shown. The supplier below works the same way.
    v.insert(QStringLiteral("ItemTypeNo"), t(Edit1->Hint()));
    // Left out when modifying, so an existing item cannot be renumbered through this form.
    if (add)
        v.insert(QStringLiteral("ItemNo"), t(Edit3->text()));
    v.insert(QStringLiteral("ItemName"), t(Edit4->text()));
    v.insert(QStringLiteral("ItemQuick"), add ? edt_Quick->text() : t(edt_Quick->text()));
    v.insert(QStringLiteral("ItemSpec"), t(ComboBox1->currentText()));
    v.insert(QStringLiteral("ItemColor"), t(cob_ItemColor->currentText()));
    v.insert(QStringLiteral("ItemLogo"), t(cob_ItemLogo->currentText()));
    v.insert(QStringLiteral("ItemMaterial"), t(ComboBox3->currentText()));
    v.insert(QStringLiteral("ItemUnit"), t(ComboBox2->currentText()));
    v.insert(QStringLiteral("ItemUnit1"), t(ComboBox8->currentText()));
    v.insert(QStringLiteral("ItemUnitRelation"), number(edt_UnitRelation));
    v.insert(QStringLiteral("ItemStockinUnit"), cbb_Stockin->currentText());
    v.insert(QStringLiteral("ItemSalesUnit"), cbb_Sales->currentText());
    v.insert(QStringLiteral("ItemFrom"), t(cob_ItemFrom->currentText()));
    v.insert(QStringLiteral("ItemPack"), t(ComboBox4->currentText()));
    v.insert(QStringLiteral("ItemArea"), t(ComboBox5->currentText()));
    v.insert(QStringLiteral("ItemState"), t(ComboBox6->currentText()));
    v.insert(QStringLiteral("ItemPrimaryCustomer"), t(Edit5->Hint()));
    v.insert(QStringLiteral("ItemInPrice"), number(DBEdit1));
    v.insert(QStringLiteral("ItemUnitPrice"), number(DBEdit3));
    v.insert(QStringLiteral("ItemOutPrice"), number(DBEdit2));
    v.insert(QStringLiteral("ItemOutPrice2"), number(edt_ItemSalesPrice2));
    v.insert(QStringLiteral("ItemOutPrice3"), number(edt_ItemSalesPrice3));
    v.insert(QStringLiteral("ItemOutPrice4"), number(edt_ItemSalesPrice4));
    v.insert(QStringLiteral("ItemOutPrice5"), number(edt_ItemSalesPrice5));
    v.insert(QStringLiteral("ItemOutPrice6"), number(edt_ItemSalesPrice6));
    v.insert(QStringLiteral("ItemMinStock"), number(DBEdit5));
    v.insert(QStringLiteral("ItemMaxStock"), number(DBEdit4));
    v.insert(QStringLiteral("ItemBarCode"), Edit10->text());
    v.insert(QStringLiteral("ItemBarCode1"), Edit2->text());
    v.insert(QStringLiteral("ItemNote"), t(Edit6->text()));
    // With DefinePrice on, the first user-defined field mirrors the first sales price as text:
    // "12.50" in DBEdit2 is stored there, and what Edit7 holds is not saved.
    v.insert(QStringLiteral("ItemDefine1"), login().DefinePrice ? DBEdit2->text() : t(Edit7->text()));
    v.insert(QStringLiteral("ItemDefine2"), t(Edit8->text()));
    v.insert(QStringLiteral("ItemDefine3"), t(Edit9->text()));
    v.insert(QStringLiteral("ItemDefine4"), t(edt_ItemDefine4->text()));
    v.insert(QStringLiteral("ItemDefine5"), t(edt_ItemDefine5->text()));
    v.insert(QStringLiteral("ItemDefine6"), t(edt_ItemDefine6->text()));
    v.insert(QStringLiteral("ItemWorkUser"), login().CurrentUserNo);
    // The business date of the login, which need not be today's date on the clock.
    v.insert(QStringLiteral("ItemWorkDate"), login().BusinessDate.toString(QStringLiteral("yyyy-MM-dd")));
    // Ticked means disabled, the reverse of what the column name suggests; LoadRecord reads it the
    // same way round.
    v.insert(QStringLiteral("EnabledFlag"), CheckBox1->isChecked() ? QStringLiteral("停用") : QStringLiteral("正常"));
    v.insert(QStringLiteral("ItemService"), chk_ItemService->isChecked() ? QStringLiteral("是") : QStringLiteral("否"));
    v.insert(QStringLiteral("ItemInOut"), chk_ItemInOut->isChecked() ? QStringLiteral("是") : QStringLiteral("否"));
    return v;
}

void TFrmEditItem::saveInTransaction(db::Database &d, bool add, const QVariant &key)
{
    // Adding and modifying write the picture alike. An empty m_picture is passed on too, so a
    // cleared picture reaches the write as well.
    Q_UNUSED(add);
    // The picture goes with the row, in the same transaction.
    masters::writeItemPicture(d, key.toString(), m_picture);
}

// Prepares the form for the next item and keeps the type, name, units and prices, which helps when
// similar items are entered in a row. The number and the picture belong to the item just saved.
void TFrmEditItem::afterAdd()
{
    // Has to be emptied because Edit4Exit fills only an empty box; otherwise the next item would
    // inherit this code.
    edt_Quick->clear();
    Edit3->clear();
    clearPicture();
    cxPageControl1->setCurrentIndex(0);
    Edit3->setFocus();
}

// Registers the editor as a modal screen, so that other screens can open it by name.
void registerFrmEditItem(ui::ScreenRegistry &screens)
{
    // "新增商品" of the document screens: the item editor in new-record mode,
    // without an item list and with an empty type preset.
    screens.add({QStringLiteral("FrmEditItem"), QStringLiteral("TFrmEditItem"), ui::ScreenKind::Modal,
                 [](QWidget *parent) -> QWidget * {
                     // Passing a QWidget selects the constructor without a list, and the database
                     // argument keeps its default.
                     auto *dlg = new TFrmEditItem(parent);
                     dlg->Tag = 1;
                     // With an empty preset, showEvent leaves the type box empty for the user to
                     // fill.
                     dlg->ItemTypeNo.clear();
                     return dlg;
                 }});
}

}  // namespace kelvo::masterdata

#include "moc_frmedititem.cpp"
