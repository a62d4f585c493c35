#include "stock/frmstockdoc.h"

#include "core/helpers.h"
#include "core/inifile.h"
#include "core/loginstate.h"
#include "core/numbering.h"
#include "core/stockposting.h"
#include "db/database.h"
#include "masterdata/lineentry.h"
#include "platform/linegrid.h"
#include "platform/messagebox.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSet>
#include <QSqlQuery>

namespace kelvo::stock {

using documents::FieldKind;
using documents::FieldSpec;
using documents::fieldRow;
using documents::numberRow;
using documents::NumberFormat;

namespace {

// What differs between the two kinds on screen.
struct Words {
    QString formName, prefix;  // "FrmInStocks", "InStocks" (column and editor names)
    QString direction;         // MoveType of MoveTypeTable: "入库" / "出库"
    QString title, dateCaption, numberCaption, amountTitle;
    QString noMoveType;        // refusal of a save without a movement type
    bool personBeforeMoveType;  // the order of the header checks
    QString editRefusal, deleteRefusal;
    QList<int> widths;  // default column widths 0 to 13
    int lineKind;
};

const Words &words(StockDocKind kind)
{
    static const Words in{QStringLiteral("FrmInStocks"),
                          QStringLiteral("InStocks"),
                          QStringLiteral("入库"),
                          QStringLiteral("入库单"),
                          QStringLiteral("入库日期"),
                          QStringLiteral("入库单号"),
                          QStringLiteral("金额"),
                          QStringLiteral("您必需选择合法的异动原因。"),
                          false,
                          QStringLiteral("当前单据已被审核，您无法进行修改作业。"),
                          QStringLiteral("当前单据已审核，您无法进行删除作业。"),
                          {30, 106, 126, 79, 62, 92, 75, 88, 106, 64, 76, 64, 64, 86},
                          masterdata::KindInStocks};
    static const Words out{QStringLiteral("FrmOutStocks"),
                           QStringLiteral("OutStocks"),
                           QStringLiteral("出库"),
                           QStringLiteral("出库单"),
                           QStringLiteral("出库日期"),
                           QStringLiteral("出库单号"),
                           QStringLiteral("出库金额"),
                           QStringLiteral("异动原因不可为空，请您重新录入。"),
                           true,
                           QStringLiteral("单据已审核过，无法进行修改作业。"),
                           QStringLiteral("当前单据已被审核过，您无法进行删除作业。"),
                           {30, 92, 90, 111, 106, 83, 75, 88, 104, 64, 64, 64, 64, 64},
                           masterdata::KindOutStocks};
    return kind == StockDocKind::In ? in : out;
}

QString tipText()
{
    return QStringLiteral("新增或修改状态下【双击商品编号、商品名称及规格栏位或按F2键可调出商品明细选择窗口、Ctrl+D "
                          "删除明细、Ctrl+I 新增明细】");
}

}  // namespace

documents::DocumentLinesConfig TFrmStockDoc::linesConfig(StockDocKind kind)
{
    using ui::LineColumn;
    using ui::LineColumnType;
    documents::DocumentLinesConfig c;
    c.stockLayout = true;
    c.quantityTitle = QStringLiteral("数量");
    c.amountTitle = words(kind).amountTitle;
    c.extraColumns = {LineColumn{words(kind).prefix + QStringLiteral("DetailNote"), QStringLiteral("备注信息"),
                                 LineColumnType::Text, 0, true, 86}};
    c.entryColumns = {1, 9, 10, 11, 13};
    c.hideItems = {{3, false}, {4, false}, {5, false}, {6, false}, {7, false},
                   {8, false}, {11, true}, {12, false}, {13, true}};
    c.showInPriceHidesPrices = true;
    c.priceHistoryNeedsInPrice = true;
    c.repricePolicyOnQuantity = false;
    c.itemNotFoundMessage = QStringLiteral("商品资料录入有误或当前商品已被停用。");
    c.itemNotFoundEmpties = true;
    c.itemDuplicateMessage = QStringLiteral("当前记录在明细中已存在，您无法进行新增。");
    c.unitErrorMessage = QStringLiteral("产品资料有误，请检查产品主档！");
    c.deleteQuestion = QStringLiteral("确定要删除当前明细吗？");
    c.fixedHint = tipText();
    return c;
}

documents::DocumentFormConfig TFrmStockDoc::formConfig(StockDocKind kind)
{
    const Words &w = words(kind);
    const auto col = [&w](const char *name) { return w.prefix + QLatin1String(name); };
    const QString workPerson = QStringLiteral("edt_") + col("WorkPerson");
    documents::DocumentFormConfig c;
    FieldSpec type = fieldRow(QStringLiteral("ComboBox1"), QStringLiteral("异动原因"), FieldKind::Combo, col("Type"), {},
                              QStringLiteral("Edit2"));
    type.selectNextText = true;
    FieldSpec dept = fieldRow(QStringLiteral("DBEditEh4"), QStringLiteral("部    门"), FieldKind::Lookup,
                              col("DeptName"), col("Dept"), QStringLiteral("ComboBox1"));
    dept.selectNextText = true;
    // The stock-out selects the next box's text on Enter from the warehouse and the person.
    FieldSpec warehouse = fieldRow(QStringLiteral("DBEditEh1"), QStringLiteral("仓    库"), FieldKind::Lookup,
                                   QStringLiteral("WarehouseName"), col("WarehouseNo"), QStringLiteral("DBEditEh2"));
    warehouse.selectNextText = kind == StockDocKind::Out;
    FieldSpec person = fieldRow(QStringLiteral("DBEditEh2"), QStringLiteral("经办人"), FieldKind::Lookup,
                                QStringLiteral("UserName"), col("Person"), QStringLiteral("DBEditEh4"));
    person.selectNextText = kind == StockDocKind::Out;
    FieldSpec otherNo = fieldRow(QStringLiteral("Edit2"), QStringLiteral("相关号码"), FieldKind::Text, col("OtherNo"), {},
                                 QStringLiteral("Edit3"));
    otherNo.selectNextText = true;
    FieldSpec note = fieldRow(QStringLiteral("Edit3"), QStringLiteral("备注信息"), FieldKind::Text, col("MasterNote"), {},
                              QStringLiteral("AGrid"));
    note.span = 2;
    c.header = {
        fieldRow(QStringLiteral("DateTimePicker1"), w.dateCaption, FieldKind::Date, col("Date")),
        fieldRow(QStringLiteral("Edit1"), w.numberCaption, FieldKind::FixedText, col("No")),
        warehouse,
        person,
        dept,
        type,
        otherNo,
        fieldRow(workPerson, QStringLiteral("制单人"), FieldKind::FixedText, col("WorkPersonName"), col("WorkPerson")),
        note,
    };
    c.bottom = {
        numberRow(QStringLiteral("DBNumberEditEh1"), QStringLiteral("本单总量"), FieldKind::ReadOnlyNumber,
                  col("TotalQuantity"), {}, NumberFormat::Quantity),
        numberRow(QStringLiteral("DBNumberEditEh2"), QStringLiteral("本单总额"), FieldKind::ReadOnlyNumber,
                  col("TotalPrice")),
    };
    c.headerColumns = 4;
    c.bottomColumns = 4;

    documents::DocumentGridSpec grid;
    grid.name = QStringLiteral("AGrid");
    grid.lineKind = w.lineKind;
    grid.lines = linesConfig(kind);
    grid.columns = documents::itemLineColumns().mid(0, 10) +
                   QStringList{col("Quantity"), QStringLiteral("ItemUnitPrice"), col("Price"), col("DetailNote")};
    c.grids = {grid};

    c.numberField = QStringLiteral("Edit1");
    c.dateField = QStringLiteral("DateTimePicker1");
    c.warehouseField = QStringLiteral("DBEditEh1");
    c.workUserField = workPerson;
    c.firstFocus = QStringLiteral("DBEditEh1");
    c.cancelFocus = QStringLiteral("Edit3");
    c.quantityTotalField = QStringLiteral("DBNumberEditEh1");
    c.amountTotalField = QStringLiteral("DBNumberEditEh2");
    c.showInPriceHidden = {QStringLiteral("DBNumberEditEh2")};

    c.addText = QStringLiteral("单据新增");
    c.editText = QStringLiteral("单据修改");
    c.statusPrefix = QStringLiteral("审核状态:");
    c.editRefusals = {{QStringLiteral("已审核"), w.editRefusal}};
    c.tipText = tipText();
    c.hasSelect = false;
    c.captions = {{QStringLiteral("PrintButton"), QStringLiteral("列印")}};
    return c;
}

TFrmStockDoc::TFrmStockDoc(StockDocKind kind, QWidget *parent, db::Database *db)
    : DocumentForm(documents::requiredDescription(words(kind).formName), formConfig(kind), parent, db),
      m_docKind(kind)
{
    const Words &w = words(kind);
    DBEditEh1 = lookup(QStringLiteral("DBEditEh1"));
    DBEditEh2 = lookup(QStringLiteral("DBEditEh2"));
    DBEditEh4 = lookup(QStringLiteral("DBEditEh4"));
    ComboBox1 = combo(QStringLiteral("ComboBox1"));
    Edit1 = lineEdit(QStringLiteral("Edit1"));
    Edit2 = lineEdit(QStringLiteral("Edit2"));
    Edit3 = lineEdit(QStringLiteral("Edit3"));
    edt_WorkPerson = lineEdit(QStringLiteral("edt_") + w.prefix + QStringLiteral("WorkPerson"));
    DateTimePicker1 = dateEdit(QStringLiteral("DateTimePicker1"));
    DBNumberEditEh1 = lineEdit(QStringLiteral("DBNumberEditEh1"));
    DBNumberEditEh2 = lineEdit(QStringLiteral("DBNumberEditEh2"));
    Label8 = Label19;
    Label8->setObjectName(QStringLiteral("Label8"));
    Label15->setText(w.title);
    ComboBox1->setEditable(false);

    // 关联: only 新增商品, on Ctrl+W.
    NewCustomerButton->setShortcut({});
    NewUserButton->setShortcut({});
    NewCustomerButton->setVisible(false);
    NewUserButton->setVisible(false);
    NewItemButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));

    // The stock documents have no price history.
    if (QAction *a = lines()->action(QStringLiteral("PriceHistoryAction")))
        a->setVisible(false);
    AGrid->setColumnWidth(0, w.widths[0]);

    if (kind == StockDocKind::Out) {
        lines()->config().afterItemEntry = [this](ui::LineGrid &, int row) { warnAfterItem(row); };
        lines()->config().afterQuantityEntry = [this](ui::LineGrid &, int row, double q) { warnAfterQuantity(row, q); };
    }
    setUpLookups();
    fillMoveTypes();
}

