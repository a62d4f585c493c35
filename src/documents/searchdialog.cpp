/*
 * Turns a SearchDialogKind into a dialog and the ticked rows of that dialog into one parameterised
 * SELECT. The constructor creates a check box and its editors for each condition and files them by
 * lower-case name; build() finds them again through the same names, so these must be unique within
 * a kind. Statement and parameters belong together, because the text refers to the values by
 * placeholder. run() is the modal wrapper that copies both out once the dialog is accepted.
 */
#include "documents/searchdialog.h"
#include "platform/datebox.h"
#include "platform/daterange.h"

#include "db/sql.h"
#include "core/appcontext.h"
#include "core/helpers.h"
#include "platform/session.h"
#include "db/dialect.h"
#include "documents/documentform.h"
#include "documents/partnerboxes.h"
#include "entry/selectpickers.h"
#include "platform/lookupbox.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace kelvo::documents {

TFrmSearchDialog::TFrmSearchDialog(SearchDialogKind kind, QWidget *parent, db::Database *db)
    : TFrmBaseDialog(parent), m_kind(std::move(kind)), m_db(db)
{
    setObjectName(m_kind.dialogName);
    setWindowTitle(m_kind.caption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    // One row per condition: the check box, then its editor(s).
    int y = 14;
    QWidget *last = nullptr;
    for (const SearchCondition &c : m_kind.conditions) {
        auto *check = new QCheckBox(c.caption, this);
        check->setObjectName(c.checkName);
        check->setGeometry(24, y + 1, 96, 20);
        m_checks.insert(c.checkName.toLower(), check);
        QList<QWidget *> editors;
        if (c.type == SearchCondition::Type::DateRange) {
            editors << makeEditor(c, c.editName, 128, y, 150) << makeEditor(c, c.editName2, 300, y, 150);
            ui::markPeriod(qobject_cast<QDateEdit *>(editors.at(0)), qobject_cast<QDateEdit *>(editors.at(1)));
            auto *dash = new QFrame(this);
            dash->setFrameShape(QFrame::HLine);
            dash->setGeometry(282, y + 11, 14, 1);
        } else {
            editors << makeEditor(c, c.editName, 128, y, 322);
        }
        // Tab goes from the check box to its editors in turn, then on to
        // the next row's check box.
        if (last)
            setTabOrder(last, check);
        last = check;
        for (QWidget *w : editors) {
            w->setEnabled(false);
            connect(check, &QCheckBox::toggled, w, &QWidget::setEnabled);
            setTabOrder(last, w);
            last = w;
        }
        y += 28;
    }
    Bevel1->setVisible(false);
    // With four conditions y ends at 126, and 126 + 14 = 140 is raised to 150; with five it ends
    // at 154 and the height is 168.
    setFixedSize(595, std::max(y + 14, 150));

    // build() must run before the dialog is accepted, because run() reads the statement as soon as
    // exec() returns.
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        build();
        acceptWithOk();
    });
}

db::Database &TFrmSearchDialog::database() const { return m_db ? *m_db : appDb(); }

