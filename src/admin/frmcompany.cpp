/*
 * Edits the single row of CompanyTable on tabbed pages and starts the rebuilds of the quick codes.
 * The constructor builds the pages, connects the buttons and then fills the widgets through
 * FormCreate; the edit right is read at the first show. textFields and bitFields tie column names
 * to widgets and serve both loading and saving, while the rates, decimal places and combo boxes
 * are listed separately in FormCreate and BitBtn1Click. A save gathers the whole dialog into one
 * list of column and value pairs, hands it to firm::writeCompanyOptions and then reloads the
 * session's options.
 */
#include "admin/frmcompany.h"

#include "admin/registeradmin.h"
#include "core/appcontext.h"
#include "core/firmsettings.h"
#include "core/rightcheck.h"
#include "platform/session.h"
#include "core/rights.h"
#include "db/database.h"
#include "db/sql.h"
#include "platform/frmwait.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "platform/typedentry.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <optional>

namespace kelvo::admin {

namespace {

// Explanatory text beside an option, in dark blue so that it stands apart from the captions. The
// parent widget owns the label.
QLabel *note(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: #0000A0;"));
    return l;
}

QCheckBox *check(const QString &name, const QString &caption, QWidget *parent)
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    return c;
}
}  // namespace

// As long as db is null, database() falls back on the shared connection. A given database is not
// owned and must outlive the dialog.
TFrmCompany::TFrmCompany(QWidget *parent, db::Database *db) : TFrmBaseDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("FrmCompany"));
    setWindowTitle(QStringLiteral("系统信息设置"));
    setFixedSize(720, 560);
    Bevel1->hide();

    cxPageControl1 = new QTabWidget(this);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    cxPageControl1->setGeometry(8, 8, 704, 502);
    BitBtn1->setGeometry(546, 522, 75, 27);
    BitBtn2->setGeometry(630, 522, 75, 27);

    // All pages have to exist before the lines that follow: btn1 and btn2 are null until
    // buildOtherPage has run, and FormCreate writes to widgets of the other three pages without
    // testing them for null.
    buildCompanyPage();
    buildSettingsPage();
    buildPricesPage();
    buildOtherPage();

    connect(BitBtn1, &QPushButton::clicked, this, &TFrmCompany::BitBtn1Click);
    connect(btn1, &QPushButton::clicked, this, &TFrmCompany::btn1Click);
    connect(btn2, &QPushButton::clicked, this, &TFrmCompany::btn2Click);
    FormCreate();
}

// ---- 公司信息
void TFrmCompany::buildCompanyPage()
{
    // Created without a parent; addTab at the end hands the page to the tab control, which then
    // deletes it along with its fields. The other pages are built the same way.
    auto *page1 = new QWidget;
    auto *g1 = new QGridLayout(page1);
    g1->setContentsMargins(30, 24, 30, 24);
    g1->setVerticalSpacing(12);
    // Adds one caption and edit as a grid row. The length limit also applies to text set from
    // code: setText cuts a longer value, so lowering a limit here shortens what FormCreate shows
    // and what the next save writes.
    auto text = [&](const QString &name, const QString &caption, int maxLength, int row) {
        g1->addWidget(new QLabel(caption, page1), row, 0);
        auto *e = new QLineEdit(page1);
        e->setObjectName(name);
        e->setMaxLength(maxLength);
        g1->addWidget(e, row, 1);
        return e;
    };
    Edit1 = text(QStringLiteral("Edit1"), QStringLiteral("公司名称"), 50, 0);
    Edit2 = text(QStringLiteral("Edit2"), QStringLiteral("业务范围"), 100, 1);
    Edit3 = text(QStringLiteral("Edit3"), QStringLiteral("公司地址"), 50, 2);
    Edit4 = text(QStringLiteral("Edit4"), QStringLiteral("邮政编码"), 10, 3);
    Edit5 = text(QStringLiteral("Edit5"), QStringLiteral("公司电话"), 20, 4);
    Edit6 = text(QStringLiteral("Edit6"), QStringLiteral("传真号码"), 20, 5);
    Edit7 = text(QStringLiteral("Edit7"), QStringLiteral("公司网站"), 50, 6);
    Edit8 = text(QStringLiteral("Edit8"), QStringLiteral("电子信箱"), 50, 7);
    Edit9 = text(QStringLiteral("Edit9"), QStringLiteral("法人代表"), 10, 8);
    Edit10 = text(QStringLiteral("Edit10"), QStringLiteral("备注信息"), 100, 9);
    // Row 10 is the empty one below the ten fields; it takes the spare height and keeps them
    // together at the top.
    g1->setRowStretch(10, 1);
    cxPageControl1->addTab(page1, QStringLiteral("公司信息"));
}