void TFrmStockDoc::showEvent(QShowEvent *e)
{
    DocumentForm::showEvent(e);
    if (m_widthsSet)
        return;
    m_widthsSet = true;
    // Columns without a width in the settings file take the kind's default
    // (hidden ones stay hidden).
    const Words &w = words(m_docKind);
    const IniFile ini(login().ExePath);
    for (int c = 1; c < w.widths.size() && c < AGrid->columnCount(); ++c)
        if (AGrid->isColumnShown(c) && !ini.hasKey(objectName(), QStringLiteral("Col") + QString::number(c)))
            AGrid->setColumnWidth(c, w.widths[c]);
}

// ---------------------------------------------------------------- header

void TFrmStockDoc::setUpLookups()
{
    db::Database &d = database();
    DBEditEh1->setLookup(documents::warehouseLookup(d));
    DBEditEh1->setPicker(m_picks.wrap(DBEditEh1, documents::warehousePicker(this, d)));
    connect(DBEditEh1, &ui::TLookupBox::resolved, this, [this](bool found) {
        if (m_picks.take(DBEditEh1, found)) {
            m_picks.moveOn(DBEditEh1, DBEditEh2);
            DBEditEh2->selectAll();
        }
    });

    DBEditEh2->setLookup(documents::personLookup(d, &m_personDept));
    DBEditEh2->setPicker(m_picks.wrap(DBEditEh2, documents::personPicker(this, d)));
    connect(DBEditEh2, &ui::TLookupBox::resolved, this, [this](bool found) {
        if (m_picks.take(DBEditEh2, found)) {
            documents::followPerson(DBEditEh4, m_personDept);
            m_picks.moveOn(DBEditEh2, Edit2);
            return;
        }
        // The department follows the person when it is still empty.
        if (found)
            documents::followPerson(DBEditEh4, m_personDept);
    });

    DBEditEh4->setLookup(documents::deptLookup(d));
    DBEditEh4->setPicker(m_picks.wrap(DBEditEh4, documents::deptPicker(this, d)));
    connect(DBEditEh4, &ui::TLookupBox::resolved, this, [this](bool found) {
        if (m_picks.take(DBEditEh4, found))
            m_picks.moveOn(DBEditEh4, ComboBox1);
    });
}

