/*
 * Shows the start page: a banner with quick links, four section buttons, and for each section a
 * flow diagram above a strip of query links. The tables navLinks(), kPlaces and kArrows describe
 * the page, and the constructor turns them into widgets whose object names are the control names
 * of the tables. A click on a link or document picture goes to linkClick with that name, which
 * finds the menu item and hands it to the command runner, or to the main window if no runner is
 * set. The section buttons are plain labels, so their clicks arrive through eventFilter.
 * updateLinks enables the links by what the screen registry holds.
 */
#include "app/frmnav.h"
#include "platform/commandguard.h"

#include "app/frmjxcmain.h"
#include "app/mainmenu.h"
#include "app/registerapp.h"
#include "platform/mdiwindow.h"
#include "platform/screenregistry.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

namespace kelvo::app {

namespace {

// Colours of the page (the values of the settings' colour numbers).
const QColor kBlue(0x80, 0x80, 0xFF);      // 16744576: banner, section buttons
const QColor kLight(0xDF, 0xDF, 0xFF);     // 16768991: section bar, bottom strip
const QColor kStrip(0xE5, 0xEC, 0xE9);     // 15331045: link strips
const QSize kDiagramSize(679, 305);
const int kDiagramLeft = 100;

// Shared by all instances of the page. While it is empty, linkClick uses the main window.
TFrmNav::CommandRunner g_runner;

QString utf8(const char *text) { return QString::fromUtf8(text); }

// The name a document picture shows: the menu caption without "维护".
QString documentName(const QString &item)
{
    // An item without a menu entry shows its own name. The suffix is two characters long, hence
    // chop(2): "采购单维护" becomes "采购单".
    const MenuEntry *e = findMenuEntry(item);
    QString caption = e ? e->caption : item;
    if (caption.endsWith(utf8("维护")))
        caption.chop(2);
    return caption;
}

// Base of the page's clickable controls: hand cursor, a click runs onClick.
class Clickable : public QWidget {
public:
    using QWidget::QWidget;
    // May stay empty; the control then ignores clicks, as the store and accounts pictures do.
    std::function<void()> onClick;

protected:
    // Accepting the press keeps it from travelling on to the parent widgets.
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // The command runs on release, and only with the pointer still inside, so a press can be
        // cancelled by dragging off the control.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && isEnabled() && onClick)
            ui::runCommand(this, onClick);
    }
};

// A link: a small icon and its text.
class LinkLabel : public Clickable {
public:
    LinkLabel(const QString &text, const QColor &color, QWidget *parent) : Clickable(parent), m_text(text), m_color(color)
    {
        setCursor(Qt::PointingHandCursor);
        QFont f = font();
        f.setPointSize(10);
        setFont(f);
        setFixedHeight(22);
        // The text starts at x = 22, right of the icon (see paintEvent); 26 leaves 4 pixels spare
        // at the end. Change the two offsets together.
        setMinimumWidth(fontMetrics().horizontalAdvance(m_text) + 26);
        setAccessibleName(m_text);
    }
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Disabled: grey on the strips, pale on the banner.
        const QColor c = isEnabled() ? m_color
                                     : (m_color == QColor(Qt::white) ? QColor(0xC8, 0xC8, 0xF0) : QColor(0xA0, 0xA0, 0xA0));
        // The icon: a small page with a magnifier.
        const QRectF page(2, 4, 11, 14);
        p.setPen(QPen(c, 1));
        p.setBrush(Qt::white);
        p.drawRect(page);
        p.drawLine(QPointF(4, 8), QPointF(11, 8));
        p.drawLine(QPointF(4, 11), QPointF(11, 11));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(c, 1.6));
        p.drawEllipse(QPointF(12, 14), 3.2, 3.2);
        p.drawLine(QPointF(14.3, 16.3), QPointF(17, 19));
        p.setPen(c);
        QFont f = font();
        // The underline marks a link that can be clicked under the pointer. It depends on
        // underMouse(), so enterEvent and leaveEvent have to ask for a repaint.
        f.setUnderline(isEnabled() && underMouse());
        p.setFont(f);
        p.drawText(rect().adjusted(22, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, m_text);
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    QString m_text;
    QColor m_color;
};

// A document of a diagram: a page with a folded corner, its name below.
// Without onClick it is a plain picture (the store, the accounts).
class DocPicture : public Clickable {
public:
    enum Shape { Document, Store, Money };
    DocPicture(const QString &name, Shape shape, QWidget *parent) : Clickable(parent), m_name(name), m_shape(shape)
    {
        // The coordinates in kPlaces count on this size: the rightmost picture ends at 556 + 104 =
        // 660 and the lowest at 210 + 88 = 298, inside the 679 x 305 diagram.
        setFixedSize(104, 88);
        setAccessibleName(m_name);
    }
    QString name() const { return m_name; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool on = isEnabled();
        const QColor line = on ? QColor(0x40, 0x50, 0xA0) : QColor(0xB0, 0xB0, 0xB0);
        const QColor fill = on ? (m_shape == Document ? QColor(0xF4, 0xF6, 0xFF) : QColor(0xFF, 0xF4, 0xD8))
                               : QColor(0xF0, 0xF0, 0xF0);
        // Centred across the widget: at width 104 the icon spans x 28 to 76 and y 4 to 60, which
        // leaves the band from y = 64 for the name.
        const QRectF icon(width() / 2.0 - 24, 4, 48, 56);
        p.setPen(QPen(line, 1.5));
        p.setBrush(fill);
        // The page outline cuts the top right corner by 12 pixels; the two short lines after it
        // draw the fold.
        if (m_shape == Document) {
            QPainterPath path;
            path.moveTo(icon.topLeft());
            path.lineTo(icon.right() - 12, icon.top());
            path.lineTo(icon.right(), icon.top() + 12);
            path.lineTo(icon.bottomRight());
            path.lineTo(icon.bottomLeft());
            path.closeSubpath();
            p.drawPath(path);
            p.drawLine(QPointF(icon.right() - 12, icon.top()), QPointF(icon.right() - 12, icon.top() + 12));
            p.drawLine(QPointF(icon.right() - 12, icon.top() + 12), QPointF(icon.right(), icon.top() + 12));
            p.setPen(QPen(line, 1));
            // Four text lines at y = 26, 34, 42 and 50, below the fold and above the icon's lower
            // edge at 60.
            for (int i = 0; i < 4; ++i)
                p.drawLine(QPointF(icon.left() + 8, icon.top() + 22 + i * 8),
                           QPointF(icon.right() - 8, icon.top() + 22 + i * 8));
        } else if (m_shape == Store) {
            QPainterPath roof;
            roof.moveTo(icon.left() - 6, icon.top() + 20);
            roof.lineTo(icon.center().x(), icon.top());
            roof.lineTo(icon.right() + 6, icon.top() + 20);
            roof.closeSubpath();
            p.drawPath(roof);
            p.drawRect(QRectF(icon.left(), icon.top() + 20, icon.width(), icon.height() - 20));
            p.drawRect(QRectF(icon.center().x() - 9, icon.bottom() - 22, 18, 22));
        } else {
            p.drawRoundedRect(QRectF(icon.left() - 4, icon.top() + 12, icon.width() + 8, 36), 4, 4);
            p.drawEllipse(QPointF(icon.center().x(), icon.top() + 30), 10, 10);
            p.drawText(QRectF(icon.center().x() - 10, icon.top() + 20, 20, 20), Qt::AlignCenter, utf8("¥"));
        }
        QFont f = font();
        f.setPointSize(10);
        f.setBold(m_shape != Document);
        // Unlike a LinkLabel, a picture also needs an onClick to be underlined, so the plain ones
        // do not look like links.
        f.setUnderline(on && onClick && underMouse());
        p.setFont(f);
        p.setPen(on ? QColor(0x20, 0x20, 0x60) : QColor(0xA0, 0xA0, 0xA0));
        p.drawText(QRectF(0, 64, width(), 22), Qt::AlignCenter, m_name);
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    QString m_name;
    Shape m_shape;
};

// The diagram panel: pictures placed by hand, arrows drawn between them.
class Diagram : public QWidget {
public:
    explicit Diagram(QWidget *parent) : QWidget(parent)
    {
        // The size is fixed because the pictures are placed by pixel; when the area around it
        // grows, the diagram is moved, not stretched.
        setFixedSize(kDiagramSize);
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::white);
        setPalette(pal);
    }
    QString title;
    // Pairs of from and to pictures. The pointers are not owned here, and paintEvent dereferences
    // them without a test, so neither may be null. The pictures are children of this diagram,
    // which makes their geometry() usable as drawing coordinates.
    QList<QPair<QWidget *, QWidget *>> arrows;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c(0x60, 0x70, 0xC0);
        for (const auto &a : arrows)
            drawArrow(p, a.first->geometry(), a.second->geometry(), c);
    }

private:
    // The point where the line from the centre along d leaves the rectangle.
    static QPointF edge(const QRectF &r, const QPointF &d)
    {
        // Half the size plus a gap of 4 pixels, so that an arrow does not touch the picture. For a
        // 104 x 88 picture this gives 56 and 48.
        const double hw = r.width() / 2 + 4, hh = r.height() / 2 + 4;
        // d is a unit vector, so t is a distance in pixels. The side reached first gives the
        // smaller t: straight right, d = (1, 0), only the width counts and t = 56. The start value
        // is always replaced, as a unit vector has at least one component that is not zero.
        // Testing each component avoids a division by zero on horizontal and vertical arrows.
        double t = 1e9;
        if (std::abs(d.x()) > 1e-9)
            t = std::min(t, hw / std::abs(d.x()));
        if (std::abs(d.y()) > 1e-9)
            t = std::min(t, hh / std::abs(d.y()));
        return r.center() + d * t;
    }
    static void drawArrow(QPainter &p, const QRectF &from, const QRectF &to, const QColor &c)
    {
        QPointF d = to.center() - from.center();
        const double len = std::hypot(d.x(), d.y());
        // Pictures with nearly the same centre give no direction, and dividing by len would fail.
        if (len < 1)
            return;
        d /= len;
        // Example img8 to img10: the centres are (92, 84) and (340, 84), d = (1, 0), so a = (148,
        // 84) and b = (284, 84). The second call passes -d because the target is left on the side
        // facing the source.
        const QPointF a = edge(from, d), b = edge(to, -d);
        p.setPen(QPen(c, 3, Qt::SolidLine, Qt::RoundCap));
        // The line stops 8 pixels before the tip while the head is 12 long, so its round end lies
        // hidden under the head. In the example it ends at x = 276 and the head covers 272 to 284.
        p.drawLine(a, b - d * 8);
        // The normal to d, used to spread the base of the head 7 pixels to each side.
        const QPointF n(-d.y(), d.x());
        QPolygonF head;
        head << b << b - d * 12 + n * 7 << b - d * 12 - n * 7;
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawPolygon(head);
    }
};

