#include "stock/frmmovestocks.h"

#include "core/helpers.h"
#include "core/loginstate.h"
#include "core/numbering.h"
#include "core/rowversion.h"
#include "core/stockposting.h"
#include "db/database.h"
#include "masterdata/lineentry.h"
#include "platform/linegrid.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"

#include <QAction>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QSqlQuery>

namespace kelvo::stock {

using documents::FieldKind;
using documents::FieldSpec;
using documents::fieldRow;
using documents::numberRow;
using documents::NumberFormat;

namespace {

const ui::ScreenRegistrar registrar({QStringLiteral("FrmMoveStocks"), QStringLiteral("TFrmMoveStocks"),
                                     ui::ScreenKind::MdiChild,
                                     [](QWidget *parent) -> QWidget * { return new TFrmMoveStocks(parent); }});

QDate &fixedDate()
{
    static QDate date;
    return date;
}

QString tipText()
{
    return QStringLiteral("新增或修改状态下【双击商品编号、商品名称及规格栏位或按F2键可调出商品明细选择窗口、Ctrl+D "
                          "删除明细、Ctrl+I 新增明细】");
}

const QString &changedText()
{
    static const QString text = QStringLiteral("当前单据已被其它用户所更改，本次修改无效，系统将为您获取最新的更改数据！");
    return text;
}

const QString kAudited = QStringLiteral("已审核");

}  // namespace

QDate TFrmMoveStocks::workstationDate()
{
    return fixedDate().isValid() ? fixedDate() : QDate::currentDate();
}

void TFrmMoveStocks::setWorkstationDate(const QDate &date) { fixedDate() = date; }

documents::DocumentLinesConfig TFrmMoveStocks::linesConfig()
{
    documents::DocumentLinesConfig c;
    c.stockLayout = true;
    c.quantityTitle = QStringLiteral("数量");
    c.amountTitle = QStringLiteral("金额");
    c.extraColumns = {ui::LineColumn{QStringLiteral("MoveDetailNote"), QStringLiteral("备注信息"),
                                     ui::LineColumnType::Text, 0, true, 86}};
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

documents::DocumentFormConfig TFrmMoveStocks::formConfig()
{
    documents::DocumentFormConfig c;
    FieldSpec date = fieldRow(QStringLiteral("DateTimePicker1"), QStringLiteral("调拨日期"), FieldKind::Date,
                              QStringLiteral("MoveDate"), {}, QStringLiteral("Edit3"));
    FieldSpec dept = fieldRow(QStringLiteral("DBEditEh4"), QStringLiteral("部    门"), FieldKind::Lookup,
                              QStringLiteral("MoveDeptName"), QStringLiteral("MoveDept"), QStringLiteral("DBEditEh2"));
    dept.selectNextText = true;
    FieldSpec otherNo = fieldRow(QStringLiteral("Edit2"), QStringLiteral("相关号码"), FieldKind::Text,
                                 QStringLiteral("MoveOtherNo"), {}, QStringLiteral("Edit3"));
    otherNo.selectNextText = true;
    FieldSpec note = fieldRow(QStringLiteral("Edit3"), QStringLiteral("备注信息"), FieldKind::Text,
                              QStringLiteral("MoveMasterNote"), {}, QStringLiteral("AGrid"));
    note.span = 2;
    c.header = {
        date,
        fieldRow(QStringLiteral("Edit1"), QStringLiteral("调拨单号"), FieldKind::FixedText, QStringLiteral("MoveNo")),
        fieldRow(QStringLiteral("DBEditEh1"), QStringLiteral("调出仓库"), FieldKind::Lookup,
                 QStringLiteral("MoveFromWarehouseName"), QStringLiteral("MoveFromWarehouseNo"),
                 QStringLiteral("DBEditEh3")),
        fieldRow(QStringLiteral("DBEditEh2"), QStringLiteral("调入仓库"), FieldKind::Lookup,
                 QStringLiteral("MoveToWarehouseName"), QStringLiteral("MoveToWarehouseNo"), QStringLiteral("Edit2")),
        fieldRow(QStringLiteral("DBEditEh3"), QStringLiteral("经办人"), FieldKind::Lookup, QStringLiteral("UserName"),
                 QStringLiteral("MovePerson"), QStringLiteral("DBEditEh4")),
        dept,
        otherNo,
        fieldRow(QStringLiteral("edt_MoveWorkPerson"), QStringLiteral("制单人"), FieldKind::FixedText,
                 QStringLiteral("MoveWorkPersonName"), QStringLiteral("MoveWorkPerson")),
        note,
    };
    c.bottom = {
        numberRow(QStringLiteral("DBNumberEditEh1"), QStringLiteral("本单总量"), FieldKind::ReadOnlyNumber,
                  QStringLiteral("MoveTotalQuantity"), {}, NumberFormat::Quantity),
        numberRow(QStringLiteral("DBNumberEditEh2"), QStringLiteral("本单总额"), FieldKind::ReadOnlyNumber,
                  QStringLiteral("MoveTotalPrice")),
    };
    c.headerColumns = 4;
    c.bottomColumns = 4;

    documents::DocumentGridSpec grid;
    grid.name = QStringLiteral("AGrid");
    grid.lineKind = masterdata::KindMoveStocks;
    grid.lines = linesConfig();
    grid.columns = documents::itemLineColumns().mid(0, 10) +
                   QStringList{QStringLiteral("MoveQuantity"), QStringLiteral("ItemUnitPrice"),
                               QStringLiteral("MovePrice"), QStringLiteral("MoveDetailNote")};
    c.grids = {grid};

    c.numberField = QStringLiteral("Edit1");
    c.dateField = QStringLiteral("DateTimePicker1");
    c.warehouseField = QStringLiteral("DBEditEh1");  // prices and stock of the lines: the from-warehouse
    c.workUserField = QStringLiteral("edt_MoveWorkPerson");
    c.firstFocus = QStringLiteral("DBEditEh1");
    c.cancelFocus = QStringLiteral("Edit3");
    c.quantityTotalField = QStringLiteral("DBNumberEditEh1");
    c.amountTotalField = QStringLiteral("DBNumberEditEh2");
    c.showInPriceHidden = {QStringLiteral("DBNumberEditEh2")};

    c.addText = QStringLiteral("新增状态");
    c.editText = QStringLiteral("修改状态");
    c.statusPrefix = QStringLiteral("审核状态:");
    c.editRefusals = {{kAudited, QStringLiteral("单据已审核您无法进行修改作业！")}};
    c.tipText = tipText();
    c.hasSelect = false;
    c.captions = {{QStringLiteral("PrintButton"), QStringLiteral("列印")}};
    return c;
}

TFrmMoveStocks::TFrmMoveStocks(QWidget *parent, db::Database *db)
    : DocumentForm(documents::requiredDescription(QStringLiteral("FrmMoveStocks")), formConfig(), parent, db)
{
    DBEditEh1 = lookup(QStringLiteral("DBEditEh1"));
    DBEditEh2 = lookup(QStringLiteral("DBEditEh2"));
    DBEditEh3 = lookup(QStringLiteral("DBEditEh3"));
    DBEditEh4 = lookup(QStringLiteral("DBEditEh4"));
    Edit1 = lineEdit(QStringLiteral("Edit1"));
    Edit2 = lineEdit(QStringLiteral("Edit2"));
    Edit3 = lineEdit(QStringLiteral("Edit3"));
    edt_MoveWorkPerson = lineEdit(QStringLiteral("edt_MoveWorkPerson"));
    DateTimePicker1 = dateEdit(QStringLiteral("DateTimePicker1"));
    DBNumberEditEh1 = lineEdit(QStringLiteral("DBNumberEditEh1"));
    DBNumberEditEh2 = lineEdit(QStringLiteral("DBNumberEditEh2"));
    Label8 = Label19;
    Label8->setObjectName(QStringLiteral("Label8"));
    Label15->setText(QStringLiteral("库存调拨单"));

    // 关联: only 新增商品, on Ctrl+W.
    NewCustomerButton->setShortcut({});
    NewUserButton->setShortcut({});
    NewCustomerButton->setVisible(false);
    NewUserButton->setVisible(false);
    NewItemButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));