QStringList TFrmStockDoc::moveTypes() const
{
    QStringList names;
    QSqlQuery q = database().exec(QStringLiteral("Select MoveName From MoveTypeTable Where MoveType = :A1"),
                                  {{QStringLiteral("A1"), words(m_docKind).direction}});
    while (q.next())
        names << q.value(0).toString();
    return names;
}

void TFrmStockDoc::fillMoveTypes()
{
    QStringList names;
    try {
        names = moveTypes();
    } catch (const db::DbError &) {
        // The list stays empty: a save then asks for a movement type.
    }
    ComboBox1->blockSignals(true);
    ComboBox1->clear();
    ComboBox1->addItems(names);
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->blockSignals(false);
}

void TFrmStockDoc::ClearDocument()
{
    DocumentForm::ClearDocument();
    if (ComboBox1)
        fillMoveTypes();
}

void TFrmStockDoc::presetNewDocument()
{
    const DocumentSettings &s = settings();
    if (!s.text(QStringLiteral("AutoPerson")).isEmpty())
        DBEditEh2->setRecord(s.text(QStringLiteral("AutoPerson")), s.text(QStringLiteral("AutoPersonName")));
    if (!s.text(QStringLiteral("DefaultWarehouse")).isEmpty())
        DBEditEh1->setRecord(s.text(QStringLiteral("DefaultWarehouse")), s.text(QStringLiteral("WarehouseName")));
    if (!s.text(QStringLiteral("UserTypeNo")).isEmpty())
        DBEditEh4->setRecord(s.text(QStringLiteral("UserTypeNo")), s.text(QStringLiteral("UserTypeName")));
    // A default that is no movement type of the list leaves none chosen.
    ComboBox1->setCurrentIndex(ComboBox1->findText(s.text(QStringLiteral("DefaultMoveType"))));
}

