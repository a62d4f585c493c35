/*
 * Shows a table of rows in a view with its own cell painting, footer sums, sorting, a tick column
 * and a typed column, and writes it to files. DataGrid holds the field names, the row store and
 * the column list; the model, the cell painter and the footer read these through their pointer to
 * the grid. A load replaces fields and store and then passes through afterLoad, which drops what
 * was worked out from the old rows, resets the model and sets the cursor. Rows that come in slices
 * are stored first and told to the view later; m_unannounced counts those still waiting. Row
 * numbers given to the grid are rows as shown, and stored() turns them into rows of the store
 * through m_order.
 */
#include "platform/datagrid.h"

#include "platform/commandguard.h"

#include "core/appcontext.h"
#include "core/helpers.h"
#include "db/rowreader.h"
#include "platform/delimitedtext.h"
#include "platform/exportexcel.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QScrollBar>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStaticText>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextStream>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <cmath>
#include <numeric>

namespace kelvo::ui {

namespace {

QString htmlEscape(const QString &s) { return s.toHtmlEscaped(); }

// Makes plain text fit for an RTF cell. A line feed becomes \line and a carriage return is
// dropped, so a CR LF pair gives one line break, not two.
QString rtfEscape(const QString &s)
{
    QString out;
    for (const QChar ch : s) {
        const ushort u = ch.unicode();
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('{') || ch == QLatin1Char('}'))
            out += QLatin1Char('\\') + QString(ch);
        else if (u == '\n')
            out += QStringLiteral("\\line ");
        else if (u == '\r')
            continue;
        else if (u < 0x80)
            out += ch;
        else
            out += QStringLiteral("\\u%1?").arg(static_cast<short>(u));
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------- model

class GridModel : public QAbstractTableModel {
public:
    // Parented to the grid, which thereby owns the model.
    explicit GridModel(DataGrid *grid) : QAbstractTableModel(grid), g(grid) {}
    int rowCount(const QModelIndex &parent = {}) const override
    {
        // Counts the rows the view has been told of, not those stored: with 500 stored and 64
        // unannounced it answers 436. A view that met the rest before the insert signals would
        // have row counts that do not fit them. The table is flat, so a valid parent has no rows.
        return parent.isValid() ? 0 : g->rowCount() - g->m_unannounced;
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : g->m_columns.size();
    }
    // The tick column is found by its field name, not its number, so it is still found when the
    // column list changes. Without a state callback no column is one.
    bool isCheckColumn(int column) const
    {
        return g->m_checkState && !g->m_checkField.isEmpty() && column >= 0 && column < g->m_columns.size() &&
               g->m_columns[column].fieldName.compare(g->m_checkField, Qt::CaseInsensitive) == 0;
    }
    // The same test for the typed column: an empty accept callback turns editing off for every
    // column.
    bool isEditColumn(int column) const
    {
        return g->m_editAccept && !g->m_editField.isEmpty() && column >= 0 && column < g->m_columns.size() &&
               g->m_columns[column].fieldName.compare(g->m_editField, Qt::CaseInsensitive) == 0;
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        if (index.isValid() && isCheckColumn(index.column()))
            f |= Qt::ItemIsUserCheckable;
        if (index.isValid() && isEditColumn(index.column()))
            f |= Qt::ItemIsEditable;
        return f;
    }
    // Takes two kinds of change: a typed text in the edit column and a tick in the check column.
    // Everything else is refused with false.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (role == Qt::EditRole && index.isValid() && isEditColumn(index.column())) {
            // The callback gets the row as shown and the typed text, and gives back the value to
            // store, which need not be the text itself. An empty result refuses the entry and the
            // cell keeps its old value.
            const std::optional<QVariant> v = g->m_editAccept(index.row(), value.toString());
            if (!v)
                return false;
            // setValue sends dataChanged itself, so none is sent here.
            g->setValue(index.row(), g->m_columns[index.column()].fieldName, *v);
            return true;
        }
        if (role != Qt::CheckStateRole || !index.isValid() || !isCheckColumn(index.column()) || !g->m_checkToggle)
            return false;
        // The model keeps no ticks. The callback records the change, and the next painting reads
        // it back through m_checkState; anything but Qt::Checked counts as taking the tick away.
        g->m_checkToggle(index.row(), value.toInt() == Qt::Checked);
        emit dataChanged(index, index, {Qt::CheckStateRole});
        return true;
    }
    void checksChanged()
    {
        // No break after a match, because one field may stand in several columns. An empty grid is
        // passed over, since its last row would be -1 and give an invalid index.
        for (int c = 0; c < g->m_columns.size(); ++c)
            if (isCheckColumn(c) && rowCount() > 0)
                emit dataChanged(index(0, c), index(rowCount() - 1, c), {Qt::CheckStateRole});
    }
    // The order of the tests matters: the check column and the edit column answer their own roles
    // before the general answers further down are reached.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        // A tick cell has no text, so the box stands alone; its other roles, such as the
        // alignment, go on to the general code.
        if (isCheckColumn(index.column())) {
            if (role == Qt::CheckStateRole)
                return g->m_checkState(index.row()) ? Qt::Checked : Qt::Unchecked;
            if (role == Qt::DisplayRole || role == Qt::EditRole)
                return {};
        }
        // The editor starts from the stored value, not from the text formatted by the column's
        // pattern. Handing it over as a string makes Qt's default delegate open a text box, where
        // a number would bring up a spin box.
        if (role == Qt::EditRole && isEditColumn(index.column()))
            return g->value(index.row(), g->m_columns[index.column()].fieldName).toString();
        if (role == Qt::DisplayRole)
            return g->displayText(index.row(), index.column());
        if (role == Qt::TextAlignmentRole) {
            // Alignment is decided cell by cell from the stored value, so one column can hold
            // right-aligned numbers and left-aligned texts.
            const int f = g->fieldOfColumn(index.column());
            if (f >= 0 && g->m_store.isNumeric(g->stored(index.row()), f))
                return QVariant(Qt::AlignRight | Qt::AlignVCenter);
            return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        }
        if (role == Qt::EditRole) {
            const int f = g->fieldOfColumn(index.column());
            return f >= 0 ? g->m_store.value(g->stored(index.row()), f) : QVariant();
        }
        return {};
    }
    // The caption shows; Qt::UserRole names the column's field (what a
    // report reads a column by).
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (role != Qt::DisplayRole && !(role == Qt::UserRole && o == Qt::Horizontal))
            return {};
        // Row titles number the places on screen from 1, so they stay as they are when a sort
        // changes which record stands in each place.
        if (o == Qt::Vertical)
            return section + 1;
        if (section >= 0 && section < g->m_columns.size())
            return role == Qt::UserRole ? g->m_columns[section].fieldName : g->m_columns[section].title;
        return {};
    }
    void resetAll()
    {
        // Zeroed first, because after the reset the view asks for the row count again and must get
        // all stored rows. A count left over would hide the last rows and announce them a second
        // time later.
        g->m_unannounced = 0;
        beginResetModel();
        endResetModel();
    }
    void rowsReordered()
    {
        // The persistent indexes are not remapped, so cursor and selection stay at their row
        // numbers while the records change under them. sortBy moves the cursor after its record
        // once this returns.
        emit layoutAboutToBeChanged();
        emit layoutChanged();
    }
    // Opens Qt's protected insert calls to the grid, which writes to the store itself. Each begin
    // needs its appendEnd.
    void appendBegin(int first, int last) { beginInsertRows({}, first, last); }
    void appendEnd() { endInsertRows(); }

private:
    DataGrid *g;
};

// ---------------------------------------------------------------- cells

