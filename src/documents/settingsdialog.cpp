/*
 * Shows one user's document settings in a dialog laid out from a list of SettingsEditor
 * descriptions, and writes them back on OK. The settings... functions build those descriptions,
 * and the constructor turns each into a widget filed by lower-case name. readRow() then fills the
 * widgets, so it has to run after all of them exist. On OK store() checks the input, collects one
 * value per column through valueOf() and hands the set to writeDocumentSettings(); the dialog
 * closes only if that succeeds.
 */
#include "documents/settingsdialog.h"
#include "platform/commandguard.h"
#include "platform/typedentry.h"
#include "platform/numberbox.h"

#include "core/appcontext.h"
#include "core/docsettings.h"
#include "core/helpers.h"
#include "core/rightcheck.h"
#include "db/database.h"
#include "db/sql.h"
#include "documents/partnerboxes.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "platform/textentry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <limits>

namespace kelvo::documents {

// clears names a combo box by its object name; unticking this check box drops that box's
// selection. The default applies only to a user without a stored row.
SettingsEditor settingsCheck(const QString &name, const QString &caption, const QString &column, bool defaultOn,
                             const QString &clears)
{
    SettingsEditor e;
    e.type = SettingsEditor::Type::Check;
    e.name = name;
    e.caption = caption;
    e.column = column;
    e.defaultValue = defaultOn;
    e.clears = clears;
    return e;
}

// nameColumn is only read, to show the name for the number; store() writes column alone.
SettingsEditor settingsPerson(const QString &name, const QString &caption, const QString &column,
                              const QString &nameColumn)
{
    SettingsEditor e;
    e.type = SettingsEditor::Type::Person;
    e.name = name;
    e.caption = caption;
    e.column = column;
    e.nameColumn = nameColumn;
    return e;
}

SettingsEditor settingsWarehouse(const QString &name, const QString &caption, const QString &column,
                                 const QString &nameColumn)
{
    SettingsEditor e = settingsPerson(name, caption, column, nameColumn);
    e.type = SettingsEditor::Type::Warehouse;
    return e;
}

// emptyFirst adds a blank entry on top. The box is not editable, so this is how a user can go back
// to no choice.
SettingsEditor settingsList(const QString &name, const QString &caption, const QString &column, const QString &listSql,
                            bool emptyFirst)
{
    SettingsEditor e;
    e.type = SettingsEditor::Type::List;
    e.name = name;
    e.caption = caption;
    e.column = column;
    e.listSql = listSql;
    e.emptyFirst = emptyFirst;
    return e;
}

SettingsEditor settingsItems(const QString &name, const QString &caption, const QString &column,
                             const QStringList &items, const QString &defaultItem)
{
    SettingsEditor e = settingsList(name, caption, column, {}, false);
    e.items = items;
    if (!defaultItem.isEmpty())
        e.defaultValue = defaultItem;
    return e;
}

// defaultValue is shown when the user has no row yet; emptyValue is what valueOf() returns for a
// blank box.
SettingsEditor settingsNumber(const QString &name, const QString &caption, const QString &column, double defaultValue,
                              double emptyValue)
{
    SettingsEditor e;
    e.type = SettingsEditor::Type::Number;
    e.name = name;
    e.caption = caption;
    e.column = column;
    e.defaultValue = defaultValue;
    e.emptyValue = emptyValue;
    return e;
}

SettingsEditor settingsText(const QString &name, const QString &caption, const QString &column)
{
    SettingsEditor e;
    e.type = SettingsEditor::Type::Text;
    e.name = name;
    e.caption = caption;
    e.column = column;
    return e;
}

SettingsEditor settingsRowCount(const QString &name, const QString &caption, const QString &column)
{
    SettingsEditor e;
    e.type = SettingsEditor::Type::RowCount;
    e.name = name;
    e.caption = caption;
    e.column = column;
    e.defaultValue = 1;
    return e;
}

QString accountListSql() { return QStringLiteral("Select AccountName From AccountTable Order by AccountName"); }

// Rows sort by SEQ, and equal SEQ values by name. makeEditor() takes the first column of a list
// statement, so the text to show has to be selected first.
QString paymentTypeListSql()
{
    return QStringLiteral("Select PaymentType From PaymentTypeTable Order by SEQ,PaymentType");
}

namespace {
// Upper end of the row count list. A stored 501 finds no entry, so the box opens without a
// selection and store() refuses until a count is chosen.
constexpr int kMaxRowCount = 500;
// An empty text is stored as such, never as NULL.
QString nonNull(const QString &s) { return s.isNull() ? QStringLiteral("") : s; }
}  // namespace

TFrmSettingsDialog::TFrmSettingsDialog(SettingsDialogKind kind, const QString &userNo, QWidget *parent,
                                       db::Database *db)
    : TFrmBaseDialog(parent), m_kind(std::move(kind)), m_userNo(userNo), m_db(db)
{
    setObjectName(m_kind.dialogName);
    setWindowTitle(m_kind.caption);

    // Check boxes in a column at the top left, the other editors in two
    // columns of label and editor below the line.
    int checkY = 14;
    // Check boxes are made at once while the others wait here, because the line's position depends
    // on how many check boxes there are. The pointers refer into m_kind.editors, which must not
    // change meanwhile.
    QList<const SettingsEditor *> fields;
    for (const SettingsEditor &e : m_kind.editors) {
        if (e.type == SettingsEditor::Type::Check) {
            QWidget *w = makeEditor(e);
            w->setGeometry(24, checkY, 440, 20);
            checkY += 24;
        } else {
            fields << &e;
        }
    }
    // Two check boxes leave checkY at 62, and 68 is raised to 80; four leave it at 110 and put the
    // line at 116.
    const int bevelY = std::max(checkY + 6, 80);
    Bevel1->setGeometry(0, bevelY, 595, 2);
    int row = 0, col = 0;
    for (const SettingsEditor *e : fields) {
        QWidget *w = makeEditor(*e);
        auto *label = new QLabel(e->caption, this);
        label->setObjectName(QStringLiteral("lbl_") + e->name);
        label->setBuddy(w);
        const int x = 16 + col * 282;
        const int y = bevelY + 14 + row * 30;
        label->setGeometry(x, y + 2, 86, 20);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        w->setGeometry(x + 92, y, 170, 22);
        if (++col == 2) {
            col = 0;
            ++row;
        }
    }
    // A half-filled last row counts as a full one. Three fields with the line at 80 end with row 1
    // and col 1, giving 80 + 14 + 60 + 16 = 170.
    const int height = bevelY + 14 + (row + (col ? 1 : 0)) * 30 + 16;
    setFixedSize(595, std::max(height, 160));

    readRow();
    // A refused or failed store() leaves the dialog open for correction.
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        if (store())
            acceptWithOk();
    });
}

