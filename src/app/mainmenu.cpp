/*
 * Holds the menu tree as one flat list, built on first use, and looks up entries in it by
 * component name. Small helpers turn a table row into a MenuEntry: one for plain commands, one
 * that takes the screen and rights key from a document description, one for submenus. One function
 * for each top menu returns its rows, and build() joins them. Nesting is not stored as links but
 * follows from level and position, so moving a row can move it to another menu. The large buttons
 * point to entries by name.
 */
#include "app/mainmenu.h"

#include "core/documentdesc.h"

namespace kelvo::app {

namespace {

// Turns the literals of one table row into an entry. With the key left empty, permissionKey()
// falls back to the form name: dxBarButton10 gives only FrmMoveType and is tested under
// FrmMoveType. A key is needed only where the two spellings differ.
MenuEntry E(int level, const char *name, const char *caption, const char *form = "", const char *key = "",
            unsigned flags = 0)
{
    return MenuEntry{level, QString::fromUtf8(name), QString::fromUtf8(caption), QString::fromUtf8(form),
                     QString::fromUtf8(key), flags};
}

// The command that opens a document kind: its screen and rights row are the
// ones its description names for this command.
MenuEntry K(int level, const char *name, const char *caption, unsigned flags = 0)
{
    const QString entry = QString::fromUtf8(name);
    const DocumentDescription *kind = nullptr;
    // The name is the only link between a row and its description. The loop does not stop at a
    // match, so if two descriptions named the same command, the last one would win.
    for (const DocumentDescription &d : documentDescriptions())
        if (d.menuEntry == entry)
            kind = &d;
    // A name that no description carries stops a debug build here. Where assertions are compiled
    // out, the row is still returned, with its caption and flags but with no form and an empty
    // permission key.
    Q_ASSERT(kind);
    if (!kind)
        return E(level, name, caption, "", "", flags);
    MenuEntry e = E(level, name, caption, "", "", flags);
    e.formName = kind->formName;
    // The comparison is case-sensitive, so a rights key that differs from the form name only in
    // case is kept. When both are equal the key stays empty and permissionKey() gives the same
    // text anyway.
    if (kind->rightsKey != kind->formName)
        e.key = kind->rightsKey;
    return e;
}

// MenuSub is added to whatever flags are passed, so a submenu can also carry S for a group line.
// It has no form and no key, so its permissionKey() is empty.
MenuEntry Sub(int level, const char *name, const char *caption, unsigned flags = 0)
{
    return E(level, name, caption, "", "", MenuSub | flags);
}

// Short forms that keep the tables readable. Each is a single bit, so they combine with |: S | N
// is 2 | 8 = 10, and is() finds both flags in it.
constexpr unsigned S = MenuSeparator;
constexpr unsigned H = MenuHidden;
constexpr unsigned N = MenuNoPermission;

// "基本资料维护"
QList<MenuEntry> menuOfMasterData()
{
    // The level 0 row must come first, as the level 1 rows after it belong to it. The last row
    // opens no form: its MenuExit flag marks what it does, and a large button refers to it by the
    // name dxBarButton69.
    return {
        Sub(0, "dxBarSubItem2", "基本资料维护"),
        E(1, "dxbrbtn10", "基本资料数据字典", "FrmBase"),
        E(1, "dxBarButton10", "异动方式资料维护", "FrmMoveType", "", S),
        E(1, "dxBarButton12", "员工基本资料维护", "FrmUser"),
        E(1, "dxBarButton17", "仓库基本资料维护", "FrmWarehouse"),
        E(1, "dxBarButton18", "帐号余额资料维护", "FrmAccount"),
        E(1, "dxBarButton15", "商品基本资料维护", "FrmItem"),
        E(1, "dxBarButton14", "往来单位基本资料维护", "FrmCustomer"),
        E(1, "dxBarButton69", "退出作业系统", "", "", S | MenuExit),
    };
}

// "采购资料维护"
QList<MenuEntry> menuOfPurchase()
{
    // Rows made with K name no screen here, while those made with E do. For dxBarButton21 the
    // screen opened is FrmBackOut but permissionKey() returns FrmBackout, so the two spellings
    // must not be merged.
    return {
        Sub(0, "dxBarSubItem3", "采购资料维护"),
        K(1, "dxBarButton19", "采购单维护"),
        K(1, "dxBarButton20", "采购入库单维护"),
        // Spelled as the rights rows and the older menu store them.
        E(1, "dxBarButton21", "采购退货单维护", "FrmBackOut", "FrmBackout"),
        E(1, "dxbrbtn16", "采购单状态维护", "FrmChangeSpeakforStatus"),
        K(1, "dxbrbtn2", "采购对帐单维护", S),
        K(1, "dxBarButton22", "付款单维护"),
    };
}

// "销售资料维护"
QList<MenuEntry> menuOfSales()
{
    // Renaming a K row such as dxBarButton25 also means changing menuEntry in its document
    // description, or K no longer finds it. S on dxBarButton153 puts the statement and receipt
    // rows in a group below the others.
    return {
        Sub(0, "dxBarSubItem4", "销售资料维护"),
        K(1, "dxBarButton24", "报价单维护"),
        K(1, "dxBarButton25", "销售订单维护"),
        K(1, "dxBarButton26", "销售出库单维护"),
        K(1, "dxBarButton27", "销售退货单维护"),
        E(1, "dxbrbtn1", "销售单发票补入", "FrmInputSalesInvoice"),
        E(1, "dxbrbtn17", "销售订单状态维护", "FrmChangeSalesSpeakforStatus"),
        K(1, "dxBarButton153", "销售对帐单维护", S),
        K(1, "dxBarButton28", "收款单维护"),
    };
}

// "库存资料维护"
QList<MenuEntry> menuOfStock()
{
    // Below the heading every row comes from K, so screens and rights keys are changed in the
    // document descriptions, not here. The two S flags leave dxBarButton32 and dxBarButton145 each
    // in a group of its own.
    return {
        Sub(0, "dxBarSubItem5", "库存资料维护"),
        K(1, "dxBarButton29", "其它入库单维护"),
        K(1, "dxBarButton30", "其它出库单维护"),
        K(1, "dxBarButton31", "库存调拨单维护"),
        K(1, "dxBarButton150", "商品拆组单维护"),
        K(1, "dxBarButton32", "库存盘点单维护", S),
        K(1, "dxBarButton145", "成本调整单维护", S),
    };
}

// "财务资料维护"
QList<MenuEntry> menuOfFinance()
{
    // dxBarButton137 is written with E and an explicit key, because its form starts with a small f
    // and its key with a capital F. Without the key, permissionKey() would return frmAccountMove.
    return {
        Sub(0, "dxBarSubItem6", "财务资料维护"),
        K(1, "dxBarButton33", "其它收入单维护"),
        K(1, "dxBarButton34", "费用支出单维护"),
        E(1, "dxBarButton137", "帐户调拨单维护", "frmAccountMove", "FrmAccountMove", S),
        K(1, "dxBarButton3", "员工借支单维护"),
        K(1, "dxBarButton4", "员工还款单维护"),
    };
}

// "资料查询作业"
QList<MenuEntry> menuOfQueries()
{
    // The one menu that nests down to level 3. A row belongs to the nearest submenu above it that
    // is one level higher: dxBarButton42 (3) lies in dxbrsbtm1 (2), which lies in dxBarSubItem13
    // (1). A lower level closes the deeper ones, so dxBarButton102 (2) is back in dxBarSubItem13,
    // and dxBarButton157 (1) is back in the top menu.
    return {
        Sub(0, "dxBarSubItem9", "资料查询作业"),
        Sub(1, "dxBarSubItem12", "采购资料查询"),
        E(2, "dxBarButton35", "采购单查询", "FrmFindSpeakfor1"),
        E(2, "dxBarButton84", "采购单明细查询", "FrmFindSpeakforDetail"),
        E(2, "dxBarButton85", "采购单资料汇总(依产品)", "FrmFindSpeakforTotal"),
        E(2, "dxBarButton59", "采购单资料汇总(依厂商)", "FrmFindSpeakforTotalByCustomer"),
        E(2, "dxBarButton39", "采购单交货状况查询", "FrmNoStockin"),
        E(2, "dxbrbtn15", "最近采购单价查询", "FrmFindNearSpeakfor"),
        E(2, "dxBarButton36", "采购入库单查询", "FrmFindStockin", "", S),
        E(2, "dxBarButton86", "采购入库单明细查询", "FrmFindStockinDetail"),
        E(2, "dxBarButton87", "采购入库单资料汇总(依产品)", "FrmFindStockinTotal"),
        E(2, "dxBarButton79", "采购入库单资料汇总(依厂商)", "FrmFindStockinTotalByCustomer"),
        E(2, "dxBarButton37", "采购退货单查询", "FrmFindBackout", "", S),
        E(2, "dxBarButton88", "采购退货单明细查询", "FrmFindBackoutDetail"),
        E(2, "dxBarButton89", "采购退货单资料汇总(依产品)", "FrmFindBackoutTotal"),
        E(2, "dxBarButton119", "采购退货单资料汇总(依厂商)", "FrmFindBackoutTotalByCustomer"),
        E(2, "dxbrbtn3", "采购对帐单查询", "FrmFindAP", "", S),
        E(2, "dxbrbtn4", "采购对帐单明细查询", "FrmFindAPDetail"),
        E(2, "dxbrbtn5", "采购对帐状态明细查询", "FrmFindAPStatus"),
        E(2, "dxBarButton38", "付款单资料查询", "FrmFindDue", "", S),
        E(2, "dxBarButton90", "付款单明细查询", "FrmFindDueDetail"),
        E(2, "dxBarButton40", "应付帐款明细查询", "FrmFindCustomerPayment", "", S),
        E(2, "dxBarButton130", "应付帐款帐龄查询", "FrmFindCustomerPaymentDay"),
        E(2, "dxBarButton91", "应付帐款资料汇总", "FrmFindPaymentTotal"),
        E(2, "dxBarButton138", "预付款余额查询", "FrmFindDueCX", "", S),
        E(2, "dxBarButton139", "预付款冲帐过程查询", "FrmFindDueCXProcess"),

        Sub(1, "dxBarSubItem13", "销售资料查询"),
        Sub(2, "dxbrsbtm1", "报价单报表"),
        E(3, "dxBarButton42", "报价单资料查询", "FrmFindQuotation"),
        E(3, "dxBarButton92", "报价单明细资料查询", "FrmFindQuotationDetail"),
        E(3, "dxBarButton93", "报价单资料汇总", "FrmFindQuotationTotal"),
        E(3, "dxBarButton103", "报价单毛利分析", "FrmFindQuotationRate", "", H),
        E(3, "dxBarButton136", "报价单毛利分析(依最近单价)", "FrmFindQuotationRate1"),
        Sub(2, "dxbrsbtm2", "销售订单报表"),
        E(3, "dxBarButton47", "销售订单资料查询", "FrmFindSalesSpeakfor"),
        E(3, "dxBarButton94", "销售订单明细资料查询", "FrmFindSalesSpeakforDetail"),
        E(3, "dxBarButton95", "销售订单资料汇总(依产品)", "FrmFindSalesSpeakforTotal"),
        E(3, "dxBarButton120", "销售订单资料汇总(依客户)", "FrmFindSalesSpeakforTotalByCustomer"),
        E(3, "dxBarButton43", "销售订单交货状况查询", "FrmFindNoSales"),
        E(3, "dxBarButton134", "销售订单缺料明细表", "frmFindSalesSpeakforHope"),
        Sub(2, "dxbrsbtm3", "销售出库单报表"),
        E(3, "dxBarButton46", "销售出库单资料查询", "FrmFindSales"),
        E(3, "dxBarButton96", "销售出库单明细资料查询", "FrmFindSalesDetail"),
        E(3, "dxBarButton124", "销货出库单明细资料查询(含退货)", "FrmFindSalesForBackout"),
        E(3, "dxBarButton97", "销售出库单资料汇总(依产品)", "FrmFindSalesTotal"),
        E(3, "dxBarButton121", "销售出库单资料汇总(依客户)", "FrmFindSalesTotalByCustomer"),
        E(3, "dxBarButton133", "销售出库单资料汇总(依经办人)", "FrmFindSalesTotalByUser"),
        E(3, "dxbrbtn18", "销售出库单资料汇总(依送货人)", "FrmFindSalesTotalBySHPerson"),
        E(3, "dxBarButton135", "销售出库单毛利分析(依最近单价)", "FrmFindSalesRate3"),
        Sub(2, "dxbrsbtm4", "销售退货单报表"),
        E(3, "dxBarButton45", "销售退货单资料查询", "FrmFindSalesBackout"),
        E(3, "dxBarButton98", "销售退货单明细资料查询", "FrmFindSalesBackoutDetail"),
        E(3, "dxBarButton99", "销售退货单资料汇总(依产品)", "FrmFindSalesBackoutTotal"),
        E(3, "dxBarButton122", "销售退货单资料汇总(依客户)", "FrmFindSalesBackoutTotalByCustomer"),
        Sub(2, "dxbrsbtm5", "销售对帐单报表"),
        E(3, "dxbrbtn7", "销售对帐单查询", "FrmFindAR"),
        E(3, "dxbrbtn8", "销售对帐明细资料查询", "FrmFindARDetail"),
        E(3, "dxbrbtn9", "销售对帐状态资料查询", "FrmFindARStatus"),
        E(2, "dxBarButton102", "销售毛利分析", "FrmFindSalesRate", "", S),
        E(2, "dxBarButton159", "客户销售统计表", "FrmFindSalesAndBackoutTotalByCustomer"),
        E(2, "dxBarButton160", "营业员销售统计表", "FrmFindSalesAndBackoutTotalByUser"),
        E(2, "dxBarButton44", "销售收款单资料查询", "FrmFindAccept", "", S),
        E(2, "dxBarButton100", "销售收款单资料明细查询", "FrmFindAcceptDetail"),
        E(2, "dxBarButton48", "应收帐款资料查询", "FrmFindCustomerAccept", "", S),
        E(2, "dxBarButton131", "应收帐款帐龄查询", "FrmFindCustomerAcceptDay"),
        E(2, "dxBarButton101", "应收帐款资料汇总", "FrmFindAcceptTotal"),
        E(2, "dxBarButton140", "预收帐款余额查询", "FrmFindAcceptCX", "", S),
        E(2, "dxBarButton141", "预收款冲帐过程查询", "FrmFindAcceptCXProcess"),

        Sub(1, "dxBarSubItem17", "库存资料查询"),
        E(2, "dxBarButton49", "其它入库单资料查询", "FrmFindInStocks"),
        E(2, "dxBarButton104", "其它入库单明细资料查询", "FrmFindInStocksDetail"),
        E(2, "dxBarButton52", "其它出库单资料查询", "FrmFindOutStocks", "", S),
        E(2, "dxBarButton106", "其它出库单明细资料查询", "FrmFindOutStocksDetail"),
        E(2, "dxBarButton50", "库存盘点单资料查询", "FrmFindCheckStocks", "", S),
        E(2, "dxBarButton105", "库存盘点单明细资料查询", "FrmFindCheckStocksDetail"),
        E(2, "dxBarButton51", "库存调拨单资料查询", "FrmFindMove", "", S),
        E(2, "dxBarButton107", "库存调拨单明细资料查询", "FrmFindMoveDetail"),
        E(2, "dxBarButton54", "仓库盘点卡列印", "FrmFindCheckStocksReport", "", S),
        E(2, "dxBarButton117", "仓库库龄资料查询", "FrmFindStockDay"),
        E(2, "dxBarButton110", "库存异动资料汇总", "FrmFindInOutStocksTotal"),
        E(2, "dxBarButton146", "成本调整单查询", "FrmFindCost", "", S),
        E(2, "dxBarButton147", "成本调整单明细查询", "FrmFindCostDetail"),

        Sub(1, "dxBarSubItem19", "库存预警查询"),
        E(2, "dxBarButton55", "高于最高库存量", "FrmFindItemMaxStocks"),
        E(2, "dxBarButton56", "低于最低库存量", "FrmItemMinStocks"),

        Sub(1, "dxBarSubItem20", "财务资料查询"),
        E(2, "dxBarButton57", "费用支出资料查询", "FrmFindOtherPayment"),
        E(2, "dxBarButton148", "费用支出明细资料查询", "FrmFindOtherPaymentDetail"),
        E(2, "dxBarButton108", "费用支出资料汇总", "FrmFindOtherPaymentTotal"),
        E(2, "dxBarButton143", "费用支出资料汇总(依经办人)", "FrmFindOtherPaymentTotalByUser"),
        E(2, "dxBarButton58", "其它收入资料查询", "FrmFindOtherAccept", "", S),
        E(2, "dxBarButton149", "其它收入明细资料查询", "FrmFindOtherAcceptDetail"),
        E(2, "dxBarButton109", "其它收入资料汇总", "FrmFindOtherAcceptTotal"),
        E(2, "dxbrbtn11", "员工借款单查询", "FrmFindJZ", "", S),
        E(2, "dxbrbtn12", "员工还款单查询", "FrmFindHK"),
        E(2, "dxbrbtn13", "员工借支还款明细查询", "FrmFindHKDetail1"),
        E(2, "dxbrbtn14", "员工还款报销明细查询", "FrmFindHKDetail2"),
        E(2, "dxBarButton158", "现金银行查询", "FrmFindBank", "", S),
        E(2, "dxBarButton142", "资金流动明细表", "FrmFindMoneyMove"),

        E(1, "dxBarButton157", "经营历程表", "FrmFindLS", "", S),
        E(1, "dxBarButton152", "经营利润表", "FrmFindCompanyRate"),
        E(1, "dxBarButton53", "库存数量查询", "FrmFindStocks", "", S),
        E(1, "dxBarButton74", "库存异动查询", "FrmFindItemMove"),
        E(1, "dxBarButton129", "价格政策查询", "FrmFindUnitPrice", "", S),
        E(1, "dxBarButton111", "月份利润表查询", "FrmFindMonthRate"),
        E(1, "dxBarButton78", "月进销存资料查询", "FrmFindInOut", "", MenuCostTypeCheck),
    };
}

// "系统资料维护"
QList<MenuEntry> menuOfSystem()
{
    // Several forms here start with a small f while their keys start with a capital, as with
    // frmLock and FrmLock. Where key and form are equal, as for FrmClear, the key could be left
    // empty with the same result. The N row opens without a permission test.
    return {
        Sub(0, "dxBarSubItem7", "系统资料维护"),
        E(1, "dxBarButton13", "系统信息设置", "FrmCompany"),
        E(1, "dxBarButton60", "用户权限资料维护", "FrmPurview"),
        E(1, "dxBarButton127", "数据库备份与恢复", "frmBackupRestore", "FrmBackupRestore"),
        E(1, "dxBarButton62", "用户密码更改", "FrmChangePassword", "", N),
        Sub(1, "dxBarSubItem23", "系统资料初始化"),
        E(2, "dxBarButton114", "库存信息初始", "FrmInStocks", "FrmInStocks", MenuStockInit),
        E(2, "dxBarButton115", "应收/应付帐款初始", "FrmCustomerPaymentAccept"),
        E(2, "dxBarButton75", "清除资料库资料", "FrmClear", "FrmClear"),
        E(1, "dxBarButton76", "月份单据锁定维护", "frmLock", "FrmLock", S),
        E(1, "dxBarButton77", "月份单据结帐作业", "frmStartProcess", "FrmStartProcess"),
        E(1, "dxBarButton144", "库存数量重新计算", "frmComputeStocks", "FrmComputeStocks"),
        // Hidden; it rebuilds the whole ledger, so it keeps the permission test.
        E(1, "dxBarButton151", "重建库存异动资料", "frmCreateItemMove", "frmCreateItemMove", H),
        E(1, "dxBarButton125", "自定义栏位设置", "frmSetDefine", "", S),
        E(1, "dxBarButton132", "默认打印机设置", "frmPrintSet"),
    };
}

// "帮助"
QList<MenuEntry> menuOfHelp()
{
    // The help row has neither form nor key and is recognised by MenuHelp alone. The other two
    // carry N, so no permission key is needed for the about box or the home page.
    return {
        Sub(0, "dxBarSubItem8", "帮助"),
        E(1, "dxBarButton70", "帮助信息", "", "", MenuHelp),
        E(1, "dxBarButton72", "关于本软件", "FrmAbout", "", N),
        E(1, "dxBarButton80", "主界面", "FrmNav", "", S | N),
    };
}

QList<MenuEntry> build()
{
    // The order of the terms is the order of the top menus. Each part starts with its own level 0
    // row, which ends the menu before it.
    return menuOfMasterData() + menuOfPurchase() + menuOfSales() + menuOfStock() +
           menuOfFinance() + menuOfQueries() + menuOfSystem() + menuOfHelp();
}

}  // namespace

// The list is never changed after it is built, so references and pointers into it stay valid until
// the program ends.
const QList<MenuEntry> &mainMenuEntries()
{
    // Built at the first call, which is also when K reads the document descriptions. Later changes
    // to them would not reach the menu.
    static const QList<MenuEntry> entries = build();
    return entries;
}

// Searches the whole tree, so it also returns submenus, hidden rows and rows without a form. A
// caller should check flags and formName before opening a screen.
const MenuEntry *findMenuEntry(const QString &name)
{
    // Exact, case-sensitive match, and the first one wins, so component names must stay unique. An
    // empty name matches no row and gives nullptr.
    for (const MenuEntry &e : mainMenuEntries())
        if (e.name == name)
            return &e;
    return nullptr;
}

const QList<LargeButton> &largeButtons()
{
    // The position in this list sets the order, not the number in the name: dxBarLargeButton5
    // stands before dxBarLargeButton4, and dxBarLargeButton7 is last. The third value must be the
    // name of a menu entry: dxBarButton157 leads to FrmFindLS. If an entry is renamed in the
    // tables above, change it here too.
    static const QList<LargeButton> buttons = {
        {QStringLiteral("dxBarLargeButton1"), QStringLiteral("经营历程"), QStringLiteral("dxBarButton157")},
        {QStringLiteral("dxBarLargeButton2"), QStringLiteral("库存商品"), QStringLiteral("dxBarButton53")},
        {QStringLiteral("dxBarLargeButton3"), QStringLiteral("现金银行"), QStringLiteral("dxBarButton158")},
        {QStringLiteral("dxBarLargeButton5"), QStringLiteral("应付帐款"), QStringLiteral("dxBarButton91")},
        {QStringLiteral("dxBarLargeButton4"), QStringLiteral("应收帐款"), QStringLiteral("dxBarButton101")},
        {QStringLiteral("dxBarLargeButton6"), QStringLiteral("销售统计"), QStringLiteral("dxBarButton159")},
        {QStringLiteral("dxBarLargeButton8"), QStringLiteral("营业员业绩"), QStringLiteral("dxBarButton160")},
        {QStringLiteral("dxBarLargeButton9"), QStringLiteral("经营利润表"), QStringLiteral("dxBarButton152")},
        {QStringLiteral("dxBarLargeButton7"), QStringLiteral("退   出"), QStringLiteral("dxBarButton69")},
    };
    return buttons;
}

}  // namespace kelvo::app
