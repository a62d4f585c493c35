#pragma once
// The lookup boxes of a document header: the partner (supplier or
// customer), the person, the department and the warehouse. Every document
// screen wires the same lookups and pickers; what differs between kinds is
// the partner kinds (a fixed condition), the partner table and what the
// screen does once a record is chosen. Typed text reaches SQL only as a
// bound value.

#include "core/lookups.h"
#include "platform/lookupbox.h"

#include <QSqlRecord>
#include <QString>
#include <optional>

class QLineEdit;
class QWidget;

namespace kelvo {
class DocumentSettings;
namespace db {
class Database;
}
}  // namespace kelvo

namespace kelvo::documents {

class DocumentForm;

// The partner-kind condition of suppliers (fixed text, no values in it).
QString supplierKindCondition();

// A partner box's lookup: the typed text as number or quick code among the
// active partners of `table` (CustomerTable or CustomerTableView); one row
// is taken, several look for an exact number first and then offer the
// match list. The chosen row goes to `chosen` when given. kindCondition is
// fixed text of the caller (the partner kinds), never typed input.
std::optional<ui::TLookupBox::Record> findPartner(db::Database &db, const QString &table, const QString &typed,
                                                  QWidget *parent, QSqlRecord *chosen,
                                                  const QString &kindCondition);

// The person box: an employee at work; the person's department number
// goes to *dept (when found).
ui::TLookupBox::Lookup personLookup(db::Database &db, QString *dept);
ui::TLookupBox::Lookup deptLookup(db::Database &db);
ui::TLookupBox::Lookup warehouseLookup(db::Database &db);

// The pickers of the boxes: the chosen number, empty on Cancel.
// showType: 1 suppliers, 2 customers, 3 all.
ui::TLookupBox::Picker partnerPicker(QWidget *parent, db::Database &db, int showType);
ui::TLookupBox::Picker personPicker(QWidget *parent, db::Database &db);
ui::TLookupBox::Picker deptPicker(QWidget *parent, db::Database &db);
ui::TLookupBox::Picker warehousePicker(QWidget *parent, db::Database &db);

// The checks of a save: the number names an active partner of the kinds
// (kindCondition: fixed text), an employee at work, a warehouse.
using lookups::isActivePartner;
using lookups::isPersonAtWork;
using lookups::isWarehouse;

// The department follows the person: an empty department box takes the
// person's department number and resolves it.
void followPerson(ui::TLookupBox *dept, const QString &deptNo);

// The contact fields a chosen partner fills in.
struct PartnerContacts {
    QLineEdit *address = nullptr;
    QLineEdit *contact = nullptr;
    QLineEdit *phone = nullptr;
    QLineEdit *fax = nullptr;
};

// What choosing a partner does on every document: its tax rate for new
// lines; its address and contacts when the user's settings ask for them
// (AutoCustomerAddress) and the address is still empty; its person and
// department on a new document when the login says so (CustomerPerson).
void applyPartner(DocumentForm &form, const QSqlRecord &partner, const PartnerContacts &contacts,
                  ui::TLookupBox *person, ui::TLookupBox *dept);

// A new document's person and department from the user's settings
// (AutoPerson, UserTypeNo), unless the partner brings them (CustomerPerson).
void presetPersonAndDept(const DocumentSettings &settings, ui::TLookupBox *person, ui::TLookupBox *dept);

// The picker focus chain: a record chosen in a box's picker is shown and
// the focus moves on to the next editor.
class PickChain {
public:
    // The picker, marking the box when it returns a number.
    ui::TLookupBox::Picker wrap(ui::TLookupBox *box, ui::TLookupBox::Picker picker);
    // In the box's resolved handler: true when this resolution is the
    // picker's record (the mark is cleared either way).
    bool take(ui::TLookupBox *box, bool found);
    // Shows the picked record and puts the focus on `next`. The number goes
    // back into the text first, so that leaving the box resolves the number
    // again and not the name.
    void moveOn(ui::TLookupBox *box, QWidget *next);

private:
    ui::TLookupBox *m_picked = nullptr;
};

}  // namespace kelvo::documents
