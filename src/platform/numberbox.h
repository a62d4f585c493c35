#pragma once
// The number boxes of the program (rates, decimal places, opening
// balances, a unit price, a quantity, a page, a size): every spin box of a
// screen is a NumberBox (a number with places) or a CountBox (a whole
// number), made with the caption its label shows.
//
// A box takes what is typed as typed, and reads it when it is left (Tab,
// Enter, a click elsewhere) or when a command reads it: a number as the
// grids read one (a sign in front, digits, a comma only between
// thousands, one decimal point), with no more places than the box keeps,
// within the box's range. Anything else is refused with a word, never
// clipped, rounded or dropped: the box shows again the value it showed
// before, with the focus, its text selected.
//
//   "进货税率录入有误：请输入正确的数字（逗号只可作千位分隔符，数字不可超出可记录的范围）！"
//   "进货税率录入有误：最多只可录入2位小数！"
//   "进货税率录入有误：请输入0.00至100.00之间的数字！"
//   "商品单价不可小于零，请您重新录入。" (a box for any amount from 0 up)
//
// A command that reads boxes (确定, 保存, ...) first calls
// takeTypedEntries(form) (typedentry.h): a text still being typed is
// taken, or refused as above and the command stops. Going to another
// program says nothing; a click that leaves the box for a button lets the
// button's command say it (and stop), and says it at once when the click
// runs no command.

#include "platform/typedentry.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QString>

#include <functional>
#include <optional>

namespace kelvo::ui {

// How a typed text reads in a box of `places` decimal places and the range
// [lowest, highest]. A number below zero in a box for any amount from 0 up
// (its highest 1e9 or more) reads BelowZero: "商品单价不可小于零，请您重新录入。"
enum class NumberReading { Number, Unreadable, TooManyPlaces, OutOfRange, BelowZero };
NumberReading readBoxNumber(const QString &text, int places, double lowest, double highest, double *value = nullptr);

// The messages above, named by the box's caption (colons and blanks of a
// label left out); `range` as the box shows its two ends.
QString numberPlacesText(const QString &caption, int places);
QString numberRangeText(const QString &caption, const QString &lowest, const QString &highest);
// The ends a box's range message names: its own, within the bound of every
// amount (Money::kLimitUnits), which no box goes beyond:
// "优惠金额录入有误：请输入-100,000,000,000.00至100,000,000,000.00之间的数字！"
double boxLowest(double lowest);
double boxHighest(double highest);

namespace detail {

// What the two kinds of box share; Spin is QDoubleSpinBox or QSpinBox.
template <class Spin>
class NumberEntryBox : public Spin, public TypedEntryBox {
public:
    explicit NumberEntryBox(const QString &caption, QWidget *parent);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption) { m_caption = caption; }

    // A text typed and not yet taken: taken when it reads, else refused
    // with a word (and the box focused). True when nothing was refused.
    bool takeTyped() override;
    // Whether the box shows a text other than its value's.
    bool hasTypedText() const override;
    // A refusal left for the next turn waits instead for the next command
    // that reads the box (another box's refusal has just been said); it is
    // dropped once the box is typed into again.
    void holdLateRefusal() override;

    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
    void stepBy(int steps) override;

protected:
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

    // The box's text without prefix and suffix.
    QString bareText(const QString &text) const;
    int places() const;
    NumberReading reading(const QString &text, double *value = nullptr) const;
    QString shownValue(double v) const;

private:
    void refuse(NumberReading why);
    void sayLateRefusal();

    QString m_caption;
    // A refusal a click on another widget left for the next turn (or for
    // the command the click runs).
    NumberReading m_lateRefusal = NumberReading::Number;
    bool m_refusalHeld = false;
};

extern template class NumberEntryBox<QDoubleSpinBox>;
extern template class NumberEntryBox<QSpinBox>;

}  // namespace detail

class NumberBox : public detail::NumberEntryBox<QDoubleSpinBox> {
    Q_OBJECT
public:
    explicit NumberBox(const QString &caption, QWidget *parent = nullptr);

    double valueFromText(const QString &text) const override;
    QString textFromValue(double value) const override;
};

class CountBox : public detail::NumberEntryBox<QSpinBox> {
    Q_OBJECT
public:
    explicit CountBox(const QString &caption, QWidget *parent = nullptr);

    int valueFromText(const QString &text) const override;
    QString textFromValue(int value) const override;
};

// The number box of the forms whose fields are text boxes (a document's
// amounts, the master-data editors, the settings): the same rule as the
// spin boxes above. What is typed stays as typed, nothing is dropped or
// mended while it is typed; it is read when the box is left (Tab,
// Shift+Tab, Enter, a click elsewhere) or when a command takes the typed
// entries. A number the box can take is kept (written again in the box's
// format when it has one); anything else is refused with the messages
// above, and the box shows again the text it showed before the typing,
// focused and selected. A text the program puts into the box is what it
// shows before the next typing.
//
//   auto *e = new ui::NumberEdit(QStringLiteral("帐号余额"), login().PriceDecimals, this);
//   e->setRange(0, Money::maxDouble());  // no minus sign: the box says so
class NumberEdit : public QLineEdit, public TypedEntryBox {
    Q_OBJECT
public:
    // What an empty box means: 0 (written as 0 in the box's format), no
    // value (the box stays empty), or nothing the box can take.
    enum class Empty { Zero, Blank, Refused };

    NumberEdit(const QString &caption, int places, QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption) { m_caption = caption; }
    int places() const { return m_places; }
    void setPlaces(int places) { m_places = places; }
    // The values the box takes; both ends count. By default any amount
    // money can hold, either sign.
    void setRange(double lowest, double highest);
    double lowest() const { return m_lowest; }
    double highest() const { return m_highest; }
    void setEmpty(Empty empty) { m_empty = empty; }
    // How a number taken is written back; none: as typed.
    void setFormat(std::function<QString(double)> format) { m_format = std::move(format); }
    // The number the box shows (0 or none for an empty box, as it means);
    // none for a text being typed that it cannot take.
    std::optional<double> number() const;

    // As NumberBox: a text typed and not yet taken is taken when it reads,
    // else refused with a word (and the box focused).
    bool takeTyped() override;
    bool hasTypedText() const override { return m_typed; }
    void holdLateRefusal() override;

    // Why the text cannot be taken (NumberReading::Number when it can),
    // and its value.
    NumberReading reading(const QString &text, double *value = nullptr) const;
    QString refusalText(NumberReading why) const;

protected:
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void take(double v);
    void refuse(NumberReading why);
    void sayLateRefusal();

    QString m_caption;
    int m_places;
    double m_lowest, m_highest;
    Empty m_empty = Empty::Zero;
    std::function<QString(double)> m_format;
    QString m_kept;           // what the box showed before the typing
    bool m_typed = false;     // the text shown was typed, not yet taken
    bool m_editing = false;   // a typed change is being told
    NumberReading m_lateRefusal = NumberReading::Number;
    bool m_refusalHeld = false;
};

// Whether the widget is one of the program's number boxes (a spin box or
// a text box).
bool isNumberEntryBox(const QObject *o);

// Every number box under `root` (the root included) that holds a typed
// text takes it, or the first that cannot (in the order of
// takeTypedEntries) is refused with a word and focused: false, the command
// stops. A command calls takeTypedEntries, which ends a date's typing too.
bool takeTypedNumbers(QWidget *root);

}  // namespace kelvo::ui