    // No price history; the scan item has the transfer's own caption.
    if (QAction *a = lines()->action(QStringLiteral("PriceHistoryAction")))
        a->setVisible(false);
    if (QAction *a = lines()->action(QStringLiteral("ScanBarCodeAction")))
        a->setText(QStringLiteral("打描条码"));

    lines()->config().afterItemEntry = [this](ui::LineGrid &, int row) { warnShortage(row, std::nullopt); };
    lines()->config().afterQuantityEntry = [this](ui::LineGrid &, int row, double q) { warnShortage(row, q); };
    setUpLookups();
}

// ---------------------------------------------------------------- the list

void TFrmMoveStocks::showEvent(QShowEvent *e)
{
    const bool first = !m_listed;
    m_listed = true;
    DocumentForm::showEvent(e);
    // The frame lists the business date; a form opened on a number keeps that one.
    if (first && property("Hint").toString().trimmed().isEmpty())
        openWorkstationDate();
}

void TFrmMoveStocks::openWorkstationDate()
{
    BrowseActive = true;
    openList(QStringLiteral("Select * From MoveMasterView Where MoveDate = :A1 Order By MoveNo"),
             {{QStringLiteral("A1"), SqlDate(workstationDate())}});
}

void TFrmMoveStocks::reopenOnNumber(const QString &number)
{
    const QString no = number.trimmed();
    const db::Params p{{QStringLiteral("A1"), SqlDate(workstationDate())}, {QStringLiteral("A2"), no}};
    // The row of the number in the list as it is ordered (0 when it is gone).
    int row = 0;
    {
        QSqlQuery q = database().exec(
            QStringLiteral("Select MoveNo From MoveMasterView Where (MoveDate = :A1) Or (MoveNo = :A2) Order By MoveNo"), p);
        for (int i = 0; q.next(); ++i)
            if (q.value(0).toString().trimmed().compare(no, Qt::CaseInsensitive) == 0) {
                row = i;
                break;
            }
    }
    // Read quietly, shown once.
    BrowseActive = false;
    openList(QStringLiteral("Select * From MoveMasterView Where (MoveDate = :A1) Or (MoveNo = :A2) Order By MoveNo"), p);
    BrowseActive = true;
    if (listCount() == 0)
        DataSource1DataChange();
    else
        moveTo(row);
}

