#pragma once
// What a document form shows after a write of the core went through, or
// was refused as changed elsewhere: the steps the document screens share
// around DocumentForm::runWrite.

#include <QString>

#include <functional>

class QLineEdit;

namespace kelvo::documents {

class DocumentForm;

// The reload after a row-version conflict: the display following the list
// again, the list read and the shown document (shownNo) opened.
std::function<void()> reloadShown(DocumentForm &form, const QString &shownNo);

// After a save: the saved number in numberBox, the form out of entry (a
// next 新增 starts a new document), the list opened on it.
void showSaved(DocumentForm &form, QLineEdit *numberBox, const QString &number);

// After a delete: the user's list read again, the cursor on the row the
// deleted document held (the last row when it was the last).
void showListAfterDelete(DocumentForm &form);

}  // namespace kelvo::documents