void TFrmStockDoc::linesEmptied()
{
    setNumber(QStringLiteral("DBNumberEditEh1"), 0);
    setNumber(QStringLiteral("DBNumberEditEh2"), 0);
}

StockDocHeader TFrmStockDoc::header() const
{
    StockDocHeader h;
    h.number = AddMode == 1 ? QString() : Edit1->text().trimmed();
    h.date = DateTimePicker1->date();
    h.warehouseNo = DBEditEh1->Hint().trimmed();
    h.person = DBEditEh2->Hint().trimmed();
    h.dept = DBEditEh4->Hint().trimmed();
    h.moveType = ComboBox1->currentIndex() >= 0 ? ComboBox1->currentText() : QString();
    h.otherNo = Edit2->text();
    h.note = Edit3->text();
    return h;
}

// ---------------------------------------------------------------- stock warnings

double TFrmStockDoc::availableStock(const QString &itemNo, const QString &unit) const
{
    QSqlQuery q = database().exec(QStringLiteral("Select ItemUnit, StocksQuantity, StocksQuantity1 From StocksView "
                                                 "Where ItemNo = :A1 And WarehouseNo = :A2"),
                                  {{QStringLiteral("A1"), itemNo}, {QStringLiteral("A2"), DBEditEh1->Hint().trimmed()}});
    if (!q.next())
        return 0;
    return q.value(0).toString() == unit ? q.value(1).toDouble() : q.value(2).toDouble();
}

namespace {
const QString &shortageWarning()
{
    static const QString text = QStringLiteral("当前商品库存不足，请查阅仓库、商品及单位资料录入是否有误!");
    return text;
}
}  // namespace

void TFrmStockDoc::warnAfterItem(int row)
{
    if (!settings().flag(QStringLiteral("AutoStock")))
        return;
    const QString item = AGrid->text(row, 1).trimmed();
    try {
        const QString service = database()
                                    .scalar(QStringLiteral("Select ItemService From ItemTable Where ItemNo = :A1"),
                                            {{QStringLiteral("A1"), item}})
                                    .toString()
                                    .trimmed();
        if (service == QStringLiteral("是"))
            return;
        if (availableStock(item, AGrid->text(row, 9).trimmed()) < 1)
            ui::msgWarning(shortageWarning(), this);
    } catch (const db::DbError &e) {
        ui::msgFailure(e, this);
    }
}

void TFrmStockDoc::warnAfterQuantity(int row, double quantity)
{
    if (!settings().flag(QStringLiteral("AutoStock")))
        return;
    const QString item = AGrid->text(row, 1).trimmed();
    try {
        const QString service = database()
                                    .scalar(QStringLiteral("Select ItemService From ItemTable Where ItemNo = :A1"),
                                            {{QStringLiteral("A1"), item}})
                                    .toString()
                                    .trimmed();
        if (service == QStringLiteral("是"))
            return;
        if (quantity > availableStock(item, AGrid->text(row, 9).trimmed()))
            ui::msgWarning(shortageWarning(), this);
    } catch (const db::DbError &e) {
        ui::msgFailure(e, this);
    }
}

