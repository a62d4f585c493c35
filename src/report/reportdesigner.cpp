/*
 * Lets the user lay out a report template on a graphics scene and edit it through a property
 * panel. The template copy m_tmpl is the model: handlers change it, set m_modified and queue a
 * rebuild, which throws the scene items away and draws them anew. The pair m_band and m_object is
 * the selection the property panel works on, with -1 for none. Values travel from the template to
 * the boxes in loadProperties and back in applyProperties, with m_loading keeping the first from
 * setting off the second. save and preview take over pending entries before they read the
 * template.
 */
#include "report/reportdesigner.h"
#include "platform/commandguard.h"

#include "report/reportengine.h"
#include "report/reportpreview.h"
#include "report/printdialogs.h"
#include "platform/messagebox.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include "platform/numberbox.h"
#include "platform/typedentry.h"

#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QToolBar>
#include <QScrollBar>
#include <QScrollArea>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kelvo::report {

namespace {
// Template measures are in mm and scene coordinates in pixels: a 50 mm line is 200 pixels long.
// Dragged positions are divided by S again before they reach the template.
constexpr double S = 4.0;         // scene pixels per millimetre
constexpr double BandGap = 18.0;  // caption strip above each band
}

// The background of one band. It keeps only the band's index, which holds until bands are added or
// removed; both queue a rebuild that replaces the items.
class DesignBandItem : public QGraphicsRectItem {
public:
    DesignBandItem(TFrmReportDesigner *d, int band, const QRectF &r) : QGraphicsRectItem(r), m_d(d), m_band(band) {}
    int band() const { return m_band; }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *e) override
    {
        m_d->selectBand(m_band);
        e->accept();
    }

private:
    TFrmReportDesigner *m_d;
    int m_band;
};

// One object of a band, drawn from a copy taken when the scene was built, so a change in the
// template shows only after a rebuild. As a child of the band's item it is placed relative to the
// band's top left corner, just as the template stores it.
class DesignObjectItem : public QGraphicsRectItem {
public:
    // The rectangle starts at 0,0 and the place goes into pos(), because dragging changes pos()
    // alone. At least one pixel each way gives a horizontal line, whose height is 0, an area the
    // mouse can hit.
    DesignObjectItem(TFrmReportDesigner *d, int band, int object, const ReportObject &o, QGraphicsItem *parent)
        : QGraphicsRectItem(QRectF(0, 0, std::max(1.0, o.rect.width() * S), std::max(1.0, o.rect.height() * S)), parent),
          m_d(d), m_band(band), m_object(object), m_o(o)
    {
        setPos(o.rect.x() * S, o.rect.y() * S);
        setFlags(ItemIsMovable | ItemIsSelectable);
    }
    void paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        const QRectF r = rect();
        // Read from the designer at paint time, not from Qt's own selected flag, so a repaint is
        // enough to show a new selection.
        const bool sel = m_d->m_band == m_band && m_d->m_object == m_object;
        switch (m_o.kind) {
        case ObjectKind::Line:
            // A width of 0.1 mm would be 0.4 pixels and is drawn as 1.
            p->setPen(QPen(Qt::black, std::max(1.0, m_o.frameWidth * S)));
            p->drawLine(r.topLeft(), r.bottomRight());
            break;
        case ObjectKind::Rect:
            p->setPen(QPen(Qt::black, std::max(1.0, m_o.frameWidth * S)));
            p->drawRect(r);
            break;
        default: {
            p->setPen(QPen(QColor(160, 160, 160), 0, Qt::DotLine));
            p->drawRect(r);
            QFont f = m_o.font();
            // A size of 10 gives 10 * 0.3528 * 4 = 14.1, cut to 14 pixels; a size of 4 gives 5 and
            // is raised to 6.
            f.setPixelSize(std::max(6, int(m_o.fontSize * 0.3528 * S)));
            p->setFont(f);
            p->setPen(Qt::black);
            // Shows the text as typed, with its bracketed expressions unevaluated; a prefix tells
            // apart kinds that would otherwise look like plain text.
            QString label = m_o.text;
            if (m_o.kind == ObjectKind::Picture)
                label = QStringLiteral("图片 ") + m_o.text;
            else if (m_o.kind == ObjectKind::ChineseMoney)
                label = QStringLiteral("大写金额 ") + m_o.text;
            else if (m_o.kind == ObjectKind::Barcode)
                label = QStringLiteral("条码 ") + m_o.text;
            p->drawText(r.adjusted(2, 0, -2, 0), m_o.align | (m_o.wordWrap ? Qt::TextWordWrap : 0), label);
            p->setPen(QPen(Qt::black, 1));
            if (m_o.frame & FrameLeft) p->drawLine(r.topLeft(), r.bottomLeft());
            if (m_o.frame & FrameTop) p->drawLine(r.topLeft(), r.topRight());
            if (m_o.frame & FrameRight) p->drawLine(r.topRight(), r.bottomRight());
            if (m_o.frame & FrameBottom) p->drawLine(r.bottomLeft(), r.bottomRight());
        }
        }
        if (sel) {
            p->setPen(QPen(Qt::blue, 0, Qt::DashLine));
            p->setBrush(Qt::NoBrush);
            p->drawRect(r.adjusted(-1, -1, 1, 1));
        }
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *e) override
    {
        m_d->selectObject(m_band, m_object);
        QGraphicsRectItem::mousePressEvent(e);
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *e) override
    {
        // The base class finishes the move first. The place is then rounded to half millimetres:
        // 41 pixels are 10.25 mm, doubled 20.5, rounded 21, halved 10.5 mm.
        QGraphicsRectItem::mouseReleaseEvent(e);
        const QPointF p(std::round(pos().x() / S * 2) / 2, std::round(pos().y() / S * 2) / 2);  // half-mm grid
        m_d->objectMoved(m_band, m_object, p);
    }