// Paints a plain cell: its background as the style draws it, then its text
// laid out once and kept, so that a painting of the grid lays out each
// text it has not shown before once (not three times, as the general item
// painting does to measure, place and elide it) and one it has shown not at
// all. Check and edit cells, and texts of more than one line, are painted
// as usual.
class GridCellPainter : public QStyledItemDelegate {
public:
    explicit GridCellPainter(DataGrid *grid, GridModel *model) : QStyledItemDelegate(grid), g(grid), m(model) {}

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int column = index.column();
        if (!index.isValid() || m->isCheckColumn(column) || m->isEditColumn(column)) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        const QString text = g->displayText(index.row(), column);
        if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        const QWidget *widget = option.widget;
        const QStyle *style = widget ? widget->style() : QApplication::style();
        QStyleOptionViewItem opt = option;
        opt.index = index;
        // Text and alignment go into the option because the style works out the focus rectangle
        // further down from them, although the text is painted here.
        opt.features |= QStyleOptionViewItem::HasDisplay;
        opt.text = text;
        const Qt::Alignment align(m->data(index, Qt::TextAlignmentRole).toInt());
        opt.displayAlignment = align;
        // The view uses one painter for all its cells, so the clip, pen and font set here must be
        // undone by the restore at the end.
        p->save();
        p->setClipRect(opt.rect);
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, p, widget);
        if (!text.isEmpty()) {
            // Disabled wins over inactive. An enabled cell in a window without the focus takes the
            // inactive colours, which may differ for a selected row.
            QPalette::ColorGroup cg = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
            if (cg == QPalette::Normal && !(opt.state & QStyle::State_Active))
                cg = QPalette::Inactive;
            p->setPen(opt.palette.color(cg, opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
            p->setFont(opt.font);
            // The space the general item painting leaves at both sides. widenForWholeText counts
            // with the same sum; change one without the other and columns widened for their whole
            // text get cut again.
            const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
            const QRect area = opt.rect.adjusted(margin, 0, -margin, 0);
            // The reference points into the cache and holds until the next call of laidOut, which
            // may empty it.
            const QStaticText &laid = laidOut(text, opt.font);
            const QSizeF size = laid.size();
            if (size.width() > area.width()) {
                // Too wide: cut with an ellipsis where the view wants it.
                const QString cut = opt.fontMetrics.elidedText(text, opt.textElideMode, area.width());
                p->drawText(area, int(align), cut);
            } else {
                // QRect::right() is the last pixel inside, hence the + 1. An area from 3 with a
                // width of 94 has right() 96, so a text 40 wide starts at 57 and ends flush with
                // the edge.
                const qreal x = align.testFlag(Qt::AlignRight) ? area.right() + 1 - size.width()
                                : align.testFlag(Qt::AlignHCenter) ? area.left() + (area.width() - size.width()) / 2
                                                           : area.left();
                const qreal y = area.top() + (area.height() - size.height()) / 2;
                // The top is rounded down to a whole pixel: a text 16 high in a row of 21 would
                // start at 2.5 and starts at 2, so its lines do not blur between two pixel rows.
                p->drawStaticText(QPointF(x, std::floor(y)), laid);
            }
        }
        // Drawn last, so that the frame lies over background and text.
        if (opt.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            // Assigns just the base part that both option types share, such as state, rectangle
            // and palette.
            focus.QStyleOption::operator=(opt);
            focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &opt, widget);
            focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
            const QPalette::ColorGroup fg = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
            focus.backgroundColor =
                opt.palette.color(fg, opt.state & QStyle::State_Selected ? QPalette::Highlight : QPalette::Window);
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, p, widget);
        }
        p->restore();
    }

private:
    // The text laid out in the font, kept for the next painting (a few
    // thousand texts; a new font starts afresh).
    const QStaticText &laidOut(const QString &text, const QFont &font) const
    {
        // The cache is keyed by the text alone, so its entries are right for one font at a time.
        // Cells that alternate between two fonts would empty it at every change.
        if (font != m_font) {
            m_laid.clear();
            m_font = font;
        }
        auto it = m_laid.find(text);
        if (it == m_laid.end()) {
            // When full, the cache is dropped whole instead of text by text; what is still on
            // screen is laid out once more at its next painting.
            if (m_laid.size() >= 8192)
                m_laid.clear();
            QStaticText t(text);
            // Left to guess the format, QStaticText could take a cell that holds something like
            // <b> for rich text and swallow the tags.
            t.setTextFormat(Qt::PlainText);
            t.setPerformanceHint(QStaticText::AggressiveCaching);
            // Laid out now with the cell's font, because paint asks for the size before it draws.
            t.prepare(QTransform(), font);
            it = m_laid.insert(text, t);
        }
        return it.value();
    }

    DataGrid *g;
    GridModel *m;
    // Mutable since paint is const; the cache changes how fast a cell is drawn, not what it shows.
    mutable QFont m_font;
    mutable QHash<QString, QStaticText> m_laid;
};

// ---------------------------------------------------------------- footer

class GridFooter : public QWidget {
public:
    explicit GridFooter(DataGrid *grid) : QWidget(grid), g(grid)
    {
        setObjectName(QStringLiteral("GridFooter"));
        setFixedHeight(fontMetrics().height() + 8);
    }

protected:
    // Draws each sum under its column from the header's present geometry and keeps no positions.
    // Whatever moves or resizes a section must therefore ask for a repaint, as the connections in
    // the grid's constructor do.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Button));
        QHeaderView *h = g->m_view->horizontalHeader();
        // Where the view's cells begin, in the footer's own coordinates: both origins are mapped
        // into the grid and subtracted. With row titles 40 pixels wide and the footer at the
        // grid's left edge this is 40.
        const int x0 = g->m_view->viewport()->mapTo(g, QPoint(0, 0)).x() - mapTo(g, QPoint(0, 0)).x();
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, 0, width(), 0);
        for (int i = 0; i < g->m_columns.size(); ++i) {
            if (h->isSectionHidden(i))
                continue;
            // Asked by the column's number in the list, so a column the user has moved keeps its
            // sum under it. The header's answer already allows for horizontal scrolling.
            const QRect r(x0 + h->sectionViewportPosition(i), 0, h->sectionSize(i), height());
            p.setPen(palette().color(QPalette::Mid));
            p.drawLine(r.right(), 0, r.right(), height());
            const QString t = g->footerText(i);
            if (t.isEmpty())
                continue;
            p.setPen(palette().color(QPalette::ButtonText));
            p.drawText(r.adjusted(2, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, t);
        }
    }

private:
    DataGrid *g;
};

// ---------------------------------------------------------------- scroll bars

