/*
 * Checks the values of a master row before it is written and refuses, by exception, text that is
 * not a single line and goods prices below zero. A refusal names the field in the user's words: a
 * fixed table of labels is flattened once into a hash, and the exception builds its message from
 * that. The checks take column/value pairs, touch no database and change nothing, so a caller has
 * to run them before its write. They stop at the first bad value in the order of the list.
 */
#include "core/mastertexts.h"
#include "core/moneyposting.h"

#include "core/helpers.h"

#include <QHash>

namespace kelvo::masters {

namespace {

struct FieldLabel {
    const char *column;
    const char *label;
};

// Fields are grouped by table because a column name can recur with another label: ItemTypeNo is
// "商品类别" in ItemTable but "类别编号" in ItemTypeTable.
struct TableLabels {
    const char *table;
    QList<FieldLabel> fields;
};

// The editors' labels of the texts they write, table by table.
const QList<TableLabels> &masterTextLabels()
{
    // The labels serve the messages and do not decide what is checked. A text column without an
    // entry here is still refused, but its message falls back to the general "资料".
    static const QList<TableLabels> all{
        {"ItemTable",
         {{"ItemTypeNo", "商品类别"},      {"ItemNo", "商品编号"},       {"ItemName", "商品名称"},
          {"ItemQuick", "速记编码"},       {"ItemSpec", "商品规格"},     {"ItemColor", "商品色泽"},
          {"ItemLogo", "商品品牌"},        {"ItemMaterial", "商品材质"}, {"ItemUnit", "主单位"},
          {"ItemUnit1", "副单位"},         {"ItemStockinUnit", "采购单位"}, {"ItemSalesUnit", "销售单位"},
          {"ItemFrom", "商品产地"},        {"ItemPack", "包装方式"},     {"ItemArea", "存放区域"},
          {"ItemState", "商品形态"},       {"ItemPrimaryCustomer", "主要供应商"}, {"ItemBarCode", "主条码"},
          {"ItemBarCode1", "副条码"},      {"ItemNote", "备注信息"},     {"ItemDefine1", "自定义一"},
          {"ItemDefine2", "自定义二"},     {"ItemDefine3", "自定义三"},  {"ItemDefine4", "自定义四"},
          {"ItemDefine5", "自定义五"},     {"ItemDefine6", "自定义六"}}},
        {"CustomerTable",
         {{"CustomerTypeNo", "类别编号"},     {"CustomerArea", "区域"},          {"CustomerNo", "单位编号"},
          {"CustomerName", "单位名称"},       {"CustomerQuick", "速记编码"},     {"CustomerType", "单位类型"},
          {"CustomerGrade", "等级"},          {"CustomerAddress", "公司地址"},   {"CustomerPostCode", "邮政编码"},
          {"CustomerPhone1", "联络电话1"},    {"CustomerPhone2", "联络电话2"},   {"CustomerFax", "传真号码"},
          {"CustomerMail", "电子信箱"},       {"CustomerWeb", "公司主页"},       {"CustomerContact", "联络人员"},
          {"CustomerSource", "价格来源"},     {"CustomerSalesArea", "营业面积"}, {"CustomerEmployees", "员工人数"},
          {"CustomerAccount", "银行帐号"},    {"CustomerBank", "开户银行"},      {"CustomerTaxNo", "税务号码"},
          {"CustomerAccountType", "结帐方式"}, {"CustomerNote", "备注信息"},     {"CustomerPerson", "业务员"},
          {"CustomerDefine1", "自定义一"},    {"CustomerDefine2", "自定义二"},   {"CustomerDefine3", "自定义三"},
          {"CustomerDefine4", "自定义四"},    {"CustomerDefine5", "自定义五"},   {"CustomerDefine6", "自定义六"}}},
        {"UserTable",
         {{"UserTypeNo", "部门编号"},   {"UserNo", "员工编号"},     {"UserName", "员工姓名"},
          {"UserSex", "员工性别"},      {"UserGrade", "员工职务"},  {"UserPlace", "员工籍贯"},
          {"UserAddress", "员工住址"},  {"UserPostCode", "邮政编码"}, {"UserPhone1", "家庭电话"},
          {"UserPhone2", "办公电话"},   {"UserMobile", "手机号码"}, {"UserMSN", "MSN/QQ号"},
          {"UserMail", "电子邮箱"},     {"UserNote", "备注信息"},   {"UserDefine1", "自定义1"},
          {"UserDefine2", "自定义2"},   {"UserDefine3", "自定义3"}}},
        {"WarehouseTable",
         {{"WarehouseNo", "仓库编号"},
          {"WarehouseName", "仓库名称"},
          {"WarehouseStorer", "仓库管理员"},
          {"WarehouseArea", "仓库位置"},
          {"WarehouseNote", "说明信息"}}},
        {"AccountTable",
         {{"AccountName", "帐号名称"}, {"AccountNo", "帐号"}, {"AccountBank", "开户银行"}, {"AccountNote", "备注信息"}}},
        {"MoveTypeTable", {{"MoveType", "异动方式"}, {"MoveName", "异动名称"}, {"MoveNote", "异动说明"}}},
        {"ItemTypeTable", {{"ItemTypeNo", "类别编号"}, {"ItemTypeName", "类别名称"}, {"ItemTypeParent", "上级类别"}}},
        {"CustomerTypeTable",
         {{"CustomerTypeNo", "类别编号"}, {"CustomerTypeName", "类别名称"}, {"CustomerTypeParent", "上级类别"}}},
        {"UserTypeTable", {{"UserTypeNo", "部门编号"}, {"UserTypeName", "部门名称"}, {"UserTypeParent", "上级部门"}}},
        {"PriceTable",
         {{"ObjectNo", "单位"},
          {"PriceType", "价格类型"},
          {"CustomerGrade", "单位等级"},
          {"ItemNo", "商品编号"},
          {"ItemUnit", "商品单位"},
          {"StartDate", "生效日期"},
          {"EndDate", "失效日期"},
          {"CustomerItemNo", "对方货号"},
          {"PriceNote", "备注信息"}}},
    };
    return all;
}

// "usertable\x1fusername" -> "员工姓名"
const QHash<QString, QString> &labelIndex()
{
    // Built on the first call and read-only afterwards. Both names are lowered here, so every
    // lookup must lower its names too. The separator keeps table and column apart, so two
    // different pairs cannot run together into one key.
    static const QHash<QString, QString> index = [] {
        QHash<QString, QString> h;
        for (const TableLabels &t : masterTextLabels())
            for (const FieldLabel &f : t.fields)
                h.insert(QString::fromLatin1(t.table).toLower() + QLatin1Char('\x1f') +
                             QString::fromLatin1(f.column).toLower(),
                         QString::fromUtf8(f.label));
        return h;
    }();
    return index;
}

QString refusalTextOf(const QString &label)
{
    // An empty label means the field is unknown to the table; the sentence still needs a subject.
    return (label.isEmpty() ? QStringLiteral("资料") : label) +
           QStringLiteral("中含有换行等控制字符，无法保存，请您重新录入！");
}

QString refusalText(const QString &table, const QString &column)
{
    return refusalTextOf(masterFieldLabel(table, column));
}

}  // namespace

// The base class is built before m_table and m_column, so the text is made from the parameters and
// not from the members.
MasterTextRefused::MasterTextRefused(const QString &table, const QString &column)
    : posting::PostingRefused(refusalText(table, column)), m_table(table), m_column(column)
{
}

// For a caller that brings its own label; the label table is not asked.
MasterTextRefused::MasterTextRefused(const QString &table, const QString &column, const QString &label)
    : posting::PostingRefused(refusalTextOf(label)), m_table(table), m_column(column)
{
}

// An unknown pair gives an empty string, not an error. "ITEMTABLE" with "itemno" becomes
// "itemtable\x1fitemno" and finds "商品编号".
QString masterFieldLabel(const QString &table, const QString &column)
{
    return labelIndex().value(table.toLower() + QLatin1Char('\x1f') + column.toLower());
}

// The UTF-16 test turns away text with an unpaired surrogate, which has no valid UTF-8 form. Such
// text gets the same refusal message as a control character.
bool isSingleLineValue(const QString &text) { return !hasControlCharacters(text) && text.isValidUtf16(); }

void requireSingleLineTexts(const QString &table, const QList<std::pair<QString, QVariant>> &values)
{
    for (const auto &[column, value] : values) {
        // Only variants that hold a QString are tested. Numbers, dates and nulls pass, and so
        // would text carried in another type such as QByteArray.
        if (value.isNull() || value.metaType() != QMetaType::fromType<QString>())
            continue;
        if (!isSingleLineValue(value.toString()))
            throw MasterTextRefused(table, column);
    }
}

// The single-value form, for a text whose label the caller knows; table and column just travel
// along in the exception.
void requireSingleLineText(const QString &table, const QString &column, const QString &label, const QString &text)
{
    if (!isSingleLineValue(text))
        throw MasterTextRefused(table, column, label);
}

void requireGoodsPricesNotBelowZero(const QString &table, const QList<std::pair<QString, QVariant>> &values)
{
    // Other tables pass unchecked, whatever their columns are called.
    if (table.compare(QLatin1String("ItemTable"), Qt::CaseInsensitive) != 0)
        return;
    // As the item editor labels them.
    static const QHash<QString, QString> prices{
        {QStringLiteral("iteminprice"), QStringLiteral("参考进价")},
        {QStringLiteral("itemunitprice"), QStringLiteral("参考成本价")},
        {QStringLiteral("itemoutprice"), QStringLiteral("参考售价一")},
        {QStringLiteral("itemoutprice2"), QStringLiteral("参考售价二")},
        {QStringLiteral("itemoutprice3"), QStringLiteral("参考售价三")},
        {QStringLiteral("itemoutprice4"), QStringLiteral("参考售价四")},
        {QStringLiteral("itemoutprice5"), QStringLiteral("参考售价五")},
        {QStringLiteral("itemoutprice6"), QStringLiteral("参考售价六")}};
    for (const auto &[column, value] : values) {
        // The keys above are lower case to match this lookup. An empty label marks a column that
        // is not a price, so a new price column is left unchecked until it is added there.
        const QString label = prices.value(column.toLower());
        if (label.isEmpty() || value.isNull())
            continue;
        bool ok = false;
        const double v = value.toDouble(&ok);
        // Zero passes and -0.01 is refused. A text such as "-5" converts and is refused as well,
        // while a value that is no number leaves ok false and passes: this check judges the sign,
        // not the format.
        if (ok && v < 0)
            throw MasterValueRefused(posting::belowZeroText(label));
    }
}

}  // namespace kelvo::masters