private:
    TFrmReportDesigner *m_d;
    int m_band, m_object;
    ReportObject m_o;
};

// Works on its own copies of the data and of the template, expanded against that data, so edits
// reach the caller only through the save callback. The scene and the property boxes must exist
// before the bands are touched, because addBand and rebuildScene write to them.
TFrmReportDesigner::TFrmReportDesigner(const ReportTemplate &tmpl, const ReportData &data, const QStringList &variables,
                                       std::function<QVariant(const QString &)> variableValue,
                                       std::function<bool(const ReportTemplate &)> save, QWidget *parent)
    : QDialog(parent), m_tmpl(tmpl.expanded(data)), m_data(data), m_variables(variables),
      m_variableValue(std::move(variableValue)), m_save(std::move(save))
{
    setObjectName(QStringLiteral("FrmReportDesigner"));
    setWindowTitle(QStringLiteral("报表设计器"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);

    QToolBar *bar = buildToolBar();

    buildDataTree();

    // Page.
    m_scene = new QGraphicsScene(this);
    m_view = new QGraphicsView(m_scene, this);
    m_view->setObjectName(QStringLiteral("DesignView"));
    m_view->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    QWidget *props = buildProperties();

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("StatusLabel"));

    // The properties scroll where the screen is lower than they are long.
    auto *propsArea = new QScrollArea(this);
    propsArea->setObjectName(QStringLiteral("PropertiesArea"));
    propsArea->setWidget(props);
    propsArea->setWidgetResizable(true);
    propsArea->setFrameShape(QFrame::NoFrame);
    propsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the horizontal scroll bar off, a narrower panel would cut off the boxes, so the
    // vertical bar's width is added to theirs.
    propsArea->setMinimumWidth(props->sizeHint().width() + propsArea->verticalScrollBar()->sizeHint().width());

    auto *split = new QSplitter(this);
    split->addWidget(DataTree);
    split->addWidget(m_view);
    split->addWidget(propsArea);
    split->setStretchFactor(1, 1);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(bar);
    lay->addWidget(split, 1);
    lay->addWidget(m_status);
    // Wide enough for every tool where the screen allows (a smaller screen
    // makes it smaller as it is shown).
    resize(QSize(1150, 760).expandedTo(QSize(lay->sizeHint().width(), 0)));

    // An empty template starts with a title and a detail band. addBand marks the template as
    // modified; taking that back lets an untouched designer close without the question.
    if (m_tmpl.bands.isEmpty()) {
        addBand(BandType::ReportTitle);
        addBand(BandType::Detail);
        m_modified = false;
    }
    rebuildScene();
    loadProperties();
}