// ---- 系统设置
void TFrmCompany::buildSettingsPage()
{
    auto *page2 = new QWidget;
    auto *g2 = new QGridLayout(page2);
    g2->setContentsMargins(20, 16, 20, 16);
    g2->setVerticalSpacing(8);
    // A rate is a per cent of the price: 0 to 100.
    auto rate = [](const QString &name, const QString &caption, QWidget *parent) {
        // The number is stored as it is shown: 13 per cent is 13, not 0.13. Two decimals allow a
        // rate such as 8.25.
        auto *s = new ui::NumberBox(caption, parent);
        s->setObjectName(name);
        s->setDecimals(2);
        s->setRange(0, 100);
        s->setGroupSeparatorShown(true);
        s->setButtonSymbols(QAbstractSpinBox::NoButtons);
        s->setFixedWidth(90);
        return s;
    };
    chk_ZeroStock = check(QStringLiteral("chk_ZeroStock"), QStringLiteral("库存不可为负"), page2);
    g2->addWidget(chk_ZeroStock, 0, 0, 1, 4);
    chk_StockinTax = check(QStringLiteral("chk_StockinTax"), QStringLiteral("进货单价含税"), page2);
    g2->addWidget(chk_StockinTax, 1, 0);
    g2->addWidget(note(QStringLiteral("(选中代表单价为含税单价,反之则为未税单价)"), page2), 1, 1, 1, 3);
    g2->addWidget(new QLabel(QStringLiteral("进货税率"), page2), 2, 0);
    edt_StockinTaxRate = rate(QStringLiteral("edt_StockinTaxRate"), QStringLiteral("进货税率"), page2);
    g2->addWidget(edt_StockinTaxRate, 2, 1);
    g2->addWidget(new QLabel(QStringLiteral("%"), page2), 2, 2);
    chk_SalesStockinTax = check(QStringLiteral("chk_SalesStockinTax"), QStringLiteral("销货单价含税"), page2);
    g2->addWidget(chk_SalesStockinTax, 3, 0);
    g2->addWidget(note(QStringLiteral("(选中代表单价为含税单价,反之则为未税单价)"), page2), 3, 1, 1, 3);
    g2->addWidget(new QLabel(QStringLiteral("销货税率"), page2), 4, 0);
    edt_SalesStockinTaxRate = rate(QStringLiteral("edt_SalesStockinTaxRate"), QStringLiteral("销货税率"), page2);
    g2->addWidget(edt_SalesStockinTaxRate, 4, 1);
    g2->addWidget(new QLabel(QStringLiteral("%"), page2), 4, 2);
    chk_StockinCustomerTax = check(QStringLiteral("chk_StockinCustomerTax"),
                                   QStringLiteral("进货相关单据税率从往来单位档里客户税率处获取"), page2);
    g2->addWidget(chk_StockinCustomerTax, 5, 0, 1, 4);
    chk_SalesCustomerTax = check(QStringLiteral("chk_SalesCustomerTax"),
                                 QStringLiteral("销货相关单据税率从往来单位档里客户税率处获取"), page2);
    g2->addWidget(chk_SalesCustomerTax, 6, 0, 1, 4);
    g2->addWidget(new QLabel(QStringLiteral("单据编码规则"), page2), 7, 0);
    cob_AppType = new QComboBox(page2);
    cob_AppType->setObjectName(QStringLiteral("cob_AppType"));
    // The position in this list is what gets stored, as index + 1, so a new rule belongs at the
    // end and the upper bound in FormCreate must grow with it. Both examples come to eleven
    // characters: PO 09 11 00001 gives the serial number five digits, PO 09 11 15 001 spends two
    // of them on the day.
    cob_AppType->addItems({QStringLiteral("1.单别+年份+月份+5位流水号   (PO091100001)"),
                           QStringLiteral("2.单别+年份+月份+日+3位流水号(PO091115001)")});
    g2->addWidget(cob_AppType, 7, 1, 1, 3);
    g2->addWidget(new QLabel(QStringLiteral("成本计算方法"), page2), 8, 0);
    cob_CostType = new QComboBox(page2);
    cob_CostType->setObjectName(QStringLiteral("cob_CostType"));
    // Stored as index + 1 like the numbering rule: the first method is 1, the third is 3. Changing
    // the order would give existing rows another cost method, and FormCreate accepts just 1 to 3.
    cob_CostType->addItems({QStringLiteral("1.移动加权平均法"), QStringLiteral("2.月加权限平均法"),
                            QStringLiteral("3.固定成本法")});
    cob_CostType->setToolTip(QStringLiteral("成本计算方法一经指定后，请不要随意更改。"));
    g2->addWidget(cob_CostType, 8, 1, 1, 3);
    chk_KeepApZhang = check(QStringLiteral("chk_KeepApZhang"), QStringLiteral("需对帐后产生应付款"), page2);
    g2->addWidget(chk_KeepApZhang, 9, 0);
    g2->addWidget(note(QStringLiteral("(选中代表需要产生采购对帐单后才会产生应付帐款)"), page2), 9, 1, 1, 3);
    chk_KeepARZhang = check(QStringLiteral("chk_KeepARZhang"), QStringLiteral("需对帐后产生应收款"), page2);
    g2->addWidget(chk_KeepARZhang, 10, 0);
    g2->addWidget(note(QStringLiteral("(选中代表需要产生销售对帐单后才会产生应收帐款)"), page2), 10, 1, 1, 3);
    chk_Item = check(QStringLiteral("chk_Item"),
                     QStringLiteral("单据录入时依据商品编号、商品速记码及条码模糊获取产品信息"), page2);
    g2->addWidget(chk_Item, 11, 0, 1, 4);
    chk_ExistItem = check(QStringLiteral("chk_ExistItem"), QStringLiteral("单据明细中产品不可重复"), page2);
    g2->addWidget(chk_ExistItem, 12, 0, 1, 4);
    chk_DefinePrice = check(QStringLiteral("chk_DefinePrice"),
                            QStringLiteral("商品档中【自定义一】栏位取自【建议售价一】"), page2);
    g2->addWidget(chk_DefinePrice, 13, 0, 1, 4);
    g2->setColumnStretch(3, 1);
    g2->setRowStretch(14, 1);
    cxPageControl1->addTab(page2, QStringLiteral("系统设置"));
}