// Places of the pictures in each diagram (section, control or picture
// name, x, y); "store" and "money" are plain pictures.
struct Place {
    int section;
    const char *name;
    // Top left corner of the picture, in pixels of the diagram.
    int x, y;
};
// Except for "store" and "money", a name here must also be a control in navLinks(), because
// buildSection takes the picture's menu item, and from it the caption, from there.
const Place kPlaces[] = {
    {1, "img8", 40, 40},    {1, "img10", 288, 40},  {1, "img12", 536, 40},  {1, "img13", 288, 200},
    {2, "img25", 16, 40},   {2, "img27", 190, 40},  {2, "img24", 364, 40},  {2, "img29", 556, 40},
    {2, "img31", 364, 200}, {3, "img35", 40, 14},   {3, "img55", 40, 200},  {3, "img42", 288, 6},
    {3, "img39", 288, 210}, {3, "img37", 536, 14},  {3, "img41", 536, 200}, {3, "store", 288, 108},
    {4, "img61", 60, 108},  {4, "money", 288, 108}, {4, "img56", 516, 108},
};
// Arrows of each diagram (from, to).
struct Arrow {
    int section;
    const char *from, *to;
};
// Both ends must stand in kPlaces under the same section number. buildSection looks them up among
// the pictures of that section, and a name it does not find would put a null pointer into
// Diagram::arrows.
const Arrow kArrows[] = {
    {1, "img8", "img10"},   {1, "img10", "img12"},  {1, "img10", "img13"},  {2, "img25", "img27"},
    {2, "img27", "img24"},  {2, "img24", "img29"},  {2, "img24", "img31"},  {3, "img35", "store"},
    {3, "img55", "store"},  {3, "store", "img37"},  {3, "store", "img41"},  {3, "img42", "store"},
    {3, "img39", "store"},  {4, "img61", "money"},  {4, "money", "img56"},
};

}  // namespace