// Tool bar: on a narrow screen what does not fit is behind its » button.
QToolBar *TFrmReportDesigner::buildToolBar()
{
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("DesignerTools"));
    bar->setMovable(false);
    bar->setFloatable(false);
    // Each tool is an action of the bar, so that the » menu offers the
    // ones the bar has no room for; its button on the bar carries its name.
    auto button = [&](const char *name, const QString &text) {
        QAction *a = bar->addAction(text);
        a->setObjectName(QLatin1String(name));
        bar->widgetForAction(a)->setObjectName(QLatin1String(name));
        return a;
    };
    m_bandType = new QComboBox(bar);
    m_bandType->setObjectName(QStringLiteral("BandTypeBox"));
    for (BandType t : {BandType::ReportTitle, BandType::PageHeader, BandType::ColumnHeader, BandType::GroupHeader,
                       BandType::Detail, BandType::GroupFooter, BandType::Summary, BandType::PageFooter})
        m_bandType->addItem(bandTypeCaption(t), int(t));
    bar->addWidget(m_bandType);
    connect(button("AddBandButton", QStringLiteral("添加区域")), &QAction::triggered, this,
            [this] { addBand(BandType(m_bandType->currentData().toInt())); });
    connect(button("AddTextButton", QStringLiteral("文本")), &QAction::triggered, this,
            [this] { addObject(ObjectKind::Text, QStringLiteral("文本")); });
    connect(button("AddFieldButton", QStringLiteral("字段")), &QAction::triggered, this, [this] {
        const QTreeWidgetItem *it = DataTree->currentItem();
        if (it && it->data(0, Qt::UserRole + 1).toInt() == 1)
            insertField(it->data(0, Qt::UserRole).toInt());
        else
            m_status->setText(QStringLiteral("请先在左边的数据来源中选中一个字段"));
    });
    connect(button("AddVariableButton", QStringLiteral("变量")), &QAction::triggered, this, [this] {
        const QTreeWidgetItem *it = DataTree->currentItem();
        if (it && it->data(0, Qt::UserRole + 1).toInt() == 2)
            insertVariable(it->data(0, Qt::UserRole).toString());
        else
            m_status->setText(QStringLiteral("请先在左边的报表变量中选中一个变量"));
    });
    connect(button("AddLineButton", QStringLiteral("线条")), &QAction::triggered, this, [this] { addObject(ObjectKind::Line); });
    connect(button("AddRectButton", QStringLiteral("矩形")), &QAction::triggered, this, [this] { addObject(ObjectKind::Rect); });
    connect(button("AddPictureButton", QStringLiteral("图片")), &QAction::triggered, this, [this] {
        // The condition groups as (field present or lookup set). With neither, the picture starts
        // without a name and waits for an image file.
        addObject(ObjectKind::Picture, m_data.fieldIndex(QStringLiteral("ItemPicture")) >= 0 || m_data.lookup ? QStringLiteral("ItemPicture") : QString());
    });
    connect(button("AddMoneyButton", QStringLiteral("大写金额")), &QAction::triggered, this, [this] { addObject(ObjectKind::ChineseMoney, QStringLiteral("0")); });
    connect(button("DeleteButton", QStringLiteral("删除")), &QAction::triggered, this, &TFrmReportDesigner::deleteSelected);
    connect(button("PageSetupButton", QStringLiteral("页面设置")), &QAction::triggered, this, [this] {
        if (!editPageSetup(m_tmpl, this))
            return;
        m_modified = true;
        scheduleRebuild();
    });
    connect(button("PreviewButton", QStringLiteral("预览")), &QAction::triggered, this, &TFrmReportDesigner::preview);
    connect(button("SaveButton", QStringLiteral("保存")), &QAction::triggered, this, &TFrmReportDesigner::save);
    connect(button("SaveAsButton", QStringLiteral("另存为")), &QAction::triggered, this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("另存为"), QString(), QStringLiteral("报表模板 (*.rmf)"));
        if (!path.isEmpty())
            saveAsFile(path);
    });
    connect(button("CloseButton", QStringLiteral("关闭")), &QAction::triggered, this, &QDialog::close);
    return bar;
}

// The data tree: the data source's fields, the report variables, the functions.
void TFrmReportDesigner::buildDataTree()
{
    DataTree = new QTreeWidget(this);
    DataTree->setObjectName(QStringLiteral("DataTree"));
    DataTree->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("说明")});
    auto *fields = new QTreeWidgetItem(DataTree, {QStringLiteral("数据来源")});
    for (int i = 0; i < m_data.fieldCount(); ++i) {
        auto *it = new QTreeWidgetItem(fields, {m_data.caption(i), m_data.fieldName(i)});
        // The first role holds what to insert (field index, variable name or function text), the
        // next one the kind: 1 field, 2 variable, 3 function. The toolbar buttons and the double
        // click below both rely on these numbers.
        it->setData(0, Qt::UserRole, i);
        it->setData(0, Qt::UserRole + 1, 1);
    }
    auto *vars = new QTreeWidgetItem(DataTree, {QStringLiteral("报表变量")});
    QStringList allVars = m_variables;
    allVars << QStringLiteral("PAGE") << QStringLiteral("PAGECOUNT");
    for (const QString &v : allVars) {
        auto *it = new QTreeWidgetItem(vars, {v, v == QLatin1String("PAGE") ? QStringLiteral("页码")
                                                 : v == QLatin1String("PAGECOUNT") ? QStringLiteral("总页数") : QString()});
        it->setData(0, Qt::UserRole, v);
        it->setData(0, Qt::UserRole + 1, 2);
    }
    auto *funcs = new QTreeWidgetItem(DataTree, {QStringLiteral("函数")});
    const QList<QPair<QString, QString>> fl = {{QStringLiteral("SUM(X)"), QStringLiteral("合计")},
                                               {QStringLiteral("SUMONEUNIT(X,U)"), QStringLiteral("同一单位的数量合计")},
                                               {QStringLiteral("COUNT()"), QStringLiteral("行数")},
                                               {QStringLiteral("DGBToBig5(S)"), QStringLiteral("将汉字转成繁体")},
                                               {QStringLiteral("ChineseMoney(D)"), QStringLiteral("转成中文大写套表格式")},
                                               {QStringLiteral("ChineseMoneyWords(D)"), QStringLiteral("转成中文大写金额")}};
    for (const auto &f : fl) {
        auto *it = new QTreeWidgetItem(funcs, {f.first, f.second});
        it->setData(0, Qt::UserRole, f.first);
        it->setData(0, Qt::UserRole + 1, 3);
    }
    DataTree->expandAll();
    DataTree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui::onDoubleClick(DataTree, this, [this](const QModelIndex &) {
        QTreeWidgetItem *it = DataTree->currentItem();
        if (!it)
            return;
        // A function goes in as an expression with its sample argument, such as [SUM(X)], for the
        // user to fill in; a heading has no kind, reads as 0 and inserts nothing.
        const int kind = it->data(0, Qt::UserRole + 1).toInt();
        if (kind == 1)
            insertField(it->data(0, Qt::UserRole).toInt());
        else if (kind == 2)
            insertVariable(it->data(0, Qt::UserRole).toString());
        else if (kind == 3)
            addObject(ObjectKind::Text, QLatin1Char('[') + it->data(0, Qt::UserRole).toString() + QLatin1Char(']'));
    });
}