// ---------------------------------------------------------------- header

void TFrmMoveStocks::setUpLookups()
{
    db::Database &d = database();
    DBEditEh1->setLookup(documents::warehouseLookup(d));
    DBEditEh1->setPicker(m_picks.wrap(DBEditEh1, documents::warehousePicker(this, d)));
    connect(DBEditEh1, &ui::TLookupBox::resolved, this, [this](bool found) {
        if (m_picks.take(DBEditEh1, found))
            m_picks.moveOn(DBEditEh1, DBEditEh3);
    });

    DBEditEh2->setLookup(documents::warehouseLookup(d));
    DBEditEh2->setPicker(m_picks.wrap(DBEditEh2, documents::warehousePicker(this, d)));
    connect(DBEditEh2, &ui::TLookupBox::resolved, this, [this](bool found) {
        if (m_picks.take(DBEditEh2, found))
            m_picks.moveOn(DBEditEh2, Edit2);
    });

    DBEditEh3->setLookup(documents::personLookup(d, &m_personDept));
    DBEditEh3->setPicker(m_picks.wrap(DBEditEh3, documents::personPicker(this, d)));
    connect(DBEditEh3, &ui::TLookupBox::resolved, this, [this](bool found) {
        const bool picked = m_picks.take(DBEditEh3, found);
        // The department follows the person when it is still empty.
        if (found)
            documents::followPerson(DBEditEh4, m_personDept);
        if (picked)
            m_picks.moveOn(DBEditEh3, Edit2);
    });

    DBEditEh4->setLookup(documents::deptLookup(d));
    DBEditEh4->setPicker(m_picks.wrap(DBEditEh4, documents::deptPicker(this, d)));
    connect(DBEditEh4, &ui::TLookupBox::resolved, this, [this](bool found) {
        if (m_picks.take(DBEditEh4, found)) {
            m_picks.moveOn(DBEditEh4, Edit2);
            Edit2->selectAll();
        }
    });
}

void TFrmMoveStocks::presetNewDocument()
{
    const DocumentSettings &s = settings();
    const auto preset = [&s](ui::TLookupBox *box, const char *key, const char *name) {
        if (!s.text(QLatin1String(key)).isEmpty())
            box->setRecord(s.text(QLatin1String(key)), s.text(QLatin1String(name)));
    };
    preset(DBEditEh3, "AutoPerson", "AutoPersonName");
    preset(DBEditEh4, "UserTypeNo", "UserTypeName");
    preset(DBEditEh1, "DefaultWarehouse", "WarehouseName");
    preset(DBEditEh2, "DefaultWarehouse1", "WarehouseName1");
}