// The fields are control name, text, section and menu item. Section 0 is the banner, 1 to 4 are
// the section pages. An empty text marks a diagram picture, which the strip leaves out. Control
// names must be unique, since linkControl finds widgets by them, but a menu item may be repeated:
// lbl25 and lbl24 both open dxBarButton53. Within a section the order of the entries is the order
// of the links on screen.
const QList<NavLink> &navLinks()
{
    static const QList<NavLink> links = {
        {utf8("lbl31"), utf8("商    品"), 0, utf8("dxBarButton15")},
        {utf8("lbl30"), utf8("往来单位"), 0, utf8("dxBarButton14")},
        {utf8("lbl29"), utf8("经营历程"), 0, utf8("dxBarButton157")},
        {utf8("lbl25"), utf8("库存商品"), 0, utf8("dxBarButton53")},
        {utf8("img8"), {}, 1, utf8("dxBarButton19")},
        {utf8("img10"), {}, 1, utf8("dxBarButton20")},
        {utf8("img12"), {}, 1, utf8("dxBarButton22")},
        {utf8("img13"), {}, 1, utf8("dxBarButton21")},
        {utf8("lbl1"), utf8("采购单查询"), 1, utf8("dxBarButton35")},
        {utf8("lbl2"), utf8("采购入库单查询"), 1, utf8("dxBarButton36")},
        {utf8("lbl3"), utf8("采购退货单查询"), 1, utf8("dxBarButton37")},
        {utf8("lbl4"), utf8("付款单查询"), 1, utf8("dxBarButton38")},
        {utf8("lbl5"), utf8("采购单交货情况查询"), 1, utf8("dxBarButton39")},
        {utf8("lbl6"), utf8("应付帐款查询"), 1, utf8("dxBarButton91")},
        {utf8("lbl7"), utf8("采购入库单汇总"), 1, utf8("dxBarButton79")},
        {utf8("lbl8"), utf8("采购对帐单查询"), 1, utf8("dxbrbtn3")},
        {utf8("img25"), {}, 2, utf8("dxBarButton24")},
        {utf8("img27"), {}, 2, utf8("dxBarButton25")},
        {utf8("img24"), {}, 2, utf8("dxBarButton26")},
        {utf8("img29"), {}, 2, utf8("dxBarButton28")},
        {utf8("img31"), {}, 2, utf8("dxBarButton27")},
        {utf8("lbl9"), utf8("报价单查询"), 2, utf8("dxBarButton42")},
        {utf8("lbl10"), utf8("销售订单查询"), 2, utf8("dxBarButton47")},
        {utf8("lbl11"), utf8("销售出库单查询"), 2, utf8("dxBarButton46")},
        {utf8("lbl12"), utf8("销售退货单查询"), 2, utf8("dxBarButton45")},
        {utf8("lbl13"), utf8("销售收款单查询"), 2, utf8("dxBarButton44")},
        {utf8("lbl14"), utf8("销售订单交货状况查询"), 2, utf8("dxBarButton43")},
        {utf8("lbl15"), utf8("应收帐款查询"), 2, utf8("dxBarButton101")},
        {utf8("lbl16"), utf8("销售对帐单查询"), 2, utf8("dxbrbtn7")},
        {utf8("lbl17"), utf8("销售出库单统计表"), 2, utf8("dxBarButton121")},
        {utf8("img35"), {}, 3, utf8("dxBarButton29")},
        {utf8("img37"), {}, 3, utf8("dxBarButton30")},
        {utf8("img42"), {}, 3, utf8("dxBarButton31")},
        {utf8("img41"), {}, 3, utf8("dxBarButton150")},
        {utf8("img39"), {}, 3, utf8("dxBarButton32")},
        {utf8("img55"), {}, 3, utf8("dxBarButton145")},
        {utf8("lbl18"), utf8("其它入库单查询"), 3, utf8("dxBarButton49")},
        {utf8("lbl19"), utf8("其它出库单查询"), 3, utf8("dxBarButton52")},
        {utf8("lbl20"), utf8("库存调拨单查询"), 3, utf8("dxBarButton51")},
        {utf8("lbl21"), utf8("高于最高库存量查询"), 3, utf8("dxBarButton55")},
        {utf8("lbl22"), utf8("库存盘点单查询"), 3, utf8("dxBarButton50")},
        {utf8("lbl23"), utf8("低于最低库存量查询"), 3, utf8("dxBarButton56")},
        {utf8("lbl24"), utf8("库存数量查询"), 3, utf8("dxBarButton53")},
        {utf8("lbl26"), utf8("商品异动明细查询"), 3, utf8("dxBarButton74")},
        {utf8("lbl27"), utf8("商品异动统计"), 3, utf8("dxBarButton110")},
        {utf8("img56"), {}, 4, utf8("dxBarButton34")},
        {utf8("img61"), {}, 4, utf8("dxBarButton33")},
        {utf8("lblL4_1"), utf8("费用支出查询"), 4, utf8("dxBarButton57")},
        {utf8("lblL4_2"), utf8("其它收入查询"), 4, utf8("dxBarButton58")},
    };
    return links;
}