// The properties of the selected object and its band.
QWidget *TFrmReportDesigner::buildProperties()
{
    auto *props = new QWidget(this);
    auto *form = new QFormLayout(props);
    m_selLabel = new QLabel(props);
    form->addRow(m_selLabel);
    m_text = new QLineEdit(props);
    m_text->setObjectName(QStringLiteral("TextEdit"));
    m_text->setToolTip(QStringLiteral("文字中方括号内为表达式，例如 合计：[SUM(Amount)]"));
    form->addRow(QStringLiteral("内容"), m_text);
    auto spin = [&](const char *name, const QString &caption, double min, double max) {
        auto *s = new ui::NumberBox(caption, props);
        s->setObjectName(QLatin1String(name));
        s->setRange(min, max);
        s->setDecimals(1);
        s->setSingleStep(0.5);
        s->setSuffix(QStringLiteral(" mm"));
        return s;
    };
    m_x = spin("XEdit", QStringLiteral("左"), -500, 2000);
    m_y = spin("YEdit", QStringLiteral("上"), -500, 2000);
    m_w = spin("WidthEdit", QStringLiteral("宽"), 0, 2000);
    m_h = spin("HeightEdit", QStringLiteral("高"), 0, 2000);
    form->addRow(QStringLiteral("左"), m_x);
    form->addRow(QStringLiteral("上"), m_y);
    form->addRow(QStringLiteral("宽"), m_w);
    form->addRow(QStringLiteral("高"), m_h);
    m_fontFamily = new QFontComboBox(props);
    m_fontFamily->setObjectName(QStringLiteral("FontBox"));
    form->addRow(QStringLiteral("字体"), m_fontFamily);
    m_fontSize = new ui::NumberBox(QStringLiteral("字号"), props);
    m_fontSize->setObjectName(QStringLiteral("FontSizeEdit"));
    m_fontSize->setRange(4, 72);
    m_fontSize->setDecimals(1);
    form->addRow(QStringLiteral("字号"), m_fontSize);
    auto *styleRow = new QHBoxLayout;
    m_bold = new QCheckBox(QStringLiteral("粗体"), props);
    m_italic = new QCheckBox(QStringLiteral("斜体"), props);
    m_underline = new QCheckBox(QStringLiteral("下划线"), props);
    m_wrap = new QCheckBox(QStringLiteral("换行"), props);
    for (auto *c : {m_bold, m_italic, m_underline, m_wrap})
        styleRow->addWidget(c);
    form->addRow(styleRow);
    m_align = new QComboBox(props);
    m_align->setObjectName(QStringLiteral("AlignBox"));
    m_align->addItem(QStringLiteral("左对齐"), int(Qt::AlignLeft | Qt::AlignVCenter));
    m_align->addItem(QStringLiteral("居中"), int(Qt::AlignHCenter | Qt::AlignVCenter));
    m_align->addItem(QStringLiteral("右对齐"), int(Qt::AlignRight | Qt::AlignVCenter));
    form->addRow(QStringLiteral("对齐"), m_align);
    auto *frameRow = new QHBoxLayout;
    // The order counts: box i is bit 1 << i of the object's frame, here left 1, top 2, right 4 and
    // bottom 8.
    const char *sides[] = {"左", "上", "右", "下"};
    for (int i = 0; i < 4; ++i) {
        m_frame[i] = new QCheckBox(QString::fromUtf8(sides[i]), props);
        frameRow->addWidget(m_frame[i]);
    }
    form->addRow(QStringLiteral("边框"), frameRow);
    m_frameWidth = spin("FrameWidthEdit", QStringLiteral("线宽"), 0, 5);
    m_frameWidth->setDecimals(2);
    m_frameWidth->setSingleStep(0.1);
    form->addRow(QStringLiteral("线宽"), m_frameWidth);
    m_format = new QLineEdit(props);
    m_format->setObjectName(QStringLiteral("FormatEdit"));
    m_format->setPlaceholderText(QStringLiteral("#,##0.00"));
    form->addRow(QStringLiteral("数字格式"), m_format);
    m_cells = new ui::CountBox(QStringLiteral("金额格数"), props);
    m_cells->setRange(3, 20);
    form->addRow(QStringLiteral("金额格数"), m_cells);
    // Left empty here; rebuildScene fills it with one entry per band, in band order.
    m_objectBand = new QComboBox(props);
    m_objectBand->setObjectName(QStringLiteral("ObjectBandBox"));
    form->addRow(QStringLiteral("所在区域"), m_objectBand);
    m_bandHeight = spin("BandHeightEdit", QStringLiteral("区域高度"), 0, 500);
    form->addRow(QStringLiteral("区域高度"), m_bandHeight);
    m_bandExpr = new QLineEdit(props);
    m_bandExpr->setObjectName(QStringLiteral("GroupEdit"));
    form->addRow(QStringLiteral("分组条件"), m_bandExpr);
    auto *pictureButton = new QPushButton(QStringLiteral("载入图片..."), props);
    pictureButton->setObjectName(QStringLiteral("LoadPictureButton"));
    form->addRow(pictureButton);
    connect(pictureButton, &QPushButton::clicked, this, [this] {
        ReportObject *o = currentObject();
        if (!o || o->kind != ObjectKind::Picture)
            return;
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("载入图片"), QString(),
                                                          QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp)"));
        QFile f(path);
        if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
            return;
        // The picture goes into the template, whose size is bounded.
        if (f.size() > kMaxTemplateBytes / 2) {
            ui::msgWarning(QStringLiteral("图片文件过大（超过%1 MB），无法载入报表模板。").arg(kMaxTemplateBytes / (2 * 1024 * 1024)),
                           this);
            return;
        }
        o->image = f.readAll();
        o->text.clear();
        m_modified = true;
        scheduleRebuild();
    });

    // editingFinished comes on Enter or when the focus leaves, so the template is not rewritten at
    // each key. The check boxes' toggled also comes when code sets them, which is why
    // loadProperties raises m_loading.
    for (auto *e : {m_text, m_format, m_bandExpr})
        connect(e, &QLineEdit::editingFinished, this, &TFrmReportDesigner::applyProperties);
    for (auto *s : {m_x, m_y, m_w, m_h, m_fontSize, m_frameWidth, m_bandHeight})
        connect(s, &QDoubleSpinBox::editingFinished, this, &TFrmReportDesigner::applyProperties);
    connect(m_cells, &QSpinBox::editingFinished, this, &TFrmReportDesigner::applyProperties);
    for (auto *c : {m_bold, m_italic, m_underline, m_wrap, m_frame[0], m_frame[1], m_frame[2], m_frame[3]})
        connect(c, &QCheckBox::toggled, this, &TFrmReportDesigner::applyProperties);
    // activated comes only from a choice by the user, so loading or refilling the lists does not
    // write to the template or move an object.
    connect(m_align, &QComboBox::activated, this, &TFrmReportDesigner::applyProperties);
    connect(m_fontFamily, &QComboBox::activated, this, &TFrmReportDesigner::applyProperties);
    connect(m_objectBand, &QComboBox::activated, this, [this](int i) { moveObjectToBand(i); });
    return props;
}

