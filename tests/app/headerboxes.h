#pragma once
// Typing a document's header as a clerk does: a lookup box clicked into,
// its text replaced, Tab on; the partner, warehouse, department and person
// boxes of a goods document filled with the test firm's P1, W1, D1, E01.
#include "documents/documentform.h"
#include "platform/lookupbox.h"

#include <QLabel>
#include <QTest>

namespace kelvo::test {

inline void typeLookup(ui::TLookupBox *box, const QString &number)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, number);
    QTest::keyClick(box, Qt::Key_Tab);
}

inline void typeDocumentHeader(const documents::DocumentForm &w)
{
    for (const char *name : {"DBEditEh1", "DBEditEh2", "DBEditEh3", "DBEditEh4"}) {
        ui::TLookupBox *box = w.lookup(name);
        QLabel *label = w.fieldLabel(name);
        if (!box || !label)
            continue;
        const QString caption = label->text();
        typeLookup(box, caption.contains("单") ? "P1" : caption.contains("仓") ? "W1"
                                            : caption.contains("部")         ? "D1"
                                                                              : "E01");
    }
}

}  // namespace kelvo::test