// A scroll bar that keeps its last painting while nothing it shows has
// changed (size, range, position, state, palette, style): the style's
// gradients are drawn again only then, in bands of a few dozen lines, and
// put back band by band, each small enough for the paint engine to fill it
// itself instead of handing it to helper threads and waiting for them. A
// bar under the mouse or being dragged paints as usual.
class GridScrollBar : public QScrollBar {
public:
    GridScrollBar(Qt::Orientation orientation, QWidget *parent) : QScrollBar(orientation, parent) {}

protected:
    void paintEvent(QPaintEvent *e) override
    {
        // Hovering and dragging light up single parts of the bar, which the kept pictures do not
        // show. The pictures stay untouched and serve again once the mouse is gone.
        if (underMouse() || isSliderDown()) {
            QScrollBar::paintEvent(e);
            return;
        }
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        opt.subControls = QStyle::SC_All;
        // Shown does not compare the active parts, so the kept pictures must be drawn without one.
        opt.activeSubControls = QStyle::SC_None;
        const qreal ratio = devicePixelRatioF();
        // Filled by position: the values must stand in the order of the fields in Shown.
        const Shown shown{opt.rect.size(), ratio,         opt.minimum,  opt.maximum,
                          opt.sliderPosition, opt.pageStep, int(opt.state), opt.upsideDown,
                          opt.palette.cacheKey(), style()};
        // The style draws the bar into pictures of one band each, clipped
        // to the band: its fills and lines are then cut at the band's
        // edges (a long line along a horizontal bar too), so that none of
        // them goes to the helper threads either.
        const int h = opt.rect.height();
        if (m_bands.empty() || !(shown == m_shown)) {
            m_bands.clear();
            // A bar 150 lines high gives bands from 0, 64 and 128 with heights of 64, 64 and 22.
            for (int y = 0; y < h; y += kBand) {
                const QSize size(opt.rect.width(), qMin(kBand, h - y));
                // The picture is measured in device pixels: 16 by 64 at a ratio of 1.25 becomes 20
                // by 80. Setting the ratio on it afterwards lets the drawing go on in the bar's
                // own units.
                QPixmap band((QSizeF(size) * ratio).toSize());
                band.setDevicePixelRatio(ratio);
                // A new pixmap holds undefined pixels, which would show wherever the style paints
                // nothing.
                band.fill(Qt::transparent);
                QPainter pp(&band);
                // Shifts the drawing so that the style can draw the whole bar at its usual place
                // while this band's lines land in the picture. The clip comes after the shift and
                // is therefore given in the bar's coordinates.
                pp.translate(0, -y);
                pp.setClipRect(QRect(QPoint(0, y), size));
                style()->drawComplexControl(QStyle::CC_ScrollBar, &opt, &pp, this);
                m_bands.push_back(std::move(band));
            }
            m_shown = shown;
        }
        QPainter p(this);
        for (int i = 0; i < static_cast<int>(m_bands.size()); ++i) {
            const QRect r(0, i * kBand, width(), qMin(kBand, h - i * kBand));
            // Bands outside the region to be repainted are left out.
            if (e->region().intersects(r))
                p.drawPixmap(r.topLeft(), m_bands[static_cast<size_t>(i)]);
        }
    }

private:
    // All that decides how a resting bar looks. Anything new that changes its look must be added
    // here, in the comparison and where paintEvent fills it, or an old picture stays on screen.
    struct Shown {
        QSize size;
        qreal ratio = 0;
        int minimum = 0, maximum = 0, position = 0, pageStep = 0, state = 0;
        bool upsideDown = false;
        qint64 palette = 0;
        // Compared as an address and not followed, so it does no harm if that style is gone.
        const QStyle *style = nullptr;
        bool operator==(const Shown &o) const
        {
            return size == o.size && ratio == o.ratio && minimum == o.minimum && maximum == o.maximum &&
                   position == o.position && pageStep == o.pageStep && state == o.state &&
                   upsideDown == o.upsideDown && palette == o.palette && style == o.style;
        }
    };
    // Lines a band: under the 96 from which the paint engine hands a fill
    // to its helper threads.
    static constexpr int kBand = 64;
    // Means something only while m_bands is not empty.
    Shown m_shown;
    std::vector<QPixmap> m_bands;  // the bar's painting, band by band from the top
};

// ---------------------------------------------------------------- column titles

// The style of a grid's column titles. Fusion draws a title's background
// once for each size into a cached picture of the title's whole width, with
// lines along its top and bottom; a line of 96 pixels or more the paint
// engine hands to its helper threads and waits for them, and a clip on the
// header's painter does not reach into the style's picture. This style has
// a wide title's background drawn in strips of 64 pixels, side by side:
// Fusion's background changes from line to line only, not along the title,
// so the strips are the background drawn whole, the strips before the last
// drawn as a title with nothing at its right edge (the last one shows the
// title's own edge).
class GridHeaderStyle : public QProxyStyle {
public:
    // QProxyStyle takes over the base style and deletes it with itself.
    explicit GridHeaderStyle(QStyle *base) : QProxyStyle(base) {}

    // For the style the program runs with, when it is Fusion; null otherwise.
    static GridHeaderStyle *forApplication()
    {
        const QString name = QApplication::style()->name();
        if (name.compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
            return nullptr;
        // A fresh style of the same name, since the proxy will own its base and the application's
        // own style must not be handed over.
        QStyle *base = QStyleFactory::create(name);
        return base ? new GridHeaderStyle(base) : nullptr;
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        const auto *header = qstyleoption_cast<const QStyleOptionHeader *>(option);
        // The limit is 96 pixels: a title of 95 is drawn in one go, one of 96 in strips of 64 and
        // 32.
        if (element != CE_HeaderSection || !header || header->orientation != Qt::Horizontal ||
            option->rect.width() < kStrip + kStrip / 2) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // The option is copied as the type it really is. Copied as a plain header option, a V2 one
        // would lose the fields it adds, and the style would not see them. A copy is needed
        // because each strip changes its rectangle and position.
        if (const auto *v2 = qstyleoption_cast<const QStyleOptionHeaderV2 *>(option))
            drawInStrips(QStyleOptionHeaderV2(*v2), painter, widget);
        else
            drawInStrips(QStyleOptionHeader(*header), painter, widget);
    }

private:
    // Pixels a strip: under the 96 from which a line goes to the helper threads.
    static constexpr int kStrip = 64;

    template <class Option>
    void drawInStrips(Option strip, QPainter *painter, const QWidget *widget) const
    {
        // Both are saved first, because the loop overwrites them in the strip.
        const QRect whole = strip.rect;
        const QStyleOptionHeader::SectionPosition position = strip.position;
        for (int x = whole.left(); x <= whole.right();) {
            // The last strip takes what is left of the width, less than
            // one and a half strips.
            const bool last = whole.right() + 1 - x < kStrip + kStrip / 2;
            // A title 200 wide gives strips of 64, 64 and 72: with 72 left the rest is under 96
            // and is taken whole. The last strip is thus from 32 to 95 wide, not a sliver.
            const int w = last ? whole.right() + 1 - x : kStrip;
            strip.rect = QRect(x, whole.top(), w, whole.height());
            strip.position = last ? position : QStyleOptionHeader::End;
            QProxyStyle::drawControl(CE_HeaderSection, &strip, painter, widget);
            x += w;
        }
    }
};

// ---------------------------------------------------------------- grid

DataGrid::DataGrid(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DBGridEh1"));
    m_model = new GridModel(this);
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("GridView"));
    // The bars are replaced before the connections below are made, because the view deletes the
    // bar it had, and a connection to it would go too.
    m_view->setVerticalScrollBar(new GridScrollBar(Qt::Vertical, m_view));
    m_view->setHorizontalScrollBar(new GridScrollBar(Qt::Horizontal, m_view));
    m_view->setModel(m_model);
    // A view does not own its delegate; the grid does, as the delegate's parent.
    m_view->setItemDelegate(new GridCellPainter(this, m_model));
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setAlternatingRowColors(false);
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    QHeaderView *h = m_view->horizontalHeader();
    if (GridHeaderStyle *titles = GridHeaderStyle::forApplication()) {
        // setStyle does not take the style over either, so the header is made its parent and
        // deletes it.
        titles->setParent(h);
        h->setStyle(titles);
    }
    h->setSectionsMovable(true);
    h->setSectionsClickable(true);
    h->setSortIndicatorShown(false);
    h->setHighlightSections(false);
    // Hidden until applyColumnLayout finds a column with a footer sum.
    m_footer = new GridFooter(this);
    m_footer->hide();

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(m_view);
    lay->addWidget(m_footer);

    connect(h, &QHeaderView::sectionClicked, this, &DataGrid::titleClicked);
    // Resizing, moving and scrolling change the places the footer draws by.
    auto repaintFooter = [this] { m_footer->update(); };
    connect(h, &QHeaderView::sectionResized, this, repaintFooter);
    connect(h, &QHeaderView::sectionMoved, this, repaintFooter);
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaintFooter);
    // The selection model is made by setModel, so this must come after it. Losing the current row
    // is reported as -1.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &cur, const QModelIndex &) { emit currentRowChanged(cur.isValid() ? cur.row() : -1); });
    // A double-click on a row is a command: through the door.
    onDoubleClick(m_view, this, [this](const QModelIndex &i) {
        if (i.isValid())
            emit rowDoubleClicked(i.row());
    });
}

DataGrid::~DataGrid() = default;

QAbstractItemModel *DataGrid::model() const { return m_model; }

QString DataGrid::formName() const
{
    if (!m_formName.isEmpty())
        return m_formName;
    return window() ? window()->objectName() : QString();
}

// ---- data