db::Database &TFrmSettingsDialog::database() const { return m_db ? *m_db : appDb(); }

QWidget *TFrmSettingsDialog::makeEditor(const SettingsEditor &e)
{
    QWidget *w = nullptr;
    db::Database &d = database();
    switch (e.type) {
    case SettingsEditor::Type::Check: {
        auto *c = new QCheckBox(e.caption, this);
        if (!e.clears.isEmpty()) {
            // The target is looked up at the click, not here, because it may be created after this
            // check box; an unknown name does nothing. A list cleared this way is stored as an
            // empty text, while a row count without a selection is refused by store().
            ui::onClicked(c, this, [this, c, target = e.clears](bool) {
                if (!c->isChecked())
                    if (QComboBox *list = comboBox(target))
                        list->setCurrentIndex(-1);
            });
        }
        w = c;
        break;
    }
    case SettingsEditor::Type::Person:
    case SettingsEditor::Type::Warehouse: {
        auto *box = new ui::TLookupBox(this);
        const bool person = e.type == SettingsEditor::Type::Person;
        box->setLookup(person ? personLookup(d, nullptr) : warehouseLookup(d));
        box->setPicker(person ? personPicker(this, d) : warehousePicker(this, d));
        w = box;
        break;
    }
    case SettingsEditor::Type::List:
    case SettingsEditor::Type::RowCount: {
        auto *list = new QComboBox(this);
        list->setEditable(false);
        if (e.type == SettingsEditor::Type::RowCount) {
            for (int i = 1; i <= kMaxRowCount; ++i)
                list->addItem(QString::number(i));
        } else {
            if (e.emptyFirst)
                list->addItem(QString());
            list->addItems(e.items);
            if (!e.listSql.isEmpty()) {
                // A fixed statement of the kind, never typed text.
                for (const QSqlRecord &q : db::rows(d, e.listSql))
                    list->addItem(q.value(0).toString());
            }
        }
        list->setMaxVisibleItems(20);
        w = list;
        break;
    }
    case SettingsEditor::Type::Number: {
        // A rate or a discount in per cent: never below zero; an empty box
        // stores the editor's empty value.
        auto *box = new ui::NumberEdit(e.caption, e.decimals, this);
        box->setRange(0, std::numeric_limits<double>::max());
        box->setEmpty(ui::NumberEdit::Empty::Blank);
        // Copied so that the formatter, which outlives this call, holds no reference to e. With
        // two places 12.5 shows as 12.50.
        const int places = e.decimals;
        box->setFormat([places](double v) { return QString::number(v, 'f', places); });
        w = box;
        break;
    }
    case SettingsEditor::Type::Text:
        w = new QLineEdit(this);
        break;
    }
    w->setObjectName(e.name);
    m_editors.insert(e.name.toLower(), w);
    return w;
}