// The boxes lose the focus as the dialog goes: what they would hand over
// then goes nowhere.
TFrmReportDesigner::~TFrmReportDesigner()
{
    // The child widgets are deleted by the base class after this part of the object is gone; a
    // late editingFinished would otherwise call applyProperties on it.
    for (QObject *o : findChildren<QObject *>())
        o->disconnect(this);
}

// Points into m_tmpl.bands, so the result must be fetched again after a band is inserted or
// removed. An index of -1 or past the end gives null.
ReportBand *TFrmReportDesigner::currentBand() { return m_band >= 0 && m_band < m_tmpl.bands.size() ? &m_tmpl.bands[m_band] : nullptr; }

// Null also when the band itself is selected (m_object is -1); callers use that to tell an object
// from its band.
ReportObject *TFrmReportDesigner::currentObject()
{
    ReportBand *b = currentBand();
    return b && m_object >= 0 && m_object < b->objects.size() ? &b->objects[m_object] : nullptr;
}

// The scene is rebuilt after the current event: items must not be deleted
// inside their own mouse handlers.
void TFrmReportDesigner::scheduleRebuild()
{
    // Several changes during one event end in a single rebuild.
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QMetaObject::invokeMethod(this, [this] { rebuildScene(); }, Qt::QueuedConnection);
}

// Lays the bands out downwards, each taking the caption strip plus its height. With a 20 mm band
// followed by an 8 mm one, the first lies at 18 to 98 pixels, the caption of the next starts at
// 100 and its band runs from 116 to 148.
void TFrmReportDesigner::rebuildScene()
{
    m_rebuildPending = false;
    m_scene->clear();
    const double width = m_tmpl.contentWidth() * S;
    double y = 0;
    m_objectBand->clear();
    for (int b = 0; b < m_tmpl.bands.size(); ++b) {
        const ReportBand &band = m_tmpl.bands.at(b);
        QString caption = bandTypeCaption(band.type);
        if (!band.expression.isEmpty())
            caption += QStringLiteral("：") + band.expression;
        // Entry b of the list is band b, numbered from 1 for the reader; moveObjectToBand takes
        // the list index as the band index.
        m_objectBand->addItem(QStringLiteral("%1 %2").arg(b + 1).arg(caption));
        auto *label = m_scene->addSimpleText(caption);
        label->setPos(0, y + 2);
        label->setBrush(b == m_band && m_object < 0 ? QBrush(Qt::blue) : QBrush(Qt::darkGray));
        y += BandGap;
        // A band of height 0 still gets one pixel, so that it can be seen, while the bands below
        // move down by the true height only.
        auto *bandItem = new DesignBandItem(this, b, QRectF(0, 0, width, std::max(1.0, band.height * S)));
        bandItem->setPos(0, y);
        bandItem->setBrush(QColor(255, 255, 250));
        bandItem->setPen(QPen(b == m_band && m_object < 0 ? Qt::blue : Qt::gray, 0));
        m_scene->addItem(bandItem);
        for (int o = 0; o < band.objects.size(); ++o)
            new DesignObjectItem(this, b, o, band.objects.at(o), bandItem);
        y += band.height * S;
    }
    m_scene->setSceneRect(-10, -10, width + 40, y + 40);
}