void DataGrid::open(const QString &sql, const db::Params &params, db::Database *db)
{
    // No database given means the application's.
    db::Database &d = db ? *db : appDb();
    QSqlQuery q = d.exec(sql, params);
    m_sql = sql;
    m_params = params;
    // Kept as given, null included, so that reopen asks for the application's database anew
    // instead of holding its address.
    m_db = db;
    loadFrom(q, &d);
}

// Runs the last opened statement again with the same parameters and puts cursor and sort back.
// Without a statement it does nothing.
void DataGrid::reopen()
{
    if (m_sql.isEmpty())
        return;
    // Read before the store is emptied, since an empty grid answers -1. It is a row number, not a
    // record; afterLoad limits it to the rows there are.
    const int keep = currentRow();
    const QString sortField = m_sortField;
    const Qt::SortOrder order = m_sortOrder;
    db::Database &d = m_db ? *m_db : appDb();
    QSqlQuery q = d.exec(m_sql, m_params);
    QStringList fields;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        fields << d.fieldName(rec.fieldName(i));
    m_fields = fields;
    m_store.reset(static_cast<int>(fields.size()));
    m_order.clear();
    while (q.next())
        m_store.appendFrom(q);
    // The new rows are in the order of the result, so the old sort no longer describes them.
    // sortBy sets it again below, if the field still exists.
    m_sortField.clear();
    afterLoad(keep);
    if (!sortField.isEmpty() && hasField(sortField))
        sortBy(sortField, order);
}

void DataGrid::loadFrom(QSqlQuery &query, db::Database *db)
{
    // Field names pass through a database's fieldName() where one is at hand. A grid can also be
    // filled with none set, and then shows the names as the query gives them.
    db::Database *d = db ? db : (hasAppDb() ? &appDb() : nullptr);
    QStringList fields;
    const QSqlRecord rec = query.record();
    for (int i = 0; i < rec.count(); ++i)
        fields << (d ? d->fieldName(rec.fieldName(i)) : rec.fieldName(i));
    m_fields = fields;
    m_store.reset(static_cast<int>(fields.size()));
    m_order.clear();
    // An inactive query, or one that is not a SELECT, leaves a grid with its fields, if any, and
    // no rows.
    if (query.isActive() && query.isSelect()) {
        // A query that has already been moved is wound back so that no row is missed. A
        // forward-only one cannot be: standing on its third row, it gives the rows from the fourth
        // on.
        if (query.at() != QSql::BeforeFirstRow && !query.isForwardOnly())
            query.seek(QSql::BeforeFirstRow);
        while (query.next())
            m_store.appendFrom(query);
    }
    m_sortField.clear();
    afterLoad(0);
}

void DataGrid::loadFrom(QSqlQueryModel *model)
{
    // QSqlQueryModel fetches its rows in blocks, so rowCount() is the full number only after the
    // last fetch.
    while (model->canFetchMore())
        model->fetchMore();
    QStringList fields;
    const QSqlRecord rec = model->record();
    db::Database *d = hasAppDb() ? &appDb() : nullptr;
    for (int i = 0; i < rec.count(); ++i)
        fields << (d ? d->fieldName(rec.fieldName(i)) : rec.fieldName(i));
    QList<QVariantList> rows;
    for (int r = 0; r < model->rowCount(); ++r) {
        const QSqlRecord row = model->record(r);
        QVariantList vals;
        for (int i = 0; i < row.count(); ++i)
            vals << row.value(i);
        rows << vals;
    }
    loadStore(fields, rows);
    m_sortField.clear();
    afterLoad(0);
}

// Replaces fields and rows without telling the view. The caller follows with afterLoad, or, as
// loadFields does, leaves that to showLoaded.
void DataGrid::loadStore(const QStringList &fields, const QList<QVariantList> &rows)
{
    m_fields = fields;
    m_store.reset(static_cast<int>(fields.size()));
    m_order.clear();
    // loadFields does not go through afterLoad, so what was added up from the old rows must be
    // dropped here too.
    m_sums.clear();
    m_units = {};
    m_kinds = {};
    for (const QVariantList &r : rows)
        m_store.appendRow(r);
}

void DataGrid::setRows(const QStringList &fieldNames, const QList<QVariantList> &rows)
{
    loadStore(fieldNames, rows);
    m_sortField.clear();
    afterLoad(0);
}

void DataGrid::setStore(const QStringList &fieldNames, RowStore rows)
{
    // Fields and store belong together by position: the field at place i is read from the store's
    // column i.
    m_fields = fieldNames;
    m_store = std::move(rows);
    m_order.clear();
    m_sortField.clear();
    afterLoad(0);
}

void DataGrid::loadFields(const QStringList &fieldNames)
{
    // First step of a load in slices. While m_fresh is set, appendRowsOf just stores its rows,
    // with no sums and nothing counted as unannounced; showLoaded then shows them all in one
    // reset.
    loadStore(fieldNames, {});
    m_sortField.clear();
    m_fresh = true;
}

void DataGrid::showLoaded()
{
    m_fresh = false;
    afterLoad(0);
}

int DataGrid::appendFrom(QSqlQuery &query, int maxRows, qint64 maxNsecs, bool *ended)
{
    // There is no readiness test here, so a slice can wait in next() for a slow row beyond its
    // time limit.
    return appendRowsOf([&query] { return query.next(); }, [this, &query] { m_store.appendFrom(query); }, maxRows,
                        maxNsecs, ended);
}

int DataGrid::appendFrom(db::RowReader &reader, int maxRows, qint64 maxNsecs, bool *ended)
{
    // A slice with a time limit stops at a row that has not come yet
    // rather than wait for it.
    std::function<bool(qint64)> ready;
    if (maxNsecs > 0)
        ready = [&reader](qint64 nsecs) { return reader.waitRow(nsecs); };
    // Kept apart from the caller's flag, which may be null, because the check after the slice can
    // still turn it to true.
    bool atEnd = false;
    const int n = appendRowsOf([&reader] { return reader.next(); }, [this, &reader] { m_store.appendFrom(reader); },
                               maxRows, maxNsecs, &atEnd, ready);
    // A slice that stops at its row count where the reader knows its last
    // row ends the result: nothing is left to look for at a later turn.
    if (!atEnd && reader.atLastRow())
        atEnd = !reader.next();
    if (ended)
        *ended = atEnd;
    return n;
}

int DataGrid::appendRowsOf(const std::function<bool()> &next, const std::function<void()> &take, int maxRows,
                           qint64 maxNsecs, bool *ended, const std::function<bool(qint64)> &ready)
{
    // Reads one slice: next() moves on, take() stores the row. A negative maxRows means no row
    // limit, and a maxNsecs of 0 or less no time limit. Returns the number of rows taken.
    QElapsedTimer clock;
    clock.start();
    bool atEnd = false;
    int n = 0;
    std::exception_ptr failure;
    try {
        while (maxRows < 0 || n < maxRows) {
            // Gets the time left of the slice, not below 0: with 5 of 20 ms gone, a row may take
            // 15 ms to come. Leaving here does not set atEnd, so the caller knows to come back.
            if (ready && !ready(qMax<qint64>(0, maxNsecs - clock.nsecsElapsed())))
                break;
            if (!next()) {
                atEnd = true;
                break;
            }
            take();
            // An empty m_order means the rows show as stored. In a sorted grid the new row goes to
            // the end of the order and is not sorted in.
            if (!m_order.empty())
                m_order.push_back(rowCount() - 1);
            ++n;
            // The clock is asked every 64 rows, after the footer's sums have
            // taken them (within the slice's time).
            if ((n & 63) == 0) {
                if (!m_fresh)
                    addRowsToSums();
                // Time ends a slice at multiples of 64 rows: if the limit passes at row 70 and
                // rows keep coming, it stops at 128.
                if (maxNsecs > 0 && clock.nsecsElapsed() >= maxNsecs)
                    break;
            }
        }
    } catch (...) {
        // The rows read before the failure are shown; then it is reported.
        failure = std::current_exception();
        // A failed result counts as ended, so that a caller that goes by the flag does not ask it
        // for more.
        atEnd = true;
    }
    // Set before the failure is thrown on, so the caller has the flag in that case too.
    if (ended)
        *ended = atEnd;
    if (!m_fresh) {
        // The footer's sums take the slice's last rows now, not all the
        // rows held in the painting after the last slice.
        if (n > 0)
            addRowsToSums();
        m_unannounced += n;
        // A slice in the middle of a result waits for the next one unless
        // the view shows no row yet or last heard of new rows a while ago.
        constexpr qint64 kAnnounceNsecs = 250'000'000;
        // The rows the view already knew before this slice.
        const int shown = rowCount() - m_unannounced;
        // With slices ending 100, 200 and 260 ms after the last announcement, the first two wait
        // and the third announces the rows of all three at once. A call without a time limit
        // announces straight away.
        if (m_unannounced > 0 && (maxNsecs <= 0 || atEnd || shown == 0 || !m_announcedAt.isValid() ||
                                  m_announcedAt.nsecsElapsed() >= kAnnounceNsecs))
            announceRows();
    }
    if (failure)
        std::rethrow_exception(failure);
    return n;
}