// ---------------------------------------------------------------- saving

bool TFrmStockDoc::checkHeader()
{
    db::Database &d = database();
    if (!documents::isWarehouse(d, DBEditEh1->Hint().trimmed()))
        return refuse(QStringLiteral("仓库资料录入有误，请您重新录入。"), DBEditEh1);
    const Words &w = words(m_docKind);
    const auto moveTypeChosen = [&] {
        return ComboBox1->currentIndex() >= 0 && !ComboBox1->currentText().trimmed().isEmpty();
    };
    const auto personAtWork = [&] { return documents::isPersonAtWork(d, DBEditEh2->Hint().trimmed()); };
    const QString personRefusal = QStringLiteral("经办人资料录入有误或当前经办人已离职。");
    if (w.personBeforeMoveType) {
        if (!personAtWork())
            return refuse(personRefusal, DBEditEh2);
        if (!moveTypeChosen())
            return refuse(w.noMoveType, ComboBox1);
    } else {
        if (!moveTypeChosen())
            return refuse(w.noMoveType, ComboBox1);
        if (!personAtWork())
            return refuse(personRefusal, DBEditEh2);
    }
    return true;
}

std::optional<QList<StockDocLine>> TFrmStockDoc::readLines()
{
    ui::LineGrid *g = AGrid;
    g->removeTrailingRows(1);
    const int n = qMax(1, g->usedRows(1));

    // Every line must name an active item that is no service: one query for all of them.
    QSet<QString> goods;
    {
        QStringList items;
        for (int r = 0; r < n; ++r)
            if (const QString it = g->text(r, 1).trimmed(); !it.isEmpty() && !items.contains(it))
                items << it;
        for (qsizetype from = 0; from < items.size(); from += 200) {
            const QStringList part = items.mid(from, 200);
            QStringList marks;
            db::Params p;
            for (int i = 0; i < part.size(); ++i) {
                marks << QStringLiteral(":A%1").arg(i);
                p.append({QStringLiteral("A%1").arg(i), part[i]});
            }
            QSqlQuery q = database().exec(QStringLiteral("Select ItemNo From ItemTable Where ItemService <> '是' And "
                                                         "EnabledFlag = '正常' And ItemNo In (%1)")
                                              .arg(marks.join(QLatin1Char(','))),
                                          p);
            while (q.next())
                goods.insert(q.value(0).toString().trimmed());
        }
    }

    QList<StockDocLine> lines;
    lines.reserve(n);
    for (int r = 0; r < n; ++r) {
        const QString item = g->text(r, 1).trimmed();
        if (item.isEmpty() || !goods.contains(item)) {
            refuseAt(QStringLiteral("编号为【%1】的商品资料录入有误或当前商品为服务项目或此商品已被停用。").arg(item), r, 1);
            return std::nullopt;
        }
        StockDocLine l;
        l.itm = r + 1;
        l.itemNo = item;
        l.unit = g->text(r, 9).trimmed();
        // A cell that is no number (an imported one) refuses the save; an empty one is 0.
        for (const auto &[col, target] : {std::pair{10, &l.quantity}, std::pair{11, &l.unitPrice}}) {
            const QString text = g->text(r, col).trimmed();
            if (text.isEmpty())
                continue;
            const std::optional<double> v = g->number(r, col);
            if (!v) {
                refuseAt(QStringLiteral("第【%1】项商品的%2录入有误，请您重新录入。").arg(r + 1).arg(g->column(col).title),
                         r, col);
                return std::nullopt;
            }
            *target = *v;
        }
        l.note = g->text(r, 13);
        lines << l;
    }
    return lines;
}