// Replaces the runner for pages already open as well, as linkClick reads it at each click. Passing
// an empty one goes back to the main window.
void TFrmNav::setCommandRunner(CommandRunner runner) { g_runner = std::move(runner); }

TFrmNav::TFrmNav(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmNav"));
    setWindowTitle(utf8("主界面"));
    // Closing deletes the page, so a pointer to it must not be kept beyond that.
    setAttribute(Qt::WA_DeleteOnClose);
    ui::setOpensMaximised(this);
    ui::setLiesBehind(this);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    // A plain QWidget paints no background of its own; it takes both autoFillBackground and a
    // Window colour in the palette.
    auto fill = [](QWidget *w, const QColor &c) {
        w->setAutoFillBackground(true);
        QPalette p = w->palette();
        p.setColor(QPalette::Window, c);
        w->setPalette(p);
    };

    // Banner: the program's name drawn on the left, the quick links on the right.
    struct Banner : QWidget {
        using QWidget::QWidget;
        void paintEvent(QPaintEvent *) override
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            QLinearGradient g(0, 0, width(), 0);
            g.setColorAt(0, QColor(0x50, 0x50, 0xD8));
            // The gradient ends at 60% of the width; from there to the right, where the links sit,
            // the banner is plain kBlue.
            g.setColorAt(0.6, kBlue);
            g.setColorAt(1, kBlue);
            p.fillRect(rect(), g);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, 60));
            p.drawEllipse(QPointF(40, 36), 26, 26);
            p.setBrush(QColor(255, 255, 255, 110));
            p.drawEllipse(QPointF(40, 36), 14, 14);
            QFont f = font();
            f.setPointSize(20);
            f.setBold(true);
            p.setFont(f);
            p.setPen(Qt::white);
            p.drawText(QRect(78, 6, 400, 40), Qt::AlignLeft | Qt::AlignVCenter, utf8("Kelvo进销存"));
            f.setPointSize(9);
            f.setBold(false);
            p.setFont(f);
            p.drawText(QRect(80, 44, 400, 20), Qt::AlignLeft | Qt::AlignVCenter, utf8("采购 · 销售 · 库存 · 财务"));
        }
    };
    auto *banner = new Banner(this);
    banner->setObjectName(QStringLiteral("Panel1"));
    banner->setFixedHeight(73);
    auto *bh = new QHBoxLayout(banner);
    bh->setContentsMargins(0, 0, 16, 6);
    // The stretch comes before the links, which are added further down, and so pushes them to the
    // right edge.
    bh->addStretch(1);

    auto *pnl1 = new QWidget(this);
    pnl1->setObjectName(QStringLiteral("pnl1"));
    pnl1->setFixedWidth(156);
    fill(pnl1, kLight);
    auto *pv = new QVBoxLayout(pnl1);
    pv->setContentsMargins(8, 16, 8, 8);
    pv->setSpacing(10);
    const char *titles[4] = {"采 购 管 理", "销 售 管 理", "库 存 管 理", "财 务 管 理"};
    for (int i = 0; i < 4; ++i) {
        auto *b = new QLabel(utf8(titles[i]), pnl1);
        b->setObjectName(QStringLiteral("P_%1").arg(i + 1));
        b->setAlignment(Qt::AlignCenter);
        b->setFixedHeight(40);
        b->setCursor(Qt::PointingHandCursor);
        QFont f = b->font();
        f.setPointSize(11);
        f.setBold(true);
        b->setFont(f);
        b->setAutoFillBackground(true);
        // A QLabel has no clicked signal; eventFilter watches for the mouse release and compares
        // the sender with m_buttons.
        b->installEventFilter(this);
        m_buttons[i] = b;
        pv->addWidget(b);
    }
    pv->addStretch(1);

    auto *body = new QWidget(this);
    auto *bodyLay = new QVBoxLayout(body);
    bodyLay->setContentsMargins(0, 0, 0, 0);
    bodyLay->setSpacing(0);
    // The four pages are built at once and kept hidden in one layout. A hidden widget takes no
    // room there, so the page that selectSection shows gets the whole body.
    for (int n = 1; n <= 4; ++n) {
        m_sections[n - 1] = buildSection(n);
        bodyLay->addWidget(m_sections[n - 1]);
        m_sections[n - 1]->hide();
    }

    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    middle->addWidget(pnl1);
    middle->addWidget(body, 1);

    auto *panel3 = new QWidget(this);
    panel3->setObjectName(QStringLiteral("Panel3"));
    panel3->setFixedHeight(18);
    fill(panel3, kLight);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(banner);
    lay->addLayout(middle, 1);
    lay->addWidget(panel3);

    // Banner links, with white text.
    for (const NavLink &l : navLinks()) {
        if (l.section != 0)
            continue;
        auto *w = new LinkLabel(l.text, Qt::white, banner);
        w->setObjectName(l.control);
        const QString control = l.control;
        // The closure holds the control name, not the menu item, so that the click passes through
        // linkClick and its test of the enabled state.
        w->onClick = [this, control] { linkClick(control); };
        bh->addWidget(w, 0, Qt::AlignBottom);
        bh->addSpacing(8);
    }

    // These two come last: selectSection uses the buttons and pages, and updateLinks finds the
    // link widgets by name, so they must exist by now.
    selectSection(1);
    updateLinks();
}

