#pragma once
// TLookupBox: the edit box of a field that names another master record.
//
// Its text shows the record's name while Hint holds the record's number; an
// empty Hint means no valid record is chosen, and saves read Hint, never the
// text. Entering the box shows the number and the ellipsis button; every
// change of the text clears Hint; leaving hides the button and, when the
// box is enabled and not empty, looks the text (surrounding blanks removed)
// up as a number: found, the name is shown and the number kept in Hint; not
// found, text and Hint are emptied (silently, or with a warning and the
// focus put back). The ellipsis button runs the picker; a number it returns
// becomes the text and is looked up at once.
//
//   auto *box = new TLookupBox(this);
//   box->setObjectName("edt_Warehouse");
//   box->setLookup(TLookupBox::sqlLookup("Select * From WarehouseTable Where WarehouseNo=:A1",
//                                        "WarehouseNo", "WarehouseName"));
//   box->setNotFoundWarning("仓库资料录入有误，请您重新录入。");
//   box->setPicker([this] { return pickWarehouse(this); });   // number, or empty on Cancel

#include "platform/typedentry.h"

#include <QLineEdit>
#include <functional>
#include <optional>

class QAction;

namespace kelvo::db {
class Database;
}

namespace kelvo::ui {

class TLookupBox : public QLineEdit, public TypedEntryBox {
    Q_OBJECT
    Q_PROPERTY(QString Hint READ Hint WRITE setHint)
public:
    struct Record {
        QString number;
        QString name;
    };
    // Looks a typed number up; nullopt when there is no such record.
    using Lookup = std::function<std::optional<Record>(const QString &number)>;
    // Opens the picker; returns the chosen number, or an empty text on Cancel.
    using Picker = std::function<QString()>;

    explicit TLookupBox(QWidget *parent = nullptr);

    QString Hint() const { return m_hint; }
    void setHint(const QString &hint) { m_hint = hint; }
    // Shows a record: name as text, number in Hint.
    void setRecord(const QString &number, const QString &name);
    // Empties text and Hint.
    void clearRecord();

    void setLookup(Lookup lookup) { m_lookup = std::move(lookup); }
    void setPicker(Picker picker) { m_picker = std::move(picker); }
    // Without a warning text an unknown number is cleared silently.
    void setNotFoundWarning(const QString &text) { m_notFoundWarning = text; }
    // A box that must not lose its record unnoticed: an unknown number typed
    // over the record it held is refused with this warning, the record comes
    // back and the focus stays in the box. (An empty box still follows the
    // rule above.)
    void setKeepsRecord(const QString &warning) { m_keepWarning = warning; }

    // A lookup that runs sql with :A1 = the number on db (appDb() when null)
    // and reads the number and name columns of the first row.
    static Lookup sqlLookup(const QString &sql, const QString &numberField, const QString &nameField,
                            db::Database *db = nullptr);

    QAction *ellipsisAction() const { return m_ellipsis; }

    // A number typed and not yet looked up (the box is being entered and
    // its text is not the record's number) is looked up as the box is
    // left: found, it is taken (the box stays entered when it has the
    // focus); not found, it is refused with the box's warning.
    bool hasTypedText() const override;
    bool takeTyped() override;

    // The steps of the protocol, also run by the focus events.
    void enter();
    void leave();
    void runPicker();

signals:
    // After a leave that found (true) or refused (false) the text.
    void resolved(bool found);

protected:
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    QString m_hint;
    Lookup m_lookup;
    Picker m_picker;
    QString m_notFoundWarning;
    QString m_keepWarning;
    Record m_held;  // the record shown when the entry began
    QAction *m_ellipsis = nullptr;
    bool m_settingText = false;
    bool m_inPicker = false;
    bool m_entered = false;
    bool m_warned = false;  // the last leave refused the text with a word
};

}  // namespace kelvo::ui