// ---- 小数及价格设置
void TFrmCompany::buildPricesPage()
{
    auto *page3 = new QWidget;
    auto *v3 = new QVBoxLayout(page3);
    v3->setContentsMargins(16, 12, 16, 12);
    auto *decimals = new QGridLayout;
    // Each call fills two neighbouring grid cells, the caption at col and the box at col + 1. That
    // is why the calls below use columns 0 and 2, and column 4 takes the spare width.
    auto spin = [&](const QString &name, const QString &caption, int max, int row, int col) {
        decimals->addWidget(new QLabel(caption, page3), row, col);
        auto *s = new ui::CountBox(caption, page3);
        s->setObjectName(name);
        s->setRange(0, max);
        s->setFixedWidth(70);
        decimals->addWidget(s, row, col + 1);
        return s;
    };
    edt_Quantity = spin(QStringLiteral("edt_Quantity"), QStringLiteral("数量保留小数位数"), 4, 0, 0);
    // Amounts are kept to four places; a unit price, a double, to eight.
    edt_UnitPrice = spin(QStringLiteral("edt_UnitPrice"), QStringLiteral("单价保留小数位数"), 8, 0, 2);
    edt_Price = spin(QStringLiteral("edt_Price"), QStringLiteral("金额保留小数位数"), 4, 1, 0);
    edt_TotalPrice = spin(QStringLiteral("edt_TotalPrice"), QStringLiteral("金额合计保留小数位数"), 4, 1, 2);
    decimals->setColumnStretch(4, 1);
    v3->addLayout(decimals);
    // The group makes the choice exclusive. The object name is set for lookup only; the column a
    // button belongs to is given in bitFields.
    auto radio = [](const QString &name, const QString &caption, QWidget *parent, QButtonGroup *group) {
        auto *r = new QRadioButton(caption, parent);
        r->setObjectName(name);
        group->addButton(r);
        return r;
    };
    auto *inGroup = new QGroupBox(QStringLiteral("进价取值"), page3);
    // Purchase and selling prices have a button group each, so picking a source for one side
    // leaves the other side's choice alone. The dialog owns the group, the group box owns the
    // buttons.
    auto *inButtons = new QButtonGroup(this);
    auto *inLayout = new QHBoxLayout(inGroup);
    rb_StockinUnitPrice = radio(QStringLiteral("rb_StockinUnitPrice"), QStringLiteral("价格政策"), inGroup, inButtons);
    rb_StockinUnitPrice1 = radio(QStringLiteral("rb_StockinUnitPrice1"), QStringLiteral("参考进价"), inGroup, inButtons);
    rb_StockinUnitPrice2 = radio(QStringLiteral("rb_StockinUnitPrice2"), QStringLiteral("最新进价"), inGroup, inButtons);
    for (QRadioButton *r : {rb_StockinUnitPrice, rb_StockinUnitPrice1, rb_StockinUnitPrice2})
        inLayout->addWidget(r);
    inLayout->addStretch(1);
    v3->addWidget(inGroup);
    auto *outGroup = new QGroupBox(QStringLiteral("售价取值"), page3);
    auto *outButtons = new QButtonGroup(this);
    auto *outLayout = new QGridLayout(outGroup);
    rb_SalesUnitPrice = radio(QStringLiteral("rb_SalesUnitPrice"), QStringLiteral("价格政策"), outGroup, outButtons);
    rb_SalesUnitPrice1 = radio(QStringLiteral("rb_SalesUnitPrice1"), QStringLiteral("参考售价一"), outGroup, outButtons);
    rb_SalesUnitPrice2 = radio(QStringLiteral("rb_SalesUnitPrice2"), QStringLiteral("最近售价"), outGroup, outButtons);
    rb_SalesUnitPrice12 = radio(QStringLiteral("rb_SalesUnitPrice12"), QStringLiteral("参考售价二"), outGroup, outButtons);
    rb_SalesUnitPrice13 = radio(QStringLiteral("rb_SalesUnitPrice13"), QStringLiteral("参考售价三"), outGroup, outButtons);
    rb_SalesUnitPrice14 = radio(QStringLiteral("rb_SalesUnitPrice14"), QStringLiteral("参考售价四"), outGroup, outButtons);
    rb_SalesUnitPrice15 = radio(QStringLiteral("rb_SalesUnitPrice15"), QStringLiteral("参考售价五"), outGroup, outButtons);
    rb_SalesUnitPrice16 = radio(QStringLiteral("rb_SalesUnitPrice16"), QStringLiteral("参考售价六"), outGroup, outButtons);
    rb_SalesUnitPrice3 = radio(QStringLiteral("rb_SalesUnitPrice3"), QStringLiteral("依往来单位档中设置"), outGroup,
                               outButtons);
    // This order decides only the place on the page. Saving and loading go by bitFields, so
    // buttons can be moved here without touching stored data.
    const QList<QRadioButton *> outs{rb_SalesUnitPrice,   rb_SalesUnitPrice1,  rb_SalesUnitPrice2,
                                     rb_SalesUnitPrice12, rb_SalesUnitPrice13, rb_SalesUnitPrice14,
                                     rb_SalesUnitPrice15, rb_SalesUnitPrice16, rb_SalesUnitPrice3};
    // Fills the grid three to a row, from left to right: rb_SalesUnitPrice13 has index 4 and so
    // lands in row 1, column 1.
    for (int i = 0; i < outs.size(); ++i)
        outLayout->addWidget(outs.at(i), i / 3, i % 3);
    v3->addWidget(outGroup);
    chk_CustomerDiscount = check(QStringLiteral("chk_CustomerDiscount"),
                                 QStringLiteral("单据折扣从往来单位档中【客户折扣】处获取"), page3);
    chk_CustomerPerson = check(QStringLiteral("chk_CustomerPerson"),
                               QStringLiteral("单据中经办人自动从往来单位档中【业务员】处获取"), page3);
    chk_MustSpeakfor = check(QStringLiteral("chk_MustSpeakfor"), QStringLiteral("必需有采购单才可采购入库"), page3);
    chk_DontSpeakforQuantity = check(QStringLiteral("chk_DontSpeakforQuantity"),
                                     QStringLiteral("采购入库数量不可大于采购数量"), page3);
    chk_MustSalesSpeakfor = check(QStringLiteral("chk_MustSalesSpeakfor"),
                                  QStringLiteral("必需有销售订单才可销售出库"), page3);
    chk_DontSalesSpeakforQuantity = check(QStringLiteral("chk_DontSalesSpeakforQuantity"),
                                          QStringLiteral("销售出库数量不可大于销售订单数量"), page3);
    chk_SalesItemInOut = check(QStringLiteral("chk_SalesItemInOut"), QStringLiteral("销售出库单报表依拆组展开"), page3);
    for (QCheckBox *c : {chk_CustomerDiscount, chk_CustomerPerson, chk_MustSpeakfor, chk_DontSpeakforQuantity,
                         chk_MustSalesSpeakfor, chk_DontSalesSpeakforQuantity, chk_SalesItemInOut})
        v3->addWidget(c);
    v3->addStretch(1);
    cxPageControl1->addTab(page3, QStringLiteral("小数及价格设置"));
}