void TFrmMoveStocks::linesEmptied()
{
    setNumber(QStringLiteral("DBNumberEditEh1"), 0);
    setNumber(QStringLiteral("DBNumberEditEh2"), 0);
}

StockDocHeader TFrmMoveStocks::header() const
{
    StockDocHeader h;
    h.number = AddMode == 1 ? QString() : Edit1->text().trimmed();
    h.date = DateTimePicker1->date();
    h.warehouseNo = DBEditEh1->Hint().trimmed();
    h.toWarehouseNo = DBEditEh2->Hint().trimmed();
    h.person = DBEditEh3->Hint().trimmed();
    h.dept = DBEditEh4->Hint().trimmed();
    h.otherNo = Edit2->text();
    h.note = Edit3->text();
    return h;
}

// ---------------------------------------------------------------- stock warnings

bool TFrmMoveStocks::autoStock() const
{
    return !settings().hasRow() || settings().flag(QStringLiteral("AutoStock"));
}

double TFrmMoveStocks::availableStock(const QString &itemNo, const QString &unit) const
{
    QSqlQuery q = database().exec(QStringLiteral("Select ItemUnit, StocksQuantity, StocksQuantity1 From StocksView "
                                                 "Where ItemNo = :A1 And WarehouseNo = :A2"),
                                  {{QStringLiteral("A1"), itemNo}, {QStringLiteral("A2"), DBEditEh1->Hint().trimmed()}});
    if (!q.next())
        return 0;
    return q.value(0).toString() == unit ? q.value(1).toDouble() : q.value(2).toDouble();
}

// After an item (quantity empty): less than one unit in the from-warehouse;
// after a quantity: more than it holds. The entry goes on either way.
void TFrmMoveStocks::warnShortage(int row, std::optional<double> quantity)
{
    if (!autoStock())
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
        const double stock = availableStock(item, AGrid->text(row, 9).trimmed());
        if (quantity ? *quantity > stock : stock < 1)
            ui::msgWarning(QStringLiteral("当前商品库存不足，请查阅仓库、商品及单位资料录入是否有误!"), this);
    } catch (const db::DbError &e) {
        ui::msgFailure(e, this);
    }
}

// ---------------------------------------------------------------- saving

bool TFrmMoveStocks::checkHeader()
{
    db::Database &d = database();
    const QString from = DBEditEh1->Hint().trimmed();
    const QString to = DBEditEh2->Hint().trimmed();
    if (!documents::isWarehouse(d, from))
        return refuse(QStringLiteral("调出仓库录入有误，请您重新录入！"), DBEditEh1);
    if (!documents::isWarehouse(d, to))
        return refuse(QStringLiteral("调入仓库录入有误，请您重新录入！"), DBEditEh2);
    if (from.compare(to, Qt::CaseInsensitive) == 0)
        return refuse(QStringLiteral("调出、调入仓不可相同，请您重新录入。"), DBEditEh1);
    if (!documents::isPersonAtWork(d, DBEditEh3->Hint().trimmed()))
        return refuse(QStringLiteral("员工资料录入有误或当前员工已离职，请您重新录入。"), DBEditEh3);
    return true;
}

std::optional<QList<StockDocLine>> TFrmMoveStocks::readLines()
{
    ui::LineGrid *g = AGrid;
    g->removeTrailingRows(1);
    const int n = qMax(1, g->usedRows(1));

    // Every line names an active item that is no service: read for 200 items a statement.
    QStringList items;
    for (int r = 0; r < n; ++r)
        if (const QString it = g->text(r, 1).trimmed(); !it.isEmpty() && !items.contains(it))
            items << it;
    QSet<QString> goods;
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

    QList<StockDocLine> lines;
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
            if (g->text(r, col).trimmed().isEmpty())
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

bool TFrmMoveStocks::save()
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
                number = saveNewStockDoc(d, StockDocKind::Move, h, *lines, options);
            else
                saveChangedStockDoc(d, StockDocKind::Move, h, *lines, LoadedEditFlag, options);
        },
        {{},
         [&] { reopenOnNumber(h.number); },
         warningFailed(isNew ? QStringLiteral("作业新增过程中发生错误，错误原因为【%1】。")
                             : QStringLiteral("作业修改过程中发生错误，错误原因为【%1】。"))});
    if (!stored)
        return false;
    Edit1->setText(number);
    AddMode = 1;
    reopenOnNumber(number);
    afterSave(isNew);
    return true;
}