void TFrmReportDesigner::loadProperties()
{
    // setChecked makes the check boxes emit toggled; without this flag applyProperties would run
    // in the middle of the loading and write half-filled boxes back to the object.
    m_loading = true;
    const ReportBand *b = currentBand();
    const ReportObject *o = currentObject();
    m_selLabel->setText(o ? QStringLiteral("对象：") + objectKindName(o->kind)
                          : (b ? QStringLiteral("区域：") + bandTypeCaption(b->type) : QStringLiteral("未选中")));
    for (QWidget *w : std::initializer_list<QWidget *>{m_text, m_x, m_y, m_w, m_h, m_fontFamily, m_fontSize, m_bold, m_italic,
                                                       m_underline, m_wrap, m_align, m_frame[0], m_frame[1], m_frame[2],
                                                       m_frame[3], m_frameWidth, m_format, m_cells, m_objectBand})
        w->setEnabled(o != nullptr);
    m_bandHeight->setEnabled(b != nullptr);
    m_bandExpr->setEnabled(b && (b->type == BandType::GroupHeader || b->type == BandType::GroupFooter));
    if (b) {
        m_bandHeight->setValue(b->height);
        m_bandExpr->setText(b->expression);
    }
    if (o) {
        m_text->setText(o->text);
        m_x->setValue(o->rect.x());
        m_y->setValue(o->rect.y());
        m_w->setValue(o->rect.width());
        m_h->setValue(o->rect.height());
        m_fontFamily->setCurrentFont(QFont(o->fontFamily));
        m_fontSize->setValue(o->fontSize);
        m_bold->setChecked(o->bold);
        m_italic->setChecked(o->italic);
        m_underline->setChecked(o->underline);
        m_wrap->setChecked(o->wordWrap);
        // The low four bits are Qt's horizontal part: 0x2 is right, 0x4 centre, and anything else
        // counts as left. AlignCenter is 0x84, so it leaves 0x4 and picks entry 1.
        const int h = o->align & 0xf;
        m_align->setCurrentIndex(h == 0x2 ? 2 : (h == 0x4 ? 1 : 0));
        for (int i = 0; i < 4; ++i)
            m_frame[i]->setChecked(o->frame & (1 << i));
        m_frameWidth->setValue(o->frameWidth);
        m_format->setText(o->format);
        m_cells->setValue(o->moneyCells);
        m_objectBand->setCurrentIndex(m_band);
    }
    m_loading = false;
}

// Writes the boxes back to the selected band and then to its object. The new values go into a
// copy, so the kind, the image and whatever else has no box survive, and m_modified is set only
// when the copy differs; leaving a box unchanged costs a redraw but raises no question on closing.
void TFrmReportDesigner::applyProperties()
{
    if (m_loading)
        return;
    if (ReportBand *b = currentBand()) {
        if (b->height != m_bandHeight->value() || b->expression != m_bandExpr->text()) {
            b->height = m_bandHeight->value();
            b->expression = m_bandExpr->text();
            m_modified = true;
        }
    }
    if (ReportObject *o = currentObject()) {
        ReportObject n = *o;
        n.text = m_text->text();
        n.rect = QRectF(m_x->value(), m_y->value(), m_w->value(), m_h->value());
        n.fontFamily = m_fontFamily->currentFont().family();
        n.fontSize = m_fontSize->value();
        n.bold = m_bold->isChecked();
        n.italic = m_italic->isChecked();
        n.underline = m_underline->isChecked();
        n.wordWrap = m_wrap->isChecked();
        n.align = m_align->currentData().toInt();
        n.frame = 0;
        for (int i = 0; i < 4; ++i)
            if (m_frame[i]->isChecked())
                n.frame |= 1 << i;
        n.frameWidth = m_frameWidth->value();
        n.format = m_format->text();
        n.moneyCells = m_cells->value();
        if (!(n == *o)) {
            *o = n;
            m_modified = true;
        }
    }
    scheduleRebuild();
}