// ---- 其它设置
void TFrmCompany::buildOtherPage()
{
    // Nothing on this page belongs to the saved options. Its buttons act on the database at once,
    // after a question, whether or not the dialog is later confirmed.
    auto *page4 = new QWidget;
    auto *v4 = new QVBoxLayout(page4);
    v4->setContentsMargins(40, 40, 40, 40);
    v4->setSpacing(20);
    btn1 = new QPushButton(QStringLiteral("更新商品主档速记编码"), page4);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn1->setFixedSize(220, 32);
    btn2 = new QPushButton(QStringLiteral("更新客户主档速记编码"), page4);
    btn2->setObjectName(QStringLiteral("btn2"));
    btn2->setFixedSize(220, 32);
    v4->addWidget(btn1);
    v4->addWidget(btn2);
    v4->addStretch(1);
    cxPageControl1->addTab(page4, QStringLiteral("其它设置"));
}

// Looked up on each call rather than kept, so the shared connection is asked for only when it is
// needed.
db::Database &TFrmCompany::database() const { return m_db ? *m_db : appDb(); }

// The names are used unchanged as column names, both to read the row in FormCreate and to write it
// in BitBtn1Click, so a text column added here is loaded and saved without further code. Valid
// only after buildCompanyPage, since the list copies the pointers as they are at the call.
QList<QPair<QString, QLineEdit *>> TFrmCompany::textFields() const
{
    return {{QStringLiteral("CompanyName"), Edit1},    {QStringLiteral("CompanyProduction"), Edit2},
            {QStringLiteral("CompanyAddress"), Edit3}, {QStringLiteral("CompanyPostCode"), Edit4},
            {QStringLiteral("CompanyPhone"), Edit5},   {QStringLiteral("CompanyFax"), Edit6},
            {QStringLiteral("CompanyWeb"), Edit7},     {QStringLiteral("CompanyMail"), Edit8},
            {QStringLiteral("CompanyMaster"), Edit9},  {QStringLiteral("CompanyNote"), Edit10}};
}

