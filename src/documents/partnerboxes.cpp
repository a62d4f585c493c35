/*
 * Turns typed text or a picker's choice into the number and name a header box holds, and copies a
 * chosen partner's data into the document. A lookup runs its query and gives back a record or
 * nothing; a picker opens a modal dialog and gives back only a number, empty on Cancel. The
 * lookups and pickers built here run later and keep the database by reference and the parent and
 * department pointers as given, so these must outlive them. PickChain carries one mark from the
 * picker to the resolution that follows, which is how a picked record is told from a typed one.
 */
#include "documents/partnerboxes.h"

#include "db/sql.h"
#include "core/docsettings.h"
#include "platform/session.h"
#include "db/database.h"
#include "db/dialect.h"
#include "documents/documentform.h"
#include "entry/selectpickers.h"

#include <QLineEdit>

namespace kelvo::documents {

// The text starts with " And" because it is appended to a finished where clause. Partners that are
// both customer and supplier match here too.
QString supplierKindCondition()
{
    return QStringLiteral(" And (CustomerType = '厂商' Or CustomerType = '客户/厂商')");
}

std::optional<ui::TLookupBox::Record> findPartner(db::Database &d, const QString &table, const QString &typed,
                                                  QWidget *parent, QSqlRecord *chosenOut,
                                                  const QString &kindCondition)
{
    const QString source = d.canonicalTable(table);
    const QString t = typed.trimmed();
    // Emptied before the first query, so each return without a partner leaves the caller an empty
    // record, which applyPartner ignores.
    if (chosenOut)
        *chosenOut = QSqlRecord();
    // The two Like tests share one pair of parentheses, so that the enabled test and the appended
    // kindCondition apply to a quick code match as well as to a number match.
    const QString like = QStringLiteral("Select * From %1 where (EnabledFlag = '正常') And ((CustomerNo Like :A1").arg(source) +
                         db::dialect::likeEscape() + QStringLiteral(") Or (CustomerQuick Like :A2") +
                         db::dialect::likeEscape() + QStringLiteral("))") + kindCondition +
                         QStringLiteral(" Order By CustomerNo");
    const QString pattern = db::dialect::likeContains(t);
    const db::Params likeParams{{QStringLiteral("A1"), pattern}, {QStringLiteral("A2"), pattern}};
    const db::Rows rows = db::rows(d, like, likeParams);
    if (rows.isEmpty())
        return std::nullopt;
    QSqlRecord chosen;
    if (rows.size() == 1) {
        chosen = rows.first();
    } else {
        // Several rows match, but a full number typed should not open the list: "A1" matches both
        // "A1" and "A10" and takes "A1" at once. The kind condition is repeated so that a partner
        // of another kind cannot come in this way.
        const std::optional<QSqlRecord> exact =
            db::firstRow(d,
                         QStringLiteral("Select * From %1 where (EnabledFlag = '正常') And (CustomerNo = :A1)").arg(source) +
                             kindCondition,
                         {{QStringLiteral("A1"), t}});
        if (exact) {
            chosen = *exact;
        } else {
            // The list shows the rows already read. Accepting it with no current row counts as
            // Cancel.
            entry::TfrmSelectCustomer1 list(parent);
            list.setSourceRows(d, rows);
            if (list.exec() != QDialog::Accepted || list.CurrentRow < 0)
                return std::nullopt;
            const QString no = list.value(QStringLiteral("CustomerNo")).toString();
            // The dialog yields a number, while the caller needs the whole record, so it is found
            // again among the rows. If two rows carry the number, the last one is taken.
            for (const QSqlRecord &r : std::as_const(rows))
                if (r.value(QStringLiteral("CustomerNo")).toString() == no)
                    chosen = r;
            if (chosen.isEmpty())
                return std::nullopt;
        }
    }
    if (chosenOut)
        *chosenOut = chosen;
    return ui::TLookupBox::Record{chosen.value(QStringLiteral("CustomerNo")).toString(),
                                  chosen.value(QStringLiteral("CustomerName")).toString()};
}

ui::TLookupBox::Lookup personLookup(db::Database &d, QString *dept)
{
    return [&d, dept](const QString &typed) -> std::optional<ui::TLookupBox::Record> {
        const std::optional<QSqlRecord> q =
            db::firstRow(d, QStringLiteral("Select * From UserTable where (EnabledFlag = '在职') and (UserNo = :A1)"),
                         {{QStringLiteral("A1"), typed.trimmed()}});
        // When nobody is found, *dept keeps its earlier value, so callers should read it only
        // after a successful resolution.
        if (!q)
            return std::nullopt;
        if (dept)
            *dept = q->value(QStringLiteral("UserTypeNo")).toString().trimmed();
        return ui::TLookupBox::Record{q->value(QStringLiteral("UserNo")).toString(),
                                      q->value(QStringLiteral("UserName")).toString()};
    };
}

ui::TLookupBox::Lookup deptLookup(db::Database &d)
{
    return ui::TLookupBox::sqlLookup(QStringLiteral("Select * From UserTypeTable where (UserTypeNo = :A1)"),
                                     QStringLiteral("UserTypeNo"), QStringLiteral("UserTypeName"), &d);
}

ui::TLookupBox::Lookup warehouseLookup(db::Database &d)
{
    return ui::TLookupBox::sqlLookup(QStringLiteral("Select * From WarehouseTable where (WarehouseNo = :A1)"),
                                     QStringLiteral("WarehouseNo"), QStringLiteral("WarehouseName"), &d);
}

ui::TLookupBox::Picker partnerPicker(QWidget *parent, db::Database &d, int showType)
{
    return [parent, &d, showType] {
        entry::TFrmSelectCustomer dlg(parent, &d);
        dlg.ShowType = showType;
        return dlg.exec() == QDialog::Accepted ? dlg.CustomerNo : QString();
    };
}

ui::TLookupBox::Picker personPicker(QWidget *parent, db::Database &d)
{
    return [parent, &d] {
        entry::TFrmSelectUser dlg(parent, &d);
        return dlg.exec() == QDialog::Accepted ? dlg.UserNo : QString();
    };
}

ui::TLookupBox::Picker deptPicker(QWidget *parent, db::Database &d)
{
    return [parent, &d] {
        entry::TfrmSelectDept dlg(parent, &d);
        return dlg.exec() == QDialog::Accepted ? dlg.UserTypeNo : QString();
    };
}

ui::TLookupBox::Picker warehousePicker(QWidget *parent, db::Database &d)
{
    return [parent, &d] {
        entry::TFrmSelectWarehouse dlg(parent, &d);
        return dlg.exec() == QDialog::Accepted ? dlg.WarehouseNo : QString();
    };
}

void followPerson(ui::TLookupBox *dept, const QString &deptNo)
{
    // A department already entered wins over the person's. Setting the text alone does not resolve
    // it; leave() does, as if the user had left the box.
    if (dept->text().trimmed().isEmpty() && !deptNo.isEmpty()) {
        dept->setText(deptNo);
        dept->leave();
    }
}

void applyPartner(DocumentForm &form, const QSqlRecord &partner, const PartnerContacts &contacts,
                  ui::TLookupBox *person, ui::TLookupBox *dept)
{
    if (partner.isEmpty())
        return;
    // Set for new and stored documents alike, before the conditions below. A missing or NULL rate
    // reads as 0.
    form.setPartnerTax(partner.value(QStringLiteral("CustomerTax")).toDouble());
    // The address alone decides for the whole block: with an address present, contact, phone and
    // fax stay untouched; with an empty one, all of them are replaced, even by empty values.
    if (form.settings().flag(QStringLiteral("AutoCustomerAddress")) && contacts.address &&
        contacts.address->text().trimmed().isEmpty()) {
        contacts.address->setText(partner.value(QStringLiteral("CustomerAddress")).toString());
        if (contacts.contact)
            contacts.contact->setText(partner.value(QStringLiteral("CustomerContact")).toString());
        if (contacts.phone)
            contacts.phone->setText(partner.value(QStringLiteral("CustomerPhone1")).toString());
        if (contacts.fax)
            contacts.fax->setText(partner.value(QStringLiteral("CustomerFax")).toString());
    }
    // Limited to a new document in entry, so choosing a partner on a stored one keeps its person
    // and department.
    if (form.inEntry() && form.AddMode == 1 && login().CustomerPerson) {
        if (person)
            person->setRecord(partner.value(QStringLiteral("CustomerPerson")).toString(),
                              partner.value(QStringLiteral("CustomerPersonName")).toString());
        if (dept)
            dept->setRecord(partner.value(QStringLiteral("UserTypeNo")).toString(),
                            partner.value(QStringLiteral("UserTypeName")).toString());
    }
}

void presetPersonAndDept(const DocumentSettings &s, ui::TLookupBox *person, ui::TLookupBox *dept)
{
    // The counterpart of the test in applyPartner: with this login flag set the partner supplies
    // both boxes, otherwise the settings do. An empty setting leaves its box as it is.
    if (login().CustomerPerson)
        return;
    if (person && !s.text(QStringLiteral("AutoPerson")).isEmpty())
        person->setRecord(s.text(QStringLiteral("AutoPerson")), s.text(QStringLiteral("AutoPersonName")));
    if (dept && !s.text(QStringLiteral("UserTypeNo")).isEmpty())
        dept->setRecord(s.text(QStringLiteral("UserTypeNo")), s.text(QStringLiteral("UserTypeName")));
}

ui::TLookupBox::Picker PickChain::wrap(ui::TLookupBox *box, ui::TLookupBox::Picker picker)
{
    // The closure keeps `this`, so the chain must live as long as the box can call its picker.
    return [this, box, picker = std::move(picker)] {
        const QString no = picker();
        // Cancel also removes an older mark; otherwise a number typed later in that box could pass
        // for a picked one.
        m_picked = no.isEmpty() ? nullptr : box;
        return no;
    };
}

bool PickChain::take(ui::TLookupBox *box, bool found)
{
    // Compared before the mark is cleared. A resolution of another box, or one that found nothing,
    // uses the mark up too.
    const bool picked = found && m_picked == box;
    m_picked = nullptr;
    return picked;
}

void PickChain::moveOn(ui::TLookupBox *box, QWidget *next)
{
    // Leaving the box below resolves it again. With no mark set, that second resolution is treated
    // as an ordinary one and does not come back here.
    m_picked = nullptr;
    const bool hadFocus = box->hasFocus();
    box->enter();
    next->setFocus();
    // leave() is called by hand only where moving the focus cannot have done it: the box had no
    // focus to lose, or `next` did not take it, as a disabled widget does not.
    if (!hadFocus || box->hasFocus())
        box->leave();
}

}  // namespace kelvo::documents