int DataGrid::fieldOfColumn(int column) const
{
    // The field of each column is looked up once and kept. A changed number of columns is the one
    // sign of age tested here, so code that replaces fields or columns must clear the list itself,
    // as afterLoad and setColumns do. A column without a field keeps -1.
    if (m_columnFields.size() != m_columns.size()) {
        m_columnFields.clear();
        for (const GridColumn &c : m_columns)
            m_columnFields << fieldIndex(c.fieldName);
    }
    return column >= 0 && column < m_columnFields.size() ? m_columnFields[column] : -1;
}

void DataGrid::clear()
{
    // The statement of the last open() is left alone, so reopen can fill the grid again.
    m_fields.clear();
    m_store.reset(0);
    m_order.clear();
    m_sortField.clear();
    afterLoad(0);
}

void DataGrid::afterLoad(int keepRow)
{
    // Common end of every load. Fields and store must be in place before it runs, and signals go
    // out at the end, when a handler can already read the new rows.
    m_view->horizontalHeader()->setSortIndicatorShown(false);
    m_columnFields.clear();
    // Sums, units and kinds remember how far into the store they have read, so they must start
    // over with new rows.
    m_sums.clear();
    m_units = {};
    m_kinds = {};
    m_footerPending = false;
    m_fresh = false;
    // Columns set for the next result are taken here, together with its rows. Remembered, because
    // the signal for them comes last.
    const bool columnsTaken = m_nextColumns.has_value();
    if (columnsTaken) {
        m_columns = std::move(*m_nextColumns);
        m_nextColumns.reset();
        m_ownColumns = true;
    }
    // Without columns of its own the grid makes one for each field, titled with the field's name.
    if (!m_ownColumns) {
        QList<GridColumn> cols;
        for (const QString &f : m_fields) {
            GridColumn c;
            c.fieldName = f;
            c.title = f;
            cols << c;
        }
        m_columns = cols;
        // Reset before layout: the header has a section for each new column only after the model
        // was reset, and the layout sizes and hides those sections.
        m_model->resetAll();
        applyColumnLayout();
    } else {
        m_model->resetAll();
        applyColumnLayout();
    }
    // A kept row beyond the end goes to the last one, 40 of 12 rows to 11, and -1 goes to 0. An
    // empty grid reports -1 itself, so that listeners let go of the old record.
    if (rowCount() > 0)
        setCurrentRow(std::clamp(keepRow, 0, rowCount() - 1));
    else
        emit currentRowChanged(-1);
    // Sums handed in for the old result end here, so setFooterSums belongs after a load, not
    // before it.
    m_footerSums.clear();
    m_footer->update();
    emit dataReloaded();
    if (columnsTaken)
        emit columnsChanged();
}

// Tells the view of the rows that are stored but not yet shown to it.
void DataGrid::announceRows()
{
    if (m_unannounced <= 0)
        return;
    // With 500 rows stored and 64 waiting, rows 436 to 499 are announced.
    const int first = rowCount() - m_unannounced;
    const int last = rowCount() - 1;
    // Zeroed before the signals, so that a view asking for the row count while it handles them
    // gets the new one, and setCurrentRow below does not come back in here.
    m_unannounced = 0;
    m_model->appendBegin(first, last);
    m_model->appendEnd();
    m_announcedAt.start();
    widenForWholeText(first, last);
    // The view had no rows until now, so the cursor goes to the first one.
    if (first == 0)
        setCurrentRow(0);
    m_footer->update();
}

void DataGrid::appendRows(const QList<QVariantList> &rows)
{
    if (rows.isEmpty())
        return;
    // Rows of an earlier slice must be told first, or the numbers of this insert would not join on
    // to those the view knows.
    announceRows();
    const bool wasEmpty = rowCount() == 0;
    const int first = rowCount();
    m_model->appendBegin(first, first + static_cast<int>(rows.size()) - 1);
    for (const QVariantList &r : rows) {
        m_store.appendRow(r);
        // Appended rows come last in a sorted grid as well; they are not sorted in.
        if (!m_order.empty())
            m_order.push_back(rowCount() - 1);
    }
    m_model->appendEnd();
    widenForWholeText(first, rowCount() - 1);
    if (wasEmpty)
        setCurrentRow(0);
    m_footer->update();
}

void DataGrid::setFooterSums(const QHash<QString, FooterSum> &sums)
{
    // Replaces the sums handed in before. The names are kept in lower case because takenSum looks
    // them up so. A field given here is no longer summed from the stored rows.
    m_footerSums.clear();
    for (auto it = sums.cbegin(); it != sums.cend(); ++it)
        m_footerSums.insert(it.key().toLower(), it.value());
    m_footer->update();
}

void DataGrid::setFooterPending(bool pending)
{
    if (m_footerPending == pending)
        return;
    m_footerPending = pending;
    m_footer->update();
}

// Shows a sort without doing one, for rows that already come in that order. The field is noted
// too, because titleClicked reads it to decide the next direction.
void DataGrid::setSortMarker(const QString &fieldName, Qt::SortOrder order)
{
    const int f = fieldIndex(fieldName);
    m_sortField = f >= 0 ? m_fields[f] : fieldName;
    m_sortOrder = order;
    const int col = columnIndex(fieldName);
    QHeaderView *h = m_view->horizontalHeader();
    h->setSortIndicatorShown(col >= 0);
    if (col >= 0)
        h->setSortIndicator(col, order);
}