// Every radio button has a column of its own, so one choice is spread over several bits. With the
// third purchase button chosen, a save passes StockinUnitPrice 0, StockinUnitPrice1 0 and
// StockinUnitPrice2 1. Some columns are not named like their widget, for example ItemSearch for
// chk_Item, so the name cannot be derived from the object name.
QList<QPair<QString, QAbstractButton *>> TFrmCompany::bitFields() const
{
    return {{QStringLiteral("ZeroStock"), chk_ZeroStock},
            {QStringLiteral("StockinTax"), chk_StockinTax},
            {QStringLiteral("SalesStockinTax"), chk_SalesStockinTax},
            {QStringLiteral("StockinCustomerTax"), chk_StockinCustomerTax},
            {QStringLiteral("SalesCustomerTax"), chk_SalesCustomerTax},
            {QStringLiteral("KeepAPZhang"), chk_KeepApZhang},
            {QStringLiteral("KeepARZhang"), chk_KeepARZhang},
            {QStringLiteral("ItemSearch"), chk_Item},
            {QStringLiteral("ExistItem"), chk_ExistItem},
            {QStringLiteral("DefinePrice"), chk_DefinePrice},
            {QStringLiteral("StockinUnitPrice"), rb_StockinUnitPrice},
            {QStringLiteral("StockinUnitPrice1"), rb_StockinUnitPrice1},
            {QStringLiteral("StockinUnitPrice2"), rb_StockinUnitPrice2},
            {QStringLiteral("SalesUnitPrice"), rb_SalesUnitPrice},
            {QStringLiteral("SalesUnitPrice1"), rb_SalesUnitPrice1},
            {QStringLiteral("SalesUnitPrice2"), rb_SalesUnitPrice2},
            {QStringLiteral("SalesUnitPrice12"), rb_SalesUnitPrice12},
            {QStringLiteral("SalesUnitPrice13"), rb_SalesUnitPrice13},
            {QStringLiteral("SalesUnitPrice14"), rb_SalesUnitPrice14},
            {QStringLiteral("SalesUnitPrice15"), rb_SalesUnitPrice15},
            {QStringLiteral("SalesUnitPrice16"), rb_SalesUnitPrice16},
            {QStringLiteral("SalesUnitPrice3"), rb_SalesUnitPrice3},
            {QStringLiteral("CustomerDiscount"), chk_CustomerDiscount},
            {QStringLiteral("CustomerPerson"), chk_CustomerPerson},
            {QStringLiteral("MustSpeakfor"), chk_MustSpeakfor},
            {QStringLiteral("DontSpeakforQuantity"), chk_DontSpeakforQuantity},
            {QStringLiteral("MustSalesSpeakfor"), chk_MustSalesSpeakfor},
            {QStringLiteral("DontSalesSpeakforQuantity"), chk_DontSalesSpeakforQuantity},
            {QStringLiteral("SalesItemInOut"), chk_SalesItemInOut}};
}