// These accessors give null for an unknown name or an editor of another class. readRow() and
// valueOf() use the result unchecked, so accessor and editor type must agree; lineEdit() also
// serves the number boxes, which therefore have to stay QLineEdits.
QCheckBox *TFrmSettingsDialog::checkBox(const QString &name) const { return qobject_cast<QCheckBox *>(editor(name)); }
QComboBox *TFrmSettingsDialog::comboBox(const QString &name) const { return qobject_cast<QComboBox *>(editor(name)); }
QLineEdit *TFrmSettingsDialog::lineEdit(const QString &name) const { return qobject_cast<QLineEdit *>(editor(name)); }
ui::TLookupBox *TFrmSettingsDialog::lookupBox(const QString &name) const
{
    return qobject_cast<ui::TLookupBox *>(editor(name));
}

// Fills the editors from the user's row in the view, or from the defaults when there is none. View
// and column names come from the kind and go into the text; the user number is bound.
void TFrmSettingsDialog::readRow()
{
    db::Database &d = database();
    const QString view = d.canonicalTable(m_kind.view);
    const QString userColumn = d.canonicalColumn(view, m_kind.userField);
    const std::optional<QSqlRecord> found = db::firstRow(
        d, QStringLiteral("Select * From %1 Where %2 = :U").arg(view, userColumn), {{QStringLiteral("U"), m_userNo}});
    m_hadRow = found.has_value();
    // Without a row this record has no fields, so stored() finds no column and gives an invalid
    // value.
    const QSqlRecord row = found.value_or(QSqlRecord());
    auto stored = [&](const QString &column) -> QVariant {
        const int i = row.indexOf(column);
        return i < 0 ? QVariant() : row.value(i);
    };
    for (const SettingsEditor &e : m_kind.editors) {
        // Defaults apply only when the whole row is absent. A row with NULL in a column shows an
        // unticked box, a cleared lookup, no selection or a blank text, even if the editor has a
        // default.
        const QVariant v = m_hadRow ? stored(e.column) : e.defaultValue;
        switch (e.type) {
        case SettingsEditor::Type::Check:
            checkBox(e.name)->setChecked(v.toBool() || v.toString() == QLatin1String("1"));
            break;
        case SettingsEditor::Type::Person:
        case SettingsEditor::Type::Warehouse: {
            ui::TLookupBox *box = lookupBox(e.name);
            const QString number = v.toString().trimmed();
            if (number.isEmpty())
                box->clearRecord();
            else
                box->setRecord(number, stored(e.nameColumn).toString());
            break;
        }
        case SettingsEditor::Type::List:
        case SettingsEditor::Type::RowCount: {
            QComboBox *list = comboBox(e.name);
            // The count passes through toInt() so that it is spelled like the entries, which are
            // plain integers.
            const QString text = e.type == SettingsEditor::Type::RowCount && !v.isNull()
                                     ? QString::number(v.toInt())
                                     : v.toString();
            // No selection when the stored value is not an entry (no row: none either).
            list->setCurrentIndex(v.isNull() ? -1 : list->findText(text, Qt::MatchExactly));
            break;
        }
        case SettingsEditor::Type::Number: {
            QLineEdit *edit = lineEdit(e.name);
            // Without a row an unset default turns into zero, shown as 0.00 with two places; NULL
            // in an existing row stays blank.
            if (v.isNull() || v.toString().isEmpty())
                edit->setText(m_hadRow ? QString() : QString::number(e.defaultValue.toDouble(), 'f', e.decimals));
            else
                edit->setText(QString::number(v.toDouble(), 'f', e.decimals));
            break;
        }
        case SettingsEditor::Type::Text:
            lineEdit(e.name)->setText(v.toString());
            break;
        }
    }
}