TFrmNav::~TFrmNav() = default;

// Builds one section page, n from 1 to 4: the diagram area, which takes the spare height, above a
// strip of fixed height. It also records the area and the diagram in m_areas and m_diagrams for
// the centring in eventFilter.
QWidget *TFrmNav::buildSection(int n)
{
    static const char *const stripNames[4] = {"PL_1", "PL_2", "Panel4", "PL_4"};
    auto *cp = new QWidget(this);
    cp->setObjectName(QStringLiteral("CP_%1").arg(n));
    auto *v = new QVBoxLayout(cp);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto *upper = new QWidget(cp);
    upper->setObjectName(QStringLiteral("CP%1_1").arg(n));
    upper->setAutoFillBackground(true);
    QPalette pal = upper->palette();
    pal.setColor(QPalette::Window, Qt::white);
    upper->setPalette(pal);
    upper->setMinimumHeight(120);
    upper->installEventFilter(this);  // keeps the diagram centred
    auto *diagram = new Diagram(upper);
    // For section 2 this gives "CP21_1", while the area around it is "CP2_1".
    diagram->setObjectName(QStringLiteral("CP%1%2_1").arg(n).arg(1));
    // The left edge stays here; eventFilter changes the top alone when the area is resized.
    diagram->move(kDiagramLeft, 0);
    m_areas[n - 1] = upper;
    m_diagrams[n - 1] = diagram;

    // Maps the names of kPlaces to the widgets of this section, to resolve the ends of the arrows
    // below.
    QHash<QString, QWidget *> pics;
    for (const Place &pl : kPlaces) {
        if (pl.section != n)
            continue;
        const QString name = utf8(pl.name);
        DocPicture *pic = nullptr;
        // The two plain pictures get neither a hand cursor nor an onClick, and their object names
        // are not in navLinks(), so updateLinks leaves them enabled.
        if (name == QLatin1String("store")) {
            pic = new DocPicture(utf8("库存"), DocPicture::Store, diagram);
            pic->setObjectName(QStringLiteral("imgStore"));
        } else if (name == QLatin1String("money")) {
            pic = new DocPicture(utf8("资金帐户"), DocPicture::Money, diagram);
            pic->setObjectName(QStringLiteral("imgAccount"));
        } else {
            QString item;
            for (const NavLink &l : navLinks())
                if (l.control == name)
                    item = l.item;
            pic = new DocPicture(documentName(item), DocPicture::Document, diagram);
            pic->setObjectName(name);
            pic->setCursor(Qt::PointingHandCursor);
            pic->onClick = [this, name] { linkClick(name); };
        }
        pic->move(pl.x, pl.y);
        pics.insert(name, pic);
    }
    // Runs after the loop over kPlaces, because both pictures of an arrow must already be in pics.
    for (const Arrow &a : kArrows)
        if (a.section == n)
            diagram->arrows.append(qMakePair(pics.value(utf8(a.from)), pics.value(utf8(a.to))));

    auto *strip = new QWidget(cp);
    strip->setObjectName(utf8(stripNames[n - 1]));
    strip->setFixedHeight(90);
    strip->setAutoFillBackground(true);
    pal = strip->palette();
    pal.setColor(QPalette::Window, kStrip);
    strip->setPalette(pal);
    auto *g = new QGridLayout(strip);
    g->setContentsMargins(24, 8, 24, 8);
    g->setHorizontalSpacing(24);
    g->setVerticalSpacing(2);
    // Counts the links placed, not the entries passed over, so the grid has no holes. With four to
    // a row, the ninth link of section 2 has i = 8 and lands in row 2, column 0.
    int i = 0;
    for (const NavLink &l : navLinks()) {
        if (l.section != n || l.text.isEmpty())
            continue;
        auto *w = new LinkLabel(l.text, QColor(0x20, 0x30, 0x90), strip);
        w->setObjectName(l.control);
        const QString control = l.control;
        w->onClick = [this, control] { linkClick(control); };
        g->addWidget(w, i / 4, i % 4, Qt::AlignLeft);
        ++i;
    }
    // Column 4 and row 3 hold no link and take up the spare room, which keeps the links together
    // at the top left. This fits up to 12 links per section; a thirteenth would land in the
    // stretched row.
    g->setColumnStretch(4, 1);
    g->setRowStretch(3, 1);

    v->addWidget(upper, 1);
    v->addWidget(strip);
    return cp;
}