int TFrmReportDesigner::addBand(BandType type)
{
    ReportBand b;
    b.type = type;
    b.height = type == BandType::ReportTitle ? 20 : 8;
    // A group starts on the first field, or on an empty expression when the data has no fields.
    if (type == BandType::GroupHeader || type == BandType::GroupFooter)
        b.expression = m_data.fieldCount() ? m_data.fieldName(0) : QString();
    // Keep the bands in page order.
    int at = int(m_tmpl.bands.size());
    // Stops at the first band of a higher type, so a band goes behind those of its own type: a
    // second detail band lands after the first. The order is that of the enum values.
    for (int i = 0; i < m_tmpl.bands.size(); ++i)
        if (int(m_tmpl.bands.at(i).type) > int(type)) {
            at = i;
            break;
        }
    m_tmpl.bands.insert(at, b);
    m_modified = true;
    m_band = at;
    m_object = -1;
    scheduleRebuild();
    loadProperties();
    return at;
}

// Puts a new object into the selected band and selects it. Without a band it goes to a detail
// band, which is created when the template has none.
void TFrmReportDesigner::addObject(ObjectKind kind, const QString &text)
{
    if (!currentBand()) {
        int d = m_tmpl.bandIndex(BandType::Detail);
        m_band = d >= 0 ? d : addBand(BandType::Detail);
    }
    // Fetched only now, since addBand may have moved the list's storage.
    ReportBand *b = currentBand();
    ReportObject o;
    o.kind = kind;
    o.text = text;
    // Between 1 and 6 mm, following the band: a band of 8 gives 6, one of 4 gives 4, one of 0
    // gives 1.
    const double h = std::min(6.0, std::max(1.0, b->height));
    switch (kind) {
    case ObjectKind::Line:
        o.rect = QRectF(0, h / 2, 50, 0);
        break;
    case ObjectKind::Rect:
        o.rect = QRectF(0, 0, 40, b->height);
        break;
    case ObjectKind::Picture:
        o.rect = QRectF(0, 0, 30, std::max(10.0, b->height));
        break;
    case ObjectKind::ChineseMoney:
        o.rect = QRectF(0, 0, 66, h);
        o.align = Qt::AlignCenter;
        break;
    default:
        o.rect = QRectF(0, 0, 35, h);
    }
    // Place it right of the band's last object when there is room.
    double right = 0;
    for (const ReportObject &x : b->objects)
        right = std::max(right, x.rect.right());
    // A 35 mm text beside one that ends at 35 would end at 70. Where that passes the content
    // width, the new object stays at the left edge.
    if (right + o.rect.width() <= m_tmpl.contentWidth())
        o.rect.moveLeft(right);
    b->objects.append(o);
    m_object = int(b->objects.size()) - 1;
    m_modified = true;
    scheduleRebuild();
    loadProperties();
}