int DataGrid::fieldIndex(const QString &fieldName) const
{
    // Case does not count, and of two fields with the same name the first is found.
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int DataGrid::rowCount() const { return m_store.rowCount(); }

// Takes the row as shown. An unknown field or a row out of range gives an invalid QVariant, which
// a caller cannot tell from a missing value.
QVariant DataGrid::value(int row, const QString &fieldName) const
{
    const int f = fieldIndex(fieldName);
    if (f < 0 || row < 0 || row >= rowCount())
        return {};
    return m_store.value(stored(row), f);
}

QVariantList DataGrid::rowValues(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    QVariantList out;
    out.reserve(m_fields.size());
    for (int f = 0; f < m_fields.size(); ++f)
        out << m_store.value(stored(row), f);
    return out;
}

int DataGrid::currentRow() const
{
    if (rowCount() == 0)
        return -1;
    const QModelIndex i = m_view->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void DataGrid::setCurrentRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    // The model gives no valid index for a row it has not announced, so waiting rows are told
    // first.
    if (row >= rowCount() - m_unannounced)
        announceRows();
    int col = 0;
    // The first visible column from the left, so that the cursor does not land in a hidden one.
    const QList<int> vis = visualColumns(true);
    if (!vis.isEmpty())
        col = vis.first();
    if (m_columns.isEmpty()) {
        // No column to put the cursor on: remember the row through the vertical index.
        m_view->selectionModel()->clearCurrentIndex();
        return;
    }
    m_view->setCurrentIndex(m_model->index(row, col));
}

QVariant DataGrid::currentValue(const QString &fieldName) const { return value(currentRow(), fieldName); }

// ---- columns

void DataGrid::setColumns(const QList<GridColumn> &columns)
{
    // Columns still waiting for the next result are dropped, or the next load would replace the
    // ones set here.
    m_nextColumns.reset();
    // Read before the reset, which clears the view's current index.
    const int keep = currentRow();
    m_columns = columns;
    // Cleared by hand, because a new list of the same length would not be noticed by
    // fieldOfColumn. The sums may stay, as they are held by field and not by column.
    m_columnFields.clear();
    m_ownColumns = true;
    m_model->resetAll();
    applyColumnLayout();
    if (keep >= 0)
        setCurrentRow(keep);
    else if (rowCount() > 0)
        setCurrentRow(0);
    m_footer->update();
    emit columnsChanged();
}

// Kept aside until the next load, so that the old rows stay under their old columns until both are
// replaced.
void DataGrid::setColumnsForNextResult(const QList<GridColumn> &columns) { m_nextColumns = columns; }

void DataGrid::resetColumns()
{
    m_nextColumns.reset();
    m_ownColumns = false;
    // afterLoad makes a column for each field again. It also drops sums that were handed in and
    // sends dataReloaded, though the rows are the same.
    afterLoad(currentRow());
    emit columnsChanged();
}

void DataGrid::applyColumnLayout()
{
    QHeaderView *h = m_view->horizontalHeader();
    // A new column list starts in its own order.
    for (int v = 0; v < h->count(); ++v) {
        // Puts section v at place v, from left to right. If the screen shows 2, 0, 1, the first
        // turn makes it 0, 2, 1 and the second 0, 1, 2. Places before v are already right and are
        // not disturbed.
        const int from = h->visualIndex(v);
        if (from != v && from >= 0)
            h->moveSection(from, v);
    }
    for (int i = 0; i < m_columns.size(); ++i) {
        h->resizeSection(i, m_columns[i].width);
        m_view->setColumnHidden(i, !m_columns[i].visible);
    }
    // Comes after the loop, which sets every column back to the width in the list.
    widenForWholeText(0, rowCount() - 1);
    m_footer->setVisible(footerVisible());
}

int DataGrid::columnIndex(const QString &fieldName) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Gives the column as the user has left it, with the width and visibility on screen and not those
// first set.
GridColumn DataGrid::column(int index) const
{
    if (index < 0 || index >= m_columns.size())
        return {};
    GridColumn c = m_columns[index];
    // A hidden section has size 0; the width from the list is then kept.
    const int w = m_view->horizontalHeader()->sectionSize(index);
    if (w > 0)
        c.width = w;
    c.visible = !m_view->isColumnHidden(index);
    return c;
}

void DataGrid::setColumnVisible(int index, bool visible)
{
    if (index < 0 || index >= m_columns.size())
        return;
    m_columns[index].visible = visible;
    m_view->setColumnHidden(index, !visible);
    if (visible) {
        // A column shown again takes the width in the list, not the one it was last dragged to,
        // and is then widened if its text must show whole.
        m_view->horizontalHeader()->resizeSection(index, m_columns[index].width);
        widenForWholeText(0, rowCount() - 1);
    }
    m_footer->update();
}

void DataGrid::setColumnWidth(int index, int width)
{
    if (index < 0 || index >= m_columns.size())
        return;
    // Noted for a hidden column too; setColumnVisible uses it when the column comes back.
    m_columns[index].width = width;
    if (!m_view->isColumnHidden(index))
        m_view->horizontalHeader()->resizeSection(index, width);
}

void DataGrid::setColumnTitle(int index, const QString &title)
{
    if (index < 0 || index >= m_columns.size())
        return;
    m_columns[index].title = title;
    emit m_model->headerDataChanged(Qt::Horizontal, index, index);
}

// Column numbers in their order on screen, from left to right. The export and the cursor go by
// this list.
QList<int> DataGrid::visualColumns(bool visibleOnly) const
{
    QHeaderView *h = m_view->horizontalHeader();
    QList<int> out;
    for (int v = 0; v < m_columns.size(); ++v) {
        // While the header's sections do not match the column list in number, its places mean
        // nothing for the list, and the list's own order is used.
        const int logical = h->count() == m_columns.size() ? h->logicalIndex(v) : v;
        if (logical < 0)
            continue;
        if (visibleOnly && m_view->isColumnHidden(logical))
            continue;
        out << logical;
    }
    return out;
}

void DataGrid::moveColumn(int index, int visualPosition)
{
    QHeaderView *h = m_view->horizontalHeader();
    // An unknown column gives -1 and is ignored. The move changes the header alone; m_columns
    // keeps its order, so column numbers stay valid.
    const int from = h->visualIndex(index);
    if (from < 0 || visualPosition < 0 || visualPosition >= h->count())
        return;
    h->moveSection(from, visualPosition);
}

// ---- tick column

void DataGrid::setCheckColumn(const QString &fieldName, CheckState checked, CheckToggle toggle)
{
    // Both callbacks get the row as shown, which a sort changes. Ticks should be kept by something
    // that names the record, or they end up on another one.
    m_checkField = fieldName;
    m_checkState = std::move(checked);
    m_checkToggle = std::move(toggle);
    m_model->checksChanged();
}

void DataGrid::refreshChecks() { m_model->checksChanged(); }

// ---- typed column

void DataGrid::setEditableColumn(const QString &fieldName, CellAccept accept)
{
    m_editField = fieldName;
    m_editAccept = std::move(accept);
    // The triggers hold for the whole view; it is the model's flags() that limits editing to the
    // one column.
    m_view->setEditTriggers(m_editAccept ? QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                                               QAbstractItemView::AnyKeyPressed
                                         : QAbstractItemView::NoEditTriggers);
}

// Changes one stored value. In a sorted grid the row keeps its place until the next sort, even if
// the sorted field was changed.
void DataGrid::setValue(int row, const QString &fieldName, const QVariant &value)
{
    const int f = fieldIndex(fieldName);
    if (row < 0 || row >= rowCount() || f < 0)
        return;
    // dataChanged needs an index the view knows, and a waiting row has none.
    announceRows();
    m_store.setValue(stored(row), f, value);
    // The sums of the changed column are taken again over all rows.
    m_sums.remove(f);
    // Both remember rows they have already looked at, and the changed one may be among them.
    m_units = {};
    m_kinds = {};
    const int c = columnIndex(fieldName);
    if (c >= 0)
        emit m_model->dataChanged(m_model->index(row, c), m_model->index(row, c));
}

// ---- footer and sorting

const FooterSum *DataGrid::takenSum(const QString &fieldName) const
{
    // Null sends the caller on to the stored rows. This is decided field by field, so handed-in
    // and added-up sums can stand side by side in one footer.
    if (m_footerSums.isEmpty())
        return nullptr;
    const auto it = m_footerSums.constFind(fieldName.toLower());
    return it == m_footerSums.cend() ? nullptr : &*it;
}

const RowStore::RunningSum *DataGrid::heldSum(const QString &fieldName) const
{
    const int f = fieldIndex(fieldName);
    if (f < 0)
        return nullptr;
    // A field asked for the first time gets an empty sum here, and addToSum brings it up to the
    // rows now stored. The pointer returned leads into m_sums, so use it before m_sums changes.
    RowStore::RunningSum &s = m_sums[f];
    m_store.addToSum(s, f);
    return &s;
}

double DataGrid::sum(const QString &fieldName) const
{
    if (const FooterSum *taken = takenSum(fieldName))
        return taken->number;
    const RowStore::RunningSum *held = heldSum(fieldName);
    return held ? held->value() : 0;
}

std::optional<Money> DataGrid::exactSum(const QString &fieldName) const
{
    // Looks in the same order as sum(), so that both speak of the same rows. An unknown field
    // gives a default Money, as sum() gives 0.
    if (const FooterSum *taken = takenSum(fieldName))
        return taken->amount;
    const RowStore::RunningSum *held = heldSum(fieldName);
    return held ? held->exact() : Money();
}

void DataGrid::addRowsToSums() const
{
    // Spreads the adding up over the slices, so that the footer's painting finds little left to
    // do. Quantity columns need the unit check as well, since footerText asks for it before
    // showing their total.
    bool quantity = false;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (!sumsColumn(i))
            continue;
        const int f = fieldOfColumn(i);
        if (f >= 0)
            m_store.addToSum(m_sums[f], f);
        quantity = quantity || m_columns[i].fieldType.compare(QLatin1String("Quantity"), Qt::CaseInsensitive) == 0;
    }
    if (quantity)
        unitsDiffer();
}

