// The field rows and line columns the document screens share: the header
// of a goods document, the item grid, the roles of a partner document.
#include "documents/documentform.h"

namespace kelvo::documents {

// Sets the six values that rows have in common and leaves the rest of the spec at its defaults, so
// callers add span, format or a combo source afterwards. The column gives the shown value and
// keyColumn the key behind it, which LoadDocument keeps in the field's Hint. An empty next means
// makeField installs no event filter, so Enter is left to the widget.
FieldSpec fieldRow(const QString &name, const QString &caption, FieldKind kind, const QString &column,
                   const QString &keyColumn, const QString &next)
{
    FieldSpec s;
    s.name = name;
    s.caption = caption;
    s.kind = kind;
    s.column = column;
    s.keyColumn = keyColumn;
    s.next = next;
    return s;
}

// The key column stays empty because a combo is loaded by its text alone. With comboTable set,
// ClearDocument fills the choices from that table again before a document is shown.
FieldSpec comboRow(const QString &name, const QString &caption, const QString &column, const QString &table,
                   const QString &listColumn, const QString &next)
{
    FieldSpec s = fieldRow(name, caption, FieldKind::Combo, column, {}, next);
    s.comboTable = table;
    s.comboColumn = listColumn;
    return s;
}

// The format decides the decimal places through decimalsOf, both for values written by setNumber
// and for typing in a CalcNumber box.
FieldSpec numberRow(const QString &name, const QString &caption, FieldKind kind, const QString &column,
                    const QString &next, NumberFormat format)
{
    FieldSpec s = fieldRow(name, caption, kind, column, {}, next);
    s.format = format;
    return s;
}

// Two orders are laid down here. The position in the list is where buildPanel places a field,
// while next is the path of the Enter key, which runs from the partner field to the note and then
// into the grid. A field added in the middle needs both its place and the next of its neighbour
// changed.
QList<FieldSpec> goodsHeaderFields(const DocumentDescription &kind, const QString &prefix, const QString &dateCaption,
                                   const QString &numberCaption, const QString &addressCaption)
{
    // Looks a role up in the description, so the same rows serve kinds whose tables name these
    // columns differently. A role that yields an empty column is passed over by LoadDocument.
    const auto col = [&kind](ColumnRole role) { return kind.columns.column(role); };
    // A prefix of Sale, for instance, gives edt_SaleAddress. The rows and the next values both use
    // this, so the Enter path holds for whatever prefix is given.
    const auto edt = [&prefix](const char *name) { return QStringLiteral("edt_") + prefix + QLatin1String(name); };
    FieldSpec otherNo = fieldRow(QStringLiteral("Edit3"), QStringLiteral("相关号码"), FieldKind::Text,
                                 col(ColumnRole::OtherNo), {}, QStringLiteral("Edit5"));
    otherNo.selectNextText = true;
    FieldSpec summary = fieldRow(QStringLiteral("Edit5"), QStringLiteral("摘    要"), FieldKind::Text,
                                 col(ColumnRole::Summary), {}, QStringLiteral("Edit4"));
    // In a panel of four columns the fourteen fields before this one fill three rows and two
    // places, so a span of two completes the fourth row and the note takes the fifth.
    summary.span = 2;
    FieldSpec note = fieldRow(QStringLiteral("Edit4"), QStringLiteral("备注信息"), FieldKind::Text, col(ColumnRole::Note),
                              {}, QStringLiteral("AGrid"));
    note.span = 4;
    return {
        fieldRow(QStringLiteral("DateTimePicker1"), dateCaption, FieldKind::Date, kind.dateColumn),
        fieldRow(QStringLiteral("Edit1"), numberCaption, FieldKind::FixedText, kind.keyColumn),
        fieldRow(QStringLiteral("DBEditEh1"), QStringLiteral("单    位"), FieldKind::Lookup,
                 kind.partnerNameColumn, kind.partnerColumn, QStringLiteral("DBEditEh2")),
        fieldRow(QStringLiteral("DBEditEh2"), QStringLiteral("经办人"), FieldKind::Lookup, QStringLiteral("UserName"),
                 kind.personColumn, QStringLiteral("DBEditEh4")),
        fieldRow(QStringLiteral("DBEditEh4"), QStringLiteral("部    门"), FieldKind::Lookup,
                 col(ColumnRole::DepartmentName), col(ColumnRole::Department), edt("Address")),
        fieldRow(edt("Address"), addressCaption, FieldKind::Text, col(ColumnRole::Address), {}, edt("Contact")),
        fieldRow(edt("Contact"), QStringLiteral("联络人"), FieldKind::Text, col(ColumnRole::Contact), {}, edt("Phone")),
        fieldRow(edt("Phone"), QStringLiteral("联络电话"), FieldKind::Text, col(ColumnRole::Phone), {}, edt("Fax")),
        fieldRow(edt("Fax"), QStringLiteral("联络传真"), FieldKind::Text, col(ColumnRole::Fax), {},
                 QStringLiteral("DBEditEh3")),
        fieldRow(QStringLiteral("DBEditEh3"), QStringLiteral("仓    库"), FieldKind::Lookup,
                 QStringLiteral("WarehouseName"), kind.warehouseColumn, QStringLiteral("Combobox1")),
        comboRow(QStringLiteral("Combobox1"), QStringLiteral("发票类型"), col(ColumnRole::InvoiceType),
                 QStringLiteral("InvoiceTypeTable"), QStringLiteral("InvoiceType"), QStringLiteral("Edit2")),
        fieldRow(QStringLiteral("Edit2"), QStringLiteral("发票号码"), FieldKind::Text, col(ColumnRole::InvoiceNo), {},
                 QStringLiteral("edt_EndDate")),
        fieldRow(QStringLiteral("edt_EndDate"), QStringLiteral("结帐日期"), FieldKind::Date, col(ColumnRole::EndDate),
                 {}, QStringLiteral("Edit3")),
        otherNo,
        summary,
        note,
    };
}

DocumentGridSpec itemGrid(int lineKind, const DocumentLinesConfig &lines, const QStringList &ownColumns)
{
    DocumentGridSpec grid;
    grid.name = QStringLiteral("AGrid");
    grid.lineKind = lineKind;
    grid.lines = lines;
    // The shared names take positions 0 to 15, so the first own column is grid column 16. Loading
    // goes by position, hence the grid's columns must stand in this same order.
    grid.columns = itemLineColumns() + ownColumns;
    return grid;
}

// Stores field names only; the widgets are looked up by them later. They must therefore match the
// rows the form really has, such as those of goodsHeaderFields.
void partnerDocumentRoles(DocumentFormConfig &c, const QString &workUserField, const QString &taxTotalField,
                          bool withWarehouse)
{
    c.numberField = QStringLiteral("Edit1");
    c.dateField = QStringLiteral("DateTimePicker1");
    c.partnerField = QStringLiteral("DBEditEh1");
    // Left out, the field keeps what the config already held, and warehouseNo answers with an
    // empty text when neither the form nor a grid names one.
    if (withWarehouse)
        c.warehouseField = QStringLiteral("DBEditEh3");
    c.workUserField = workUserField;
    c.firstFocus = QStringLiteral("DBEditEh1");
    c.cancelFocus = QStringLiteral("Edit4");
    c.quantityTotalField = QStringLiteral("DBNumberEditEh1");
    c.amountTotalField = QStringLiteral("DBNumberEditEh2");
    c.taxTotalField = taxTotalField;
}

// A missing description is a mistake in the program rather than in the data, so qFatal ends the
// run and callers may use the reference without a test.
const DocumentDescription &requiredDescription(const QString &formName)
{
    const DocumentDescription *d = documentDescription(formName);
    if (!d)
        qFatal("The document kind %s has no description", qPrintable(formName));
    return *d;
}

// The position in this list is the grid column. Entry 0 is empty because loadLines starts at
// column 1 and skips empty names.
QStringList itemLineColumns()
{
    return {QString(),
            QStringLiteral("ItemNo"),
            QStringLiteral("ItemName"),
            QStringLiteral("ItemSpec"),
            QStringLiteral("ItemColor"),
            QStringLiteral("ItemLogo"),
            QStringLiteral("ItemMaterial"),
            QStringLiteral("ItemDefine1"),
            QStringLiteral("ItemDefine2"),
            QStringLiteral("ItemUnit"),
            QStringLiteral("ItemQuantity"),
            QStringLiteral("ItemUnitPrice"),
            QStringLiteral("Discount"),
            QStringLiteral("Rate"),
            QStringLiteral("TaxPrice"),
            QStringLiteral("ItemPrice")};
}

}  // namespace kelvo::documents
