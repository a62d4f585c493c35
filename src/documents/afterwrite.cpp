/*
 * Puts the form back into browsing before it is reopened on a number, or has its list read again
 * where it stands.
 */
#include "documents/afterwrite.h"

#include "documents/documentform.h"

#include <QLineEdit>

namespace kelvo::documents {

std::function<void()> reloadShown(DocumentForm &form, const QString &shownNo)
{
    // The form is held by reference and must outlive the returned function; the number is copied.
    return [&form, shownNo] {
        form.BrowseActive = true;
        form.reopenOn(shownNo);
    };
}

void showSaved(DocumentForm &form, QLineEdit *numberBox, const QString &number)
{
    numberBox->setText(number);
    form.AddMode = 1;
    form.BrowseActive = true;
    form.reopenOn(number);
}

void showListAfterDelete(DocumentForm &form) { form.requeryList(form.listPosition()); }

}  // namespace kelvo::documents