void TFrmCompany::FormCreate()
{
    // The row as it is now, not the copy taken at start-up.
    const auto found = db::firstRow(database(), QStringLiteral("Select * From CompanyTable"));
    // Without a row the widgets stay as they were built. m_shownCostType then remains 0 while the
    // combo box shows its first method, so a save counts as a change of method.
    if (!found)
        return;
    const QSqlRecord &q = *found;
    for (const auto &t : textFields())
        t.second->setText(q.value(t.first).toString());
    // Radio buttons of one group exclude each other; a row with none set
    // shows none.
    for (const auto &b : bitFields()) {
        // Buttons are only ever switched on here, and the exclusive group switches the others off.
        // If a row has several columns of one group set, the last of them in the order of
        // bitFields is the one shown.
        if (auto *r = qobject_cast<QRadioButton *>(b.second)) {
            if (q.value(b.first).toInt() != 0)
                r->setChecked(true);
        } else {
            // A null column reads as 0 and leaves the box unchecked; any other number than 0
            // checks it.
            b.second->setChecked(q.value(b.first).toInt() != 0);
        }
    }
    edt_StockinTaxRate->setValue(q.value(QStringLiteral("StockinTaxRate")).toDouble());
    edt_SalesStockinTaxRate->setValue(q.value(QStringLiteral("SalesStockinTaxRate")).toDouble());
    edt_Quantity->setValue(q.value(QStringLiteral("Quantity")).toInt());
    edt_UnitPrice->setValue(q.value(QStringLiteral("UnitPrice")).toInt());
    edt_Price->setValue(q.value(QStringLiteral("Price")).toInt());
    edt_TotalPrice->setValue(q.value(QStringLiteral("TotalPrice")).toInt());
    const int app = q.value(QStringLiteral("AppType")).toInt();
    // Stored numbers start at 1, list positions at 0: 2 selects index 1. A null, 0 or 3 selects
    // nothing, and unless the user picks a rule the save passes on -1 + 1 = 0.
    cob_AppType->setCurrentIndex(app >= 1 && app <= 2 ? app - 1 : -1);
    const int cost = q.value(QStringLiteral("CostType")).toInt();
    cob_CostType->setCurrentIndex(cost >= 1 && cost <= 3 ? cost - 1 : -1);
    // The value BitBtn1Click compares with. It is taken from the combo box and not from the row,
    // so a stored number outside 1 to 3 counts as 0 and leaving the box alone is not mistaken for
    // a change.
    m_shownCostType = cob_CostType->currentIndex() + 1;
}