QWidget *TFrmSearchDialog::makeEditor(const SearchCondition &c, const QString &name, int x, int y, int width)
{
    QWidget *w = nullptr;
    db::Database &d = database();
    switch (c.type) {
    case SearchCondition::Type::DateRange: {
        w = ui::newDateBox(this, {}, m_kind.datesToday ? QDate::currentDate() : login().BusinessDate);
        break;
    }
    case SearchCondition::Type::Like:
    case SearchCondition::Type::Equal:
        w = new QLineEdit(this);
        break;
    case SearchCondition::Type::Status:
    case SearchCondition::Type::TableList: {
        auto *list = new QComboBox(this);
        list->addItems(c.items);
        // Fixed items come first, so the positions used by values still point at them however many
        // rows the table adds.
        if (!c.listSql.isEmpty()) {
            list->addItems(db::column(d, c.listSql));  // fixed text of the kind
        }
        list->setCurrentIndex(list->count() ? 0 : -1);
        w = list;
        break;
    }
    case SearchCondition::Type::Partner: {
        // The partner number itself is the text; the ellipsis picks one.
        auto *e = new QLineEdit(this);
        QAction *pick = e->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
        pick->setObjectName(name + QStringLiteral("_pick"));
        pick->setToolTip(QStringLiteral("选择"));
        connect(pick, &QAction::triggered, this, [this, e] {
            entry::TFrmSelectCustomer dlg(this, &database());
            dlg.ShowType = m_kind.partnerShowType;
            if (dlg.exec() == QDialog::Accepted)
                e->setText(dlg.CustomerNo);
        });
        w = e;
        break;
    }
    case SearchCondition::Type::Person: {
        auto *box = new ui::TLookupBox(this);
        box->setLookup(personLookup(d, nullptr));
        box->setPicker(personPicker(this, d));
        w = box;
        break;
    }
    case SearchCondition::Type::Warehouse: {
        auto *box = new ui::TLookupBox(this);
        box->setLookup(warehouseLookup(d));
        box->setPicker(warehousePicker(this, d));
        box->setNotFoundWarning(QStringLiteral("仓库资料录入有误，请您重新录入。"));
        w = box;
        break;
    }
    }
    w->setObjectName(name);
    w->setGeometry(x, y, width, 22);
    w->installEventFilter(this);
    m_editors.insert(name.toLower(), w);
    return w;
}

// An unknown name gives null. The typed accessors below also give null when the editor is of
// another class, so callers must match the accessor to the condition type.
QCheckBox *TFrmSearchDialog::checkBox(const QString &name) const { return m_checks.value(name.toLower()); }
QLineEdit *TFrmSearchDialog::lineEdit(const QString &name) const { return qobject_cast<QLineEdit *>(editor(name)); }
QDateEdit *TFrmSearchDialog::dateEdit(const QString &name) const { return qobject_cast<QDateEdit *>(editor(name)); }
QComboBox *TFrmSearchDialog::comboBox(const QString &name) const { return qobject_cast<QComboBox *>(editor(name)); }
ui::TLookupBox *TFrmSearchDialog::lookupBox(const QString &name) const
{
    return qobject_cast<ui::TLookupBox *>(editor(name));
}