bool DataGrid::sumsColumn(int index) const
{
    // The names in m_unsummedFields are in lower case, so the column's name is lowered for the
    // comparison.
    return index >= 0 && index < m_columns.size() && m_columns[index].footerSum &&
           !m_unsummedFields.contains(m_columns[index].fieldName.toLower());
}

void DataGrid::setUnsummedFields(const QStringList &fields)
{
    // Blanks the sums of these fields but leaves their columns' footerSum set; footerVisible looks
    // at that alone, so the footer stays in place.
    m_unsummedFields.clear();
    for (const QString &f : fields)
        m_unsummedFields << f.toLower();
    m_footer->update();
}

void DataGrid::setWholeTextFields(const QStringList &fields)
{
    m_wholeTextFields.clear();
    for (const QString &f : fields)
        m_wholeTextFields << f.toLower();
    // Widens for all rows at once. Taking a field out of the list does not make its column
    // narrower.
    widenForWholeText(0, rowCount() - 1);
}

// Measures just the rows given, so an appended slice costs no more than its own rows.
void DataGrid::widenForWholeText(int firstRow, int lastRow)
{
    if (m_wholeTextFields.isEmpty() || firstRow > lastRow)
        return;
    QHeaderView *h = m_view->horizontalHeader();
    const QFontMetrics fm(m_view->font());
    // The cell's margins as the painter leaves them, and the grid line.
    const int margins =
        2 * (m_view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_view) + 1) + 2;
    for (int c = 0; c < m_columns.size(); ++c) {
        if (!m_wholeTextFields.contains(m_columns[c].fieldName.toLower()) || m_view->isColumnHidden(c))
            continue;
        int widest = 0;
        for (int r = firstRow; r <= lastRow; ++r)
            widest = std::max(widest, fm.horizontalAdvance(displayText(r, c)));
        // Grows a column and does not shrink it, so a width the user has dragged wider is kept.
        if (widest + margins > h->sectionSize(c))
            h->resizeSection(c, widest + margins);
    }
}

void DataGrid::setFooterKindField(const QString &field)
{
    m_kindField = field;
    m_kinds = {};
    m_footer->update();
}

// The text under a column, empty where a total would mislead. The checks come first so that no sum
// is worked out that will not be shown.
QString DataGrid::footerText(int index) const
{
    if (!sumsColumn(index))
        return {};
    if (m_footerPending && m_footerSums.isEmpty())
        return QStringLiteral("统计中…");
    const QString &type = m_columns[index].fieldType;
    // Quantities in different units do not add up to anything, so their total is left blank.
    if (type.compare(QLatin1String("Quantity"), Qt::CaseInsensitive) == 0 && unitsDiffer())
        return {};
    if ((type.compare(QLatin1String("Price"), Qt::CaseInsensitive) == 0 ||
         type.compare(QLatin1String("TotalPrice"), Qt::CaseInsensitive) == 0) &&
        kindsDiffer())
        return {};
    const QString pattern =
        m_columns[index].displayFormat.isEmpty() ? QStringLiteral("0.00") : m_columns[index].displayFormat;
    // The exact amount is preferred; the floating-point sum is used when there is none.
    if (const std::optional<Money> exact = exactSum(m_columns[index].fieldName))
        return formatWithPattern(*exact, pattern);
    return formatWithPattern(sum(m_columns[index].fieldName), pattern);
}

bool DataGrid::unitsDiffer() const
{
    // A count of units handed in with the sums decides, whatever the stored rows say: 1 or less
    // means one unit, 2 or more that they differ.
    if (!m_footerSums.isEmpty()) {
        const auto it = m_footerSums.constFind(unitCountKey());
        if (it != m_footerSums.cend())
            return it->number > 1;
    }
    const int f = fieldIndex(QStringLiteral("ItemUnit"));
    if (f < 0)
        return false;
    // The rows not seen yet.
    UnitsSeen &u = m_units;
    // u.rows remembers how far earlier calls came, so each row is looked at once. For kg, blank,
    // kg, box the first unit is kg, the blank is skipped and the fourth row sets differ, which
    // ends the search until m_units is reset.
    for (; u.rows < m_store.rowCount() && !u.differ; ++u.rows) {
        const QString unit = m_store.value(u.rows, f).toString().trimmed();
        if (unit.isEmpty())
            continue;
        if (u.first.isEmpty())
            u.first = unit;
        else
            u.differ = unit != u.first;
    }
    return u.differ;
}

bool DataGrid::kindsDiffer() const
{
    if (m_kindField.isEmpty())
        return false;
    const int f = fieldIndex(m_kindField);
    if (f < 0)
        return false;
    UnitsSeen &k = m_kinds;
    for (; k.rows < m_store.rowCount() && !k.differ; ++k.rows) {
        const QString kind = m_store.value(k.rows, f).toString();
        // Unlike with units, the first row sets the kind even when it is blank, so a blank
        // followed by a filled one counts as different. The text is not trimmed either.
        if (k.rows == 0)
            k.first = kind;
        else
            k.differ = kind != k.first;
    }
    return k.differ;
}

bool DataGrid::footerVisible() const
{
    return std::any_of(m_columns.cbegin(), m_columns.cend(), [](const GridColumn &c) { return c.footerSum; });
}

void DataGrid::sortBy(const QString &fieldName, Qt::SortOrder order)
{
    const int f = fieldIndex(fieldName);
    if (f < 0)
        return;
    // The new order covers all stored rows, so the view must know all of them before it is told of
    // the change.
    announceRows();
    // The cursor is remembered by its stored row, because its place on screen is about to change.
    const int cur = currentRow();
    const int curStored = cur >= 0 ? stored(cur) : -1;
    // The rows are not moved: the order shown is a permutation of the stored rows.
    std::vector<int> idx = m_order;
    // No order held yet means 0, 1, 2 and so on, the rows as stored.
    if (idx.empty()) {
        idx.resize(static_cast<size_t>(rowCount()));
        std::iota(idx.begin(), idx.end(), 0);
    }
    m_store.sortOrder(idx, f, order == Qt::DescendingOrder);
    int newCur = -1;
    // Looks for the new place of the cursor's record: with the order 2, 0, 1 and stored row 0, it
    // is shown row 1.
    for (size_t i = 0; i < idx.size() && curStored >= 0; ++i)
        if (idx[i] == curStored) {
            newCur = static_cast<int>(i);
            break;
        }
    // From here on m_order gives the stored row for each shown one. It must be in place before the
    // view is told, as the view reads the cells again through it.
    m_order = std::move(idx);
    m_sortField = m_fields[f];
    m_sortOrder = order;
    m_model->rowsReordered();
    const int col = columnIndex(fieldName);
    QHeaderView *h = m_view->horizontalHeader();
    if (col >= 0) {
        h->setSortIndicatorShown(true);
        h->setSortIndicator(col, order);
    }
    if (newCur >= 0)
        setCurrentRow(newCur);
}