// Reads one editor as the value for its column. ok becomes false for a row count without a
// selection or a text that is no number; the returned value must not be stored then.
QVariant TFrmSettingsDialog::valueOf(const SettingsEditor &e, bool *ok) const
{
    *ok = true;
    switch (e.type) {
    case SettingsEditor::Type::Check:
        return checkBox(e.name)->isChecked() ? 1 : 0;  // stored as a number on both engines
    case SettingsEditor::Type::Person:
    case SettingsEditor::Type::Warehouse:
        // The kept number: an emptied box or an unknown number keeps none.
        return nonNull(lookupBox(e.name)->Hint().trimmed());
    case SettingsEditor::Type::List:
        return nonNull(comboBox(e.name)->currentText());
    case SettingsEditor::Type::RowCount: {
        QComboBox *list = comboBox(e.name);
        // Without this test the empty text would convert to 0 and be stored as a count the list
        // does not offer.
        if (list->currentIndex() < 0) {
            *ok = false;
            return {};
        }
        return list->currentText().toInt();
    }
    case SettingsEditor::Type::Number: {
        // Read as the grids read a number; an empty box stores the
        // editor's empty value.
        const QString text = lineEdit(e.name)->text().trimmed();
        if (text.isEmpty())
            return e.emptyValue.toDouble();
        const std::optional<double> v = parseTypedNumber(text);
        *ok = v.has_value();
        return v.value_or(0);
    }
    case SettingsEditor::Type::Text:
        return nonNull(lineEdit(e.name)->text());
    }
    return {};
}

// Runs in a fixed order: pending entries and lookups are settled, number boxes checked, values
// collected, and only then the row is written. The first two steps can change what the editors
// hold, so reading earlier could store outdated values. True is returned only after the write.
bool TFrmSettingsDialog::store()
{
    // A number still being typed is taken, or refused and nothing is stored.
    if (!ui::takeTypedEntries(this))
        return false;
    // Leaving a lookup box under entry resolves it first.
    for (const SettingsEditor &e : m_kind.editors)
        if (e.type == SettingsEditor::Type::Person || e.type == SettingsEditor::Type::Warehouse)
            if (ui::TLookupBox *box = lookupBox(e.name); box->hasFocus())
                box->leave();
    // A number box holding no number is refused by its own message.
    for (const SettingsEditor &e : m_kind.editors)
        if (e.type == SettingsEditor::Type::Number && !parseTypedNumber(lineEdit(e.name)->text())) {
            QLineEdit *box = lineEdit(e.name);
            msgWarning(ui::badNumberText(e.caption), this);
            box->selectAll();
            box->setFocus();
            return false;
        }
    // Keyed by column, so if two editors name the same column the later one wins.
    QVariantMap values;
    QWidget *invalid = nullptr;
    for (const SettingsEditor &e : m_kind.editors) {
        bool ok = true;
        const QVariant v = valueOf(e, &ok);
        if (!ok && !invalid)
            invalid = editor(e.name);
        values.insert(e.column, v);
    }
    if (invalid) {
        // A row count outside the list or a number that is none: nothing is stored.
        msgError(m_kind.failureText, this);
        invalid->setFocus();
        return false;
    }
    try {
        // Reading uses m_kind.view while writing goes to m_kind.table, so each editor's column has
        // to exist in both.
        writeDocumentSettings(database(), m_kind.formName, m_kind.table, m_userNo, values, m_kind.userField);
    } catch (const RightRefused &ex) {
        // The settings right was taken away since the form was shown.
        msgWarning(ex.message(), this);
        return false;
    } catch (const std::exception &ex) {
        msgError(m_kind.failureText, ex, this);
        return false;
    }
    m_hadRow = true;
    return true;
}

}  // namespace kelvo::documents

#include "moc_settingsdialog.cpp"