// Shows page n and colours its button white with blue text, the other three the reverse. A number
// outside 1 to 4 is ignored and leaves the current section as it is.
void TFrmNav::selectSection(int n)
{
    if (n < 1 || n > 4)
        return;
    m_section = n;
    for (int i = 0; i < 4; ++i) {
        const bool on = i == n - 1;
        QPalette p = m_buttons[i]->palette();
        p.setColor(QPalette::Window, on ? QColor(Qt::white) : kBlue);
        p.setColor(QPalette::WindowText, on ? kBlue : QColor(Qt::white));
        m_buttons[i]->setPalette(p);
    }
    // The other pages are hidden before the new one is shown, so that two pages never share the
    // body's layout for a moment.
    for (int i = 0; i < 4; ++i)
        if (i != n - 1)
            m_sections[i]->hide();
    m_sections[n - 1]->show();
}

QWidget *TFrmNav::linkControl(const QString &control) const
{
    // Searches the whole page, hidden sections included, and returns the first match; the loop
    // body runs once at most. An unknown name gives nullptr.
    for (QWidget *w : findChildren<QWidget *>(control))
        return w;
    return nullptr;
}

void TFrmNav::linkClick(const QString &control)
{
    QWidget *w = linkControl(control);
    // Repeats the enabled test for callers that come here directly and not through a mouse click.
    if (!w || !w->isEnabled())
        return;
    for (const NavLink &l : navLinks()) {
        if (l.control != control)
            continue;
        // A runner that is set takes the place of the main window. With neither of them the click
        // does nothing.
        if (g_runner)
            g_runner(l.item);
        else if (TFrmJxcMain *main = TFrmJxcMain::instance())
            main->runCommand(l.item);
        return;
    }
}