void DataGrid::titleClicked(int logicalIndex)
{
    if (logicalIndex < 0 || logicalIndex >= m_columns.size())
        return;
    const QString field = m_columns[logicalIndex].fieldName;
    Qt::SortOrder order = Qt::AscendingOrder;
    // Clicks on one title go ascending, descending, ascending; a click on another starts
    // ascending.
    if (m_sortField.compare(field, Qt::CaseInsensitive) == 0 && m_sortOrder == Qt::AscendingOrder)
        order = Qt::DescendingOrder;
    // A handler takes the place of the sort in memory. The marker is not changed here, so the
    // handler has to see to it, through setSortMarker for instance, or the next click asks for the
    // same direction again.
    if (m_sortHandler) {
        m_sortHandler(field, order);
        return;
    }
    sortBy(field, order);
}

// The text of a cell as painted, measured and exported. Bad numbers, a column without a field and
// null values all give an empty text.
QString DataGrid::displayText(int row, int columnIndex) const
{
    if (row < 0 || row >= rowCount() || columnIndex < 0 || columnIndex >= m_columns.size())
        return {};
    const GridColumn &c = m_columns[columnIndex];
    const int f = fieldOfColumn(columnIndex);
    if (f < 0)
        return {};
    const QVariant v = m_store.value(stored(row), f);
    if (v.isNull())
        return {};
    if (!c.displayFormat.isEmpty()) {
        // The value decides, not its type: a text that reads as a number is formatted as well, and
        // one that does not falls through unchanged.
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (ok)
            return formatWithPattern(d, c.displayFormat);
    }
    // 15 digits hide the rounding of binary fractions: 0.1 + 0.2 shows as 0.3, where 17 digits
    // would show 0.30000000000000004.
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    // Binary data has no text to show.
    if (v.typeId() == QMetaType::QByteArray)
        return {};
    return v.toString();
}

// ---- export

const QList<DataGrid::ExportType> &DataGrid::exportTypes()
{
    // Built at the first call and kept, so the reference stays good. Xls is not offered here,
    // though exportTo can write it.
    static const QList<ExportType> types{
        {ExportFormat::Xlsx, QStringLiteral("xlsx"), QStringLiteral("Excel文件 (*.xlsx)")},
        {ExportFormat::Csv, QStringLiteral("csv"), QStringLiteral("带分隔符的文本文件 (*.csv)")},
        {ExportFormat::Html, QStringLiteral("htm"), QStringLiteral("网页文件 (*.htm)")},
        {ExportFormat::Rtf, QStringLiteral("rtf"), QStringLiteral("Word文件 (*.rtf)")},
        {ExportFormat::Text, QStringLiteral("txt"), QStringLiteral("文本文件 (*.txt)")},
    };
    return types;
}

QString DataGrid::exportSuffix(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Xls: return QStringLiteral("xls");
    case ExportFormat::Csv: return QStringLiteral("csv");
    case ExportFormat::Html: return QStringLiteral("htm");
    case ExportFormat::Rtf: return QStringLiteral("rtf");
    case ExportFormat::Text: return QStringLiteral("txt");
    case ExportFormat::Xlsx: return QStringLiteral("xlsx");
    }
    return {};
}

QString DataGrid::exportFileName(const QString &typed, const QString &suffix)
{
    if (typed.isEmpty() || suffix.isEmpty())
        return typed;
    const QString dotted = QLatin1Char('.') + suffix;
    // With the suffix xlsx, report becomes report.xlsx and A.XLSX stays as typed, but a.csv
    // becomes a.csv.xlsx, since only the wanted ending counts.
    return typed.endsWith(dotted, Qt::CaseInsensitive) ? typed : typed + dotted;
}

bool DataGrid::exportTo(const QString &fileName, ExportFormat format)
{
    m_error.clear();
    // Both Excel formats are written by TExportExcel straight from the grid; the others are built
    // below as one string.
    if (format == ExportFormat::Xlsx || format == ExportFormat::Xls) {
        QString err;
        const bool ok = format == ExportFormat::Xlsx ? TExportExcel::writeWorkbook(this, fileName, &err)
                                                     : TExportExcel::writeXmlSpreadsheet(this, fileName, &err);
        if (!ok) {
            m_error = err;
            return false;
        }
        return true;
    }
    // The file has the columns seen on screen, in the order they stand there.
    const QList<int> cols = visualColumns(true);
    QString out;
    switch (format) {
    case ExportFormat::Csv:
    case ExportFormat::Text: {
        const QChar sepChar = format == ExportFormat::Csv ? QLatin1Char(',') : QLatin1Char('\t');
        const QString sep(sepChar);
        // What another program reads as a formula is written as text.
        auto field = [&](const QString &s) { return delimitedField(spreadsheetText(s), sepChar); };
        QStringList line;
        for (int c : cols)
            line << field(m_columns[c].title);
        out += line.join(sep) + QStringLiteral("\r\n");
        // Goes by the stored rows, so rows the view has not been told of yet are written too, in
        // the order shown.
        for (int r = 0; r < rowCount(); ++r) {
            line.clear();
            for (int c : cols)
                line << field(displayText(r, c));
            out += line.join(sep) + QStringLiteral("\r\n");
        }
        break;
    }
    case ExportFormat::Html: {
        out += QStringLiteral("<html>\n<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                              "</head>\n<body>\n<table border=\"1\" cellspacing=\"0\">\n<tr>");
        for (int c : cols)
            out += QStringLiteral("<th>") + htmlEscape(m_columns[c].title) + QStringLiteral("</th>");
        out += QStringLiteral("</tr>\n");
        for (int r = 0; r < rowCount(); ++r) {
            out += QStringLiteral("<tr>");
            for (int c : cols) {
                // Asks the stored value, because the formatted text may no longer read as a
                // number.
                const bool right = IsNumericValue(value(r, m_columns[c].fieldName));
                out += (right ? QStringLiteral("<td align=\"right\">") : QStringLiteral("<td>")) +
                       htmlEscape(displayText(r, c)) + QStringLiteral("</td>");
            }
            out += QStringLiteral("</tr>\n");
        }
        out += QStringLiteral("</table>\n</body>\n</html>\n");
        break;
    }
    case ExportFormat::Rtf: {
        out += QStringLiteral("{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil SimSun;}}\\f0\\fs18\n");
        // Writes one table row. RTF wants the edges of all cells first and the contents after
        // them, in the same order, so cells must have one text for each of cols.
        auto rowText = [&](const QStringList &cells) {
            QString s = QStringLiteral("\\trowd\\trgaph60");
            int x = 0;
            for (int c : cols) {
                // \cellx is the cell's right edge counted from the left of the row, so the widths
                // add up: columns of 100 and 60 pixels give 1500 and 2400. A pixel is 15 twips at
                // 96 to the inch, and a column counts for at least 20 pixels.
                x += std::max(column(c).width, 20) * 15;  // pixels to twips
                s += QStringLiteral("\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx%1").arg(x);
            }
            s += QLatin1Char('\n');
            for (const QString &t : cells)
                s += QStringLiteral("\\pard\\intbl ") + rtfEscape(t) + QStringLiteral("\\cell ");
            s += QStringLiteral("\\row\n");
            return s;
        };
        QStringList cells;
        for (int c : cols)
            cells << m_columns[c].title;
        out += rowText(cells);
        for (int r = 0; r < rowCount(); ++r) {
            cells.clear();
            for (int c : cols)
                cells << displayText(r, c);
            out += rowText(cells);
        }
        out += QStringLiteral("}\n");
        break;
    }
    // Already handled at the top; the cases are listed so that the switch covers every format.
    case ExportFormat::Xls:
    case ExportFormat::Xlsx:
        break;
    }
    QByteArray bytes;
    if (format == ExportFormat::Csv || format == ExportFormat::Text)
        bytes = QByteArray("\xEF\xBB\xBF");  // byte-order mark: spreadsheet programs then read UTF-8
    bytes += out.toUtf8();
    // A failed write is turned into a readable reason in m_error, which was cleared at the start,
    // so it holds a text only after a failure.
    if (const FileWriteError failed = writePrivateFile(fileName, bytes)) {
        m_error = fileWriteReason(failed);
        return false;
    }
    return true;
}

}  // namespace kelvo::ui

#include "moc_datagrid.cpp"