void TFrmMoveStocks::SaveButtonClick() { save(); }

void TFrmMoveStocks::SaveAndNewButtonClick()
{
    if (save())
        AddButtonClick();
}

void TFrmMoveStocks::DeleteButtonClick()
{
    if (listCount() == 0 || currentNumber().isEmpty() || inEntry())
        return;
    if (currentStatus() == kAudited) {
        ui::msgWarning(QStringLiteral("单据已审核您无法进行修改作业!"), this);
        return;
    }
    const QString no = currentNumber();
    db::Database &d = database();
    if (currentRowVersion(d, QStringLiteral("MoveMasterTable"), QStringLiteral("MoveNo"), no) != LoadedEditFlag) {
        ui::msgError(changedText(), this);
        reopenOnNumber(no);
        return;
    }
    if (!ui::msgQuestion(QStringLiteral("您确定要进行删除作业吗？"), this))
        return;
    if (!runWrite([&] { deleteStockDoc(d, StockDocKind::Move, no, LoadedEditFlag); },
                  {{}, [&] { reopenOnNumber(no); },
                   warningFailed(QStringLiteral("作业删除过程中发生错误，请您稍候再试。"))}))
        return;
    const int row = listPosition();
    openWorkstationDate();
    moveTo(qMin(row, listCount() - 1));
}

// ---------------------------------------------------------------- audit

bool TFrmMoveStocks::refuseShortage(const std::exception &e)
{
    // The message names the from- or the to-warehouse (调出库 / 调入库).
    const auto *shortage = dynamic_cast<const posting::StockShortage *>(&e);
    if (shortage)
        refuseAt(shortage->message(), shortage->itm() - 1, 1);
    return shortage;
}

void TFrmMoveStocks::CheckButtonClick()
{
    db::Database &d = database();
    if (!IsMonthOpen(d, DateTimePicker1->date())) {
        ui::msgWarning(QStringLiteral("当前月份帐务已被锁定，您无法进行审核作业。"), this);
        return;
    }
    if (inEntry()) {
        ui::msgWarning(QStringLiteral("当前单据处在新增或修改的状态，您无法进行审核作业。"), this);
        return;
    }
    const QString no = currentNumber();
    if (no.isEmpty())
        return;
    if (currentStatus() == kAudited) {
        ui::msgWarning(QStringLiteral("单据已审核，您无法再次审核当前单据！"), this);
        return;
    }
    if (!runWrite([&] { auditStockDoc(d, StockDocKind::Move, no, LoadedEditFlag, StockDocOptions::fromLogin()); },
                  {[this](const std::exception &e) { return refuseShortage(e); }, [&] { reopenOnNumber(no); },
                   warningFailed(QStringLiteral("单据审核过程中发生错误，错误原因为【%1】。"))}))
        return;
    reopenOnNumber(no);
}

void TFrmMoveStocks::CancelCheckButtonClick()
{
    db::Database &d = database();
    if (!mayAudit(QStringLiteral("反审")))
        return;
    const QString no = currentNumber();
    if (no.isEmpty())
        return;
    if (currentStatus() != kAudited) {
        ui::msgWarning(QStringLiteral("当前单据未被审核，您无法进行反审作业。"), this);
        return;
    }
    if (!ui::msgQuestion(QStringLiteral("反审后相关帐务将会被取消，您确定要反审核当前单据吗？"), this))
        return;
    if (!runWrite([&] { cancelAuditStockDoc(d, StockDocKind::Move, no, StockDocOptions::fromLogin()); },
                  {[this](const std::exception &e) { return refuseShortage(e); }, [&] { reopenOnNumber(no); },
                   warningFailed(QStringLiteral("单据反审过程中发生错误，错误原因为【%1】。"))}))
        return;
    reopenOnNumber(no);
}

}  // namespace kelvo::stock