// Qt sends a show event each time a hidden dialog appears again; m_shown lets FormShow run for the
// first one only.
void TFrmCompany::showEvent(QShowEvent *e)
{
    TFrmBaseDialog::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrmCompany::FormShow()
{
    // The right is looked up under the object name set in the constructor, so renaming the object
    // would ask for another form's right. CanEdit keeps the answer for BitBtn1Click, which uses it
    // to tell a right lost meanwhile from one that was missing from the start.
    CanEdit = ReadFormRights(database(), login().CurrentUserNo, objectName()).edit;
    // The rebuilds of the mnemonic codes need only the right to open the dialog.
    BitBtn1->setEnabled(CanEdit);
}

// Enter moves on from any focused widget except a push button, which is left to the base class, as
// is the case where nothing has the focus.
void TFrmCompany::keyPressEvent(QKeyEvent *e)
{
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && focusWidget() &&
        !qobject_cast<QPushButton *>(focusWidget())) {
        focusNextChild();
        return;
    }
    TFrmBaseDialog::keyPressEvent(e);
}

void TFrmCompany::BitBtn1Click()
{
    // Comes first because everything below reads the boxes' values; a false result ends the save
    // before the database is touched.
    if (!ui::takeTypedEntries(this))
        return;
    // Read again from the database instead of trusting CanEdit, which dates from the first show.
    // If the right was already missing then, the call ends without a message.
    if (!ReadFormRights(database(), login().CurrentUserNo, objectName()).edit) {
        // Taken away at another workstation since the dialog opened.
        if (CanEdit)
            ui::msgWarning(noRightText(), this);
        return;
    }
    // Holds every field of the dialog, changed or not. The names must match the columns that
    // FormCreate reads, or a value would be loaded from one place and saved to another.
    QList<QPair<QString, QVariant>> values;
    for (const auto &t : textFields())
        values.append({t.first, t.second->text().trimmed()});
    // Bits travel as the numbers 1 and 0, the counterpart of the test against 0 in FormCreate.
    for (const auto &b : bitFields())
        values.append({b.first, b.second->isChecked() ? 1 : 0});
    values += QList<QPair<QString, QVariant>>{
        {QStringLiteral("StockinTaxRate"), edt_StockinTaxRate->value()},
        {QStringLiteral("SalesStockinTaxRate"), edt_SalesStockinTaxRate->value()},
        {QStringLiteral("Quantity"), edt_Quantity->value()},
        {QStringLiteral("UnitPrice"), edt_UnitPrice->value()},
        {QStringLiteral("Price"), edt_Price->value()},
        {QStringLiteral("TotalPrice"), edt_TotalPrice->value()},
        {QStringLiteral("AppType"), cob_AppType->currentIndex() + 1},
        {QStringLiteral("CostType"), cob_CostType->currentIndex() + 1}};
    db::Database &db = database();
    try {
        // Another cost method prices the whole ledger again before the
        // options are stored, which takes its time on a large ledger.
        std::optional<ui::WaitWindow> wait;
        // Declared outside the condition, the optional keeps the window up until the try block
        // ends. With 1 shown at opening and the third method selected, 3 differs from 1 and the
        // window appears. An exception destroys it before a handler shows its message.
        if (cob_CostType->currentIndex() + 1 != m_shownCostType)
            wait.emplace(this, QStringLiteral("正在按新的成本计算方法重新计算全部成本，请稍候..."));
        // Needs a name: an unnamed temporary would be destroyed at the semicolon, before the write
        // begins. It is destroyed ahead of the wait window, being declared after it.
        db::Database::LongWork longWork(db);
        firm::writeCompanyOptions(db, db.actingUser(), values);
    } catch (const RightRefused &e) {
        // Refusals carry a text of their own and are shown as they are; other exceptions get the
        // general message with the cause. In each case the dialog stays open with the entries
        // kept, so the user can correct them and try again.
        ui::msgWarning(e.message(), this);
        return;
    } catch (const firm::FirmRuleRefused &e) {
        ui::msgWarning(e.message(), this);
        return;
    } catch (const std::exception &e) {
        ui::msgWarning(QStringLiteral("作业修改过程中发生错误，请您稍候再试。"), e, this);
        return;
    }
    ui::msgInfo(QStringLiteral("系统资料成功设置！"), this);
    // Every failure above has returned, so the session takes over options only after they were
    // stored. Reading them back before the dialog closes means that its caller already works with
    // the new ones.
    login().loadCompanyOptions(db);
    acceptWithOk();
}