bool TFrmStockDoc::save()
{
    if (!inEntry())
        return false;
    // A pending cell edit is taken, the row left is recalculated and a
    // pending lookup box resolved.
    AGrid->finishEditing();
    AGrid->moveToCell(0, 2);
    AGrid->moveToCell(0, 1);
    AGrid->setFocus();
    Edit3->setFocus();

    if (!checkHeader())
        return false;
    const std::optional<QList<StockDocLine>> lines = readLines();
    if (!lines)
        return false;

    const bool isNew = AddMode == 1;
    db::Database &d = database();
    const StockDocHeader h = header();
    const StockDocOptions options = StockDocOptions::fromLogin();
    QString number = h.number;
    const bool stored = runWrite(
        [&] {
            if (isNew)
                number = saveNewStockDoc(d, m_docKind, h, *lines, options);
            else
                saveChangedStockDoc(d, m_docKind, h, *lines, LoadedEditFlag, options);
        },
        {{},
         [&] {
             BrowseActive = true;
             reopenOn(h.number);
         },
         warningFailed(isNew ? QStringLiteral("作业新增过程中发生错误，错误原因为【%1】。")
                             : QStringLiteral("作业修改过程中发生错误，错误原因为【%1】。"))});
    if (!stored)
        return false;
    Edit1->setText(number);
    AddMode = 1;
    BrowseActive = true;
    reopenOn(number);
    afterSave(isNew);
    return true;
}

void TFrmStockDoc::SaveButtonClick() { save(); }

void TFrmStockDoc::SaveAndNewButtonClick()
{
    if (save())
        AddButtonClick();
}

void TFrmStockDoc::DeleteButtonClick()
{
    if (listCount() == 0 || currentNumber().isEmpty() || inEntry())
        return;
    if (currentStatus() == QStringLiteral("已审核")) {
        ui::msgWarning(words(m_docKind).deleteRefusal, this);
        return;
    }
    const QString no = currentNumber();
    const QString changed = QStringLiteral("当前单据已被其它用户所更改，本次修改无效，系统将为您获取最新的更改数据！");
    if (changedElsewhere(changed))
        return;
    if (!ui::msgQuestion(QStringLiteral("确定要删除当前单据吗？"), this))
        return;
    if (!runWrite([&] { deleteStockDoc(database(), m_docKind, no, LoadedEditFlag); },
                  {{}, [&] { reopenOn(no); }, warningFailed(QStringLiteral("作业删除过程中发生错误，请您稍候再试。"))}))
        return;
    BrowseActive = true;
    const int row = listPosition();
    openBusinessDate();
    moveTo(qMin(row, listCount() - 1));
}

// ---------------------------------------------------------------- audit

bool TFrmStockDoc::refuseShortage(const std::exception &e, const QString &message)
{
    const auto *shortage = dynamic_cast<const posting::StockShortage *>(&e);
    if (shortage)
        refuseAt(message.arg(shortage->itemNo()), shortage->itm() - 1, 1);
    return shortage;
}

void TFrmStockDoc::CheckButtonClick()
{
    db::Database &d = database();
    if (!IsMonthOpen(d, DateTimePicker1->date())) {
        ui::msgWarning(QStringLiteral("当前月份帐务已被锁定，您无法进行审核作业。"), this);
        return;
    }
    if (inEntry()) {
        ui::msgWarning(QStringLiteral("当前单据处于新增或修改的状态，您无法进行审核作业。"), this);
        return;
    }
    const QString no = currentNumber();
    if (no.isEmpty())
        return;
    if (!runWrite([&] { auditStockDoc(d, m_docKind, no, LoadedEditFlag, StockDocOptions::fromLogin()); },
                  {[this](const std::exception &e) {
                       return refuseShortage(e, QStringLiteral("编号为[%1]的商品库存不足，本单无法审核"));
                   },
                   [&] { reopenOn(no); },
                   warningFailed(QStringLiteral("单据审核过程中发生错误，错误原因为【%1】。"))}))
        return;
    BrowseActive = true;
    reopenOn(no);
}

void TFrmStockDoc::CancelCheckButtonClick()
{
    db::Database &d = database();
    if (!mayAudit(QStringLiteral("反审")))
        return;
    const QString no = currentNumber();
    if (no.isEmpty())
        return;
    if (currentStatus() != QStringLiteral("已审核")) {
        ui::msgWarning(QStringLiteral("当前单据未被审核，您无法进行反审作业。"), this);
        return;
    }
    if (!ui::msgQuestion(QStringLiteral("反审后相关帐务将会被取消，您确定要反审核当前单据吗？"), this))
        return;
    if (!runWrite([&] { cancelAuditStockDoc(d, m_docKind, no, StockDocOptions::fromLogin()); },
                  {[this](const std::exception &e) {
                       return refuseShortage(e, QStringLiteral("编号为[%1]的商品库存不足，本单无法反审"));
                   },
                   [&] { reopenOn(no); },
                   warningFailed(QStringLiteral("单据反审过程中发生错误，错误原因为【%1】。"))}))
        return;
    BrowseActive = true;
    reopenOn(no);
}

}  // namespace kelvo::stock