// Reads the widgets as they stand and replaces the previous result, so it can be called again.
// Resolving the focused lookup box has to come first, because the terms below read its kept
// number.
void TFrmSearchDialog::build()
{
    // A lookup box still under entry resolves first.
    for (QWidget *w : std::as_const(m_editors))
        if (auto *box = qobject_cast<ui::TLookupBox *>(w); box && box->hasFocus())
            box->leave();

    db::Database &d = database();
    const QString view = d.canonicalTable(m_kind.masterView);
    // The constant condition lets each term start with " and " and keeps the statement valid when
    // nothing is ticked, which selects the whole view.
    QString sql = QStringLiteral("Select * From %1 where (1=1)").arg(view);
    db::Params params;
    int n = 0;
    // Adds a value under the next name and returns its placeholder: the first call stores S1 and
    // returns :S1, the second S2 and :S2.
    auto bind = [&](const QString &v) {
        const QString name = QStringLiteral("S%1").arg(++n);
        // An empty text is compared as such, never as NULL.
        params.append({name, v.isNull() ? QStringLiteral("") : v});
        return QLatin1Char(':') + name;
    };
    // Named conditions come first, then the rest in screen order: conditions A, B, C with
    // termOrder C, A give C, A, B. A name matching no condition is passed over. Duplicates are
    // detected by address, so m_kind.conditions must not change while these pointers are in use.
    QList<const SearchCondition *> terms;
    for (const QString &name : m_kind.termOrder)
        for (const SearchCondition &c : m_kind.conditions)
            if (c.checkName.compare(name, Qt::CaseInsensitive) == 0 && !terms.contains(&c))
                terms << &c;
    for (const SearchCondition &c : m_kind.conditions)
        if (!terms.contains(&c))
            terms << &c;
    for (const SearchCondition *term : std::as_const(terms)) {
        const SearchCondition &c = *term;
        QCheckBox *check = checkBox(c.checkName);
        if (!check || !check->isChecked())
            continue;
        // An identifier cannot be bound as a value, so the column name goes into the text and has
        // to come from the kind, never from an editor.
        const QString column = d.canonicalColumn(view, c.column);
        auto typed = [&]() {
            const QString t = lineEdit(c.editName)->text();
            return c.trim ? t.trimmed() : t;
        };
        switch (c.type) {
        case SearchCondition::Type::DateRange: {
            // Two separate statements fix the numbering, from before to; as arguments of one call
            // their evaluation order would be unspecified.
            const QString from = bind(SqlDate(dateEdit(c.editName)->date()));
            const QString to = bind(SqlDate(dateEdit(c.editName2)->date()));
            sql += QStringLiteral(" and (%1 between %2 and %3)").arg(column, from, to);
            break;
        }
        case SearchCondition::Type::Like:
            // The pattern travels as a bound value and the escape clause follows its placeholder.
            // arg() with several arguments fills the markers in one pass, so a percent sign inside
            // an argument is not taken for a marker.
            sql += QStringLiteral(" and (%1 like %2%3)")
                       .arg(column, bind(db::dialect::likeContains(typed())), db::dialect::likeEscape());
            break;
        case SearchCondition::Type::Equal:
        case SearchCondition::Type::Partner:
            sql += QStringLiteral(" and (%1 = %2)").arg(column, bind(typed()));
            break;
        case SearchCondition::Type::Status:
        case SearchCondition::Type::TableList: {
            QComboBox *list = comboBox(c.editName);
            QString value = list->currentText();
            // Tested on the shown text before it is mapped; leaving the switch here adds no term.
            if (!c.allItem.isEmpty() && value == c.allItem)
                break;
            // With items Open, Closed and values 1, empty: index 0 binds 1, while index 1 keeps
            // its text Closed. Entries past the end of values, such as table rows, also keep their
            // text.
            if (const int i = list->currentIndex(); i >= 0 && i < c.values.size() && !c.values[i].isEmpty())
                value = c.values[i];
            sql += QStringLiteral(" and (%1 = %2)").arg(column, bind(value));
            break;
        }
        case SearchCondition::Type::Person:
        case SearchCondition::Type::Warehouse: {
            // The kept number: a box that resolved nothing compares with an empty text.
            const QString number = lookupBox(c.editName)->Hint();
            sql += QStringLiteral(" and (%1 = %2)").arg(column, bind(c.trim ? number.trimmed() : number));
            break;
        }
        }
    }
    m_sql = sql;
    m_params = params;
    // The property carries only the text with its placeholders; the values have to be taken from
    // resultParams().
    setProperty(m_kind.resultName.toUtf8().constData(), sql);
    if (m_kind.resultName == QLatin1String("SQLCondition"))
        setSQLCondition(sql);
}

bool TFrmSearchDialog::eventFilter(QObject *o, QEvent *e)
{
    if (m_kind.enterMovesFocus && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && qobject_cast<QWidget *>(o)) {
            // Follows the tab order set up in the constructor. Returning true consumes the key,
            // which could otherwise reach the dialog, where Qt presses a default button if there
            // is one.
            focusNextChild();
            return true;
        }
    }
    return TFrmBaseDialog::eventFilter(o, e);
}

bool TFrmSearchDialog::run(const SearchDialogKind &kind, DocumentForm &form, QString &sql, db::Params &params)
{
    TFrmSearchDialog dlg(kind, &form, &form.database());
    // On Cancel sql and params keep whatever the caller had in them.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    sql = dlg.resultSql();
    params = dlg.resultParams();
    return true;
}

}  // namespace kelvo::documents

#include "moc_searchdialog.cpp"