// Turns a data column into an object that suits it: binary values become a picture, the rest a
// text with the field in brackets. A plain identifier such as Amount gives [Amount]; a name with a
// space or Chinese characters is quoted, as in ["Unit Price"].
void TFrmReportDesigner::insertField(int field)
{
    if (field < 0 || field >= m_data.fieldCount())
        return;
    if (m_data.isBinary(field)) {
        addObject(ObjectKind::Picture, m_data.fieldName(field));
        return;
    }
    const QString n = m_data.fieldName(field);
    addObject(ObjectKind::Text, n.contains(QRegularExpression(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$")))
                                    ? QLatin1Char('[') + n + QLatin1Char(']')
                                    : QStringLiteral("[\"") + n + QStringLiteral("\"]"));
    if (m_data.isNumeric(field)) {
        // addObject has just selected the new object, so currentObject is not null. The boxes were
        // loaded before this change and are loaded again.
        currentObject()->align = Qt::AlignRight | Qt::AlignVCenter;
        scheduleRebuild();
        loadProperties();
    }
}

void TFrmReportDesigner::insertVariable(const QString &name) { addObject(ObjectKind::Text, QLatin1Char('[') + name + QLatin1Char(']')); }

// Removes the selected object or, when none is selected, the whole band with what it holds.
void TFrmReportDesigner::deleteSelected()
{
    ReportBand *b = currentBand();
    if (!b)
        return;
    if (currentObject())
        b->objects.removeAt(m_object);
    else
        m_tmpl.bands.removeAt(m_band);
    // The band that held a removed object stays selected. After the last of three bands is
    // removed, index 2 moves back to 1; with no band left it becomes -1, which currentBand treats
    // as none.
    m_object = -1;
    if (m_band >= m_tmpl.bands.size())
        m_band = int(m_tmpl.bands.size()) - 1;
    m_modified = true;
    scheduleRebuild();
    loadProperties();
}

// Called from a mouse press, so it repaints instead of rebuilding: the object items look up the
// selection as they paint, and the pressed item must live on for the drag.
void TFrmReportDesigner::selectObject(int band, int object)
{
    m_band = band;
    m_object = object;
    loadProperties();
    m_scene->update();
}

// The colours of a selected band are set in rebuildScene, so here a repaint would not do.
void TFrmReportDesigner::selectBand(int band)
{
    m_band = band;
    m_object = -1;
    loadProperties();
    scheduleRebuild();
}

// Takes the end of a drag into the template. The indexes come from an item built earlier, so they
// are checked again. A press and release without a move arrives here too, and an equal position
// leaves m_modified alone.
void TFrmReportDesigner::objectMoved(int band, int object, const QPointF &posMm)
{
    if (band < 0 || band >= m_tmpl.bands.size() || object < 0 || object >= m_tmpl.bands.at(band).objects.size())
        return;
    ReportObject &o = m_tmpl.bands[band].objects[object];
    if (o.rect.topLeft() != posMm) {
        o.rect.moveTopLeft(posMm);
        m_modified = true;
    }
    m_band = band;
    m_object = object;
    loadProperties();
    scheduleRebuild();
}

// This setter and the four after it change the selected object directly and do nothing without
// one. Each reloads the boxes: left with old values, they would overwrite the change at the next
// applyProperties.
void TFrmReportDesigner::setObjectRect(const QRectF &r)
{
    if (ReportObject *o = currentObject()) {
        o->rect = r;
        m_modified = true;
        scheduleRebuild();
        loadProperties();
    }
}

void TFrmReportDesigner::setObjectText(const QString &text)
{
    if (ReportObject *o = currentObject()) {
        o->text = text;
        m_modified = true;
        scheduleRebuild();
        loadProperties();
    }
}

void TFrmReportDesigner::setObjectFont(const QFont &f)
{
    if (ReportObject *o = currentObject()) {
        o->setFont(f);
        m_modified = true;
        scheduleRebuild();
        loadProperties();
    }
}

void TFrmReportDesigner::setObjectAlignment(int align)
{
    if (ReportObject *o = currentObject()) {
        o->align = align;
        m_modified = true;
        scheduleRebuild();
        loadProperties();
    }
}

void TFrmReportDesigner::setObjectFrame(int frame, double width)
{
    if (ReportObject *o = currentObject()) {
        o->frame = frame;
        o->frameWidth = width;
        m_modified = true;
        scheduleRebuild();
        loadProperties();
    }
}

// Moves the object to the end of the other band's list, keeping its position, which now counts
// from the new band's corner. Choosing the band it is already in does nothing, so the order of
// objects there stays.
void TFrmReportDesigner::moveObjectToBand(int band)
{
    ReportObject *o = currentObject();
    if (!o || band < 0 || band >= m_tmpl.bands.size() || band == m_band)
        return;
    // A copy, because o points into the list the object is about to leave.
    const ReportObject copy = *o;
    m_tmpl.bands[m_band].objects.removeAt(m_object);
    m_tmpl.bands[band].objects.append(copy);
    m_band = band;
    m_object = int(m_tmpl.bands.at(band).objects.size()) - 1;
    m_modified = true;
    scheduleRebuild();
    loadProperties();
}

// Both checks report by throwing ReportError, whose text is shown to the user. The size test
// measures the XML, the form in which saveAsFile writes the template.
bool TFrmReportDesigner::withinBounds()
{
    try {
        checkTemplateBounds(m_tmpl);
        checkTemplateBytes(m_tmpl.toXml().size());
        return true;
    } catch (const ReportError &e) {
        ui::msgWarning(e.message(), this);
        return false;
    }
}

// The order matters: typed entries first, then the boxes, then the limits, and only then the
// callback, which the || chain skips when a check fails or no callback was given. m_modified is
// cleared on success alone, so a failed save still leads to the question on closing.
bool TFrmReportDesigner::save()
{
    // What is typed in a property box is taken (or refused: nothing is
    // saved) before the template is read.
    if (!ui::takeTypedEntries(this))
        return false;
    applyProperties();
    // A template saved must be one that can be opened again.
    if (!withinBounds() || !m_save || !m_save(m_tmpl)) {
        m_status->setText(QStringLiteral("报表没有保存"));
        return false;
    }
    m_modified = false;
    m_status->setText(QStringLiteral("报表已保存"));
    return true;
}

// Writes a separate file; m_modified is left as it is, so closing still asks about changes not
// stored by save.
bool TFrmReportDesigner::saveAsFile(const QString &path)
{
    if (!withinBounds())
        return false;
    if (const FileWriteError failed = writePrivateFile(path, m_tmpl.toXml())) {
        ui::msgError(QStringLiteral("无法写入文件：") + path + QStringLiteral("（") + ui::fileWriteReason(failed) +
                         QStringLiteral("）"),
                     this);
        return false;
    }
    m_status->setText(QStringLiteral("报表已另存为 %1").arg(path));
    return true;
}

void TFrmReportDesigner::preview()
{
    if (!ui::takeTypedEntries(this))
        return;
    applyProperties();
    try {
        // The engine is declared before the dialog that is built on it and so outlives it. A
        // ReportError raised on the way is reported below instead of leaving the slot.
        ReportEngine engine(m_tmpl, m_data);
        engine.setVariableProvider(m_variableValue);
        engine.prepare();
        TFrmReportPreview dlg(engine, PrinterSettings::load(), this);
        dlg.exec();
    } catch (const ReportError &e) {
        ui::msgError(e.message(), this);
    }
}

void TFrmReportDesigner::closeEvent(QCloseEvent *e)
{
    // Yes throws the changes away and closes; no keeps the designer open.
    if (m_modified && !ui::msgQuestion(QStringLiteral("尚有未被保存的资料，确定取消更改吗？"), this)) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

}  // namespace kelvo::report

#include "moc_reportdesigner.cpp"