void TFrmNav::updateLinks()
{
    const ui::ScreenRegistry &reg = ui::ScreenRegistry::instance();
    for (const NavLink &l : navLinks()) {
        const MenuEntry *e = findMenuEntry(l.item);
        if (QWidget *w = linkControl(l.control))
            w->setEnabled(e && !e->formName.isEmpty() && reg.contains(e->formName));
    }
}

void TFrmNav::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Repeated at every show, so that screens registered after the page was built become
    // available.
    updateLinks();
    // On the first show only. The constructor is too early for the move, because the page is put
    // into its QMdiSubWindow after it has been created. Later shows keep the section the user last
    // chose.
    if (!m_shown) {
        m_shown = true;
        // Top-left corner of the main window's client area.
        if (parentWidget() && parentWidget()->inherits("QMdiSubWindow"))
            parentWidget()->move(0, 0);
        selectSection(1);
    }
}

bool TFrmNav::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
        for (int i = 0; i < 4; ++i)
            if (watched == m_buttons[i]) {
                ui::runCommand(watched, [this, i] { selectSection(i + 1); });
                // The release is used up here and does not reach the label.
                return true;
            }
    }
    if (e->type() == QEvent::Resize) {
        // The diagram keeps the middle of its area: top = (H - height) div 2.
        for (int i = 0; i < 4; ++i) {
            if (watched == m_areas[i] && m_diagrams[i]) {
                // Example: an area 505 high puts the diagram at (505 - 305) / 2 = 100. In an area
                // lower than 305 the result is negative, so the diagram is cut about equally at
                // the top and bottom; at the minimum of 120 it is -92.
                const int h = m_areas[i]->height();
                m_diagrams[i]->move(m_diagrams[i]->x(), (h - m_diagrams[i]->height()) / 2);
            }
        }
    }
    // Other events, resizes included, go on to the watched widget; the centring above does not
    // consume them.
    return QWidget::eventFilter(watched, e);
}

void registerFrmNav(ui::ScreenRegistry &screens)
{
    // The factory makes a new page on each call. It sets WA_DeleteOnClose itself, so closing the
    // page also frees it.
    screens.add({QStringLiteral("FrmNav"), QStringLiteral("TFrmNav"), ui::ScreenKind::MdiChild,
                 [](QWidget *parent) -> QWidget * { return new TFrmNav(parent); }});
}

}  // namespace kelvo::app

#include "moc_frmnav.cpp"