// Common course of btn1Click and btn2Click, which differ in the flag and the texts: question asks
// for consent, empty is shown when there was nothing to rebuild, and done reports success.
void TFrmCompany::rebuildCodes(bool items, const QString &question, const QString &empty, const QString &done)
{
    if (!ui::msgQuestion(question, this))
        return;
    try {
        // A false result is no exception but the case without any records; it shows the empty text
        // and skips the success message.
        if (!firm::rebuildQuickCodes(database(), database().actingUser(),
                                     items ? firm::QuickCodes::Items : firm::QuickCodes::Partners)) {
            ui::msgError(empty, this);
            return;
        }
    } catch (const RightRefused &e) {
        ui::msgWarning(e.message(), this);
        return;
    } catch (const std::exception &e) {
        // True means the exception has been dealt with as a cancelled job, for which the text says
        // that no code was changed. Anything else goes on to the error message with its reason.
        if (ui::msgIfNoFailure(e, this, QStringLiteral("作业已取消，速记码未作任何变更。")))
            return;
        ui::msgError(QStringLiteral("作业执行过程中发生错误，错误原因为【") + ui::reasonOf(e) + QStringLiteral("】"), this);
        return;
    }
    ui::msgInfo(done, this);
}

void TFrmCompany::btn1Click()
{
    rebuildCodes(true, QStringLiteral("确定要重新产生商品速记码吗？"),
                 QStringLiteral("目前没有商品资料存在,无法产生！"), QStringLiteral("商品速记码成功产生！"));
}

void TFrmCompany::btn2Click()
{
    // The texts speak of customers, but the flag false selects QuickCodes::Partners, so that is
    // the set being rebuilt.
    rebuildCodes(false, QStringLiteral("确定要重新产生客户速记码吗？"),
                 QStringLiteral("目前没有客户资料存在,无法产生！"), QStringLiteral("客户速记码成功产生！"));
}

void registerFrmCompany(ui::ScreenRegistry &screens)
{
    // The registry key equals the dialog's object name, under which the edit right is read. The
    // factory gives no database, so the dialog works on appDb().
    screens.add({QStringLiteral("FrmCompany"), QStringLiteral("TFrmCompany"), ui::ScreenKind::Modal,
                 [](QWidget *parent) -> QWidget * { return new TFrmCompany(parent); }});
}

}  // namespace kelvo::admin

#include "moc_frmcompany.cpp"
