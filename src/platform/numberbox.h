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
//
// A command that reads boxes (确定, 保存, ...) first calls
// takeTypedEntries(form) (typedentry.h): a text still being typed is
// taken, or refused as above and the command stops. Going to another
// program says nothing; a click that leaves the box for a button lets the
// button's command say it (and stop), and says it at once when the click
// runs no command.

#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QString>

namespace kelvo::ui {

// How a typed text reads in a box of `places` decimal places and the range
// [lowest, highest].
enum class NumberReading { Number, Unreadable, TooManyPlaces, OutOfRange };
NumberReading readBoxNumber(const QString &text, int places, double lowest, double highest, double *value);

// The messages above, named by the box's caption (colons and blanks of a
// label left out); `range` as the box shows its two ends.
QString numberPlacesText(const QString &caption, int places);
QString numberRangeText(const QString &caption, const QString &lowest, const QString &highest);

namespace detail {

// What the two kinds of box share; Spin is QDoubleSpinBox or QSpinBox.
template <class Spin>
class NumberEntryBox : public Spin {
public:
    explicit NumberEntryBox(const QString &caption, QWidget *parent);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption) { m_caption = caption; }

    // A text typed and not yet taken: taken when it reads, else refused
    // with a word (and the box focused). True when nothing was refused.
    bool takeTyped();
    // Whether the box shows a text other than its value's.
    bool hasTypedText() const;
    // A refusal left for the next turn waits instead for the next command
    // that reads the box (another box's refusal has just been said); it is
    // dropped once the box is typed into again.
    void holdLateRefusal();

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

// Whether the spin box is one of the program's number boxes.
bool isNumberEntryBox(const QObject *o);

// Every number box under `root` (the root included) that holds a typed
// text takes it, or the first that cannot (in the order of
// takeTypedEntries) is refused with a word and focused: false, the command
// stops. A command calls takeTypedEntries, which ends a date's typing too.
bool takeTypedNumbers(QWidget *root);

}  // namespace kelvo::ui
