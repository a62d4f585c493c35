#pragma once
// What the money screens do alike: the place of their line grids in the
// document frame, the toolbar without quick add, and the refusals of the postings they report around a
// save run through the form's write (DocumentForm::runWrite).

#include <QString>
#include <QStringList>
#include <QVariant>

#include <exception>
#include <functional>

class QWidget;

namespace kelvo::documents {
class DocumentForm;
}

namespace kelvo::finance {

// A date as the database gives it (a date, a date and time, or a text),
// as text "yyyy-MM-dd".
QString storedDateText(const QVariant &v);

// The body (the line grid, or the splitter holding the grids) takes the
// place the frame leaves between header and bottom (the spacer of the
// form's top layout), stretching with the window.
void fillFrameGap(QWidget *form, QWidget *body);

// The frame's quick-add menu (关联: new items, partners) off the toolbar;
// the money screens have none.
void hideQuickAdd(documents::DocumentForm &form);

// "作业新增过程中发生错误，错误内容为【%1】。" for a new document, the
// modify text for a changed one.
QString saveFailedText(bool isNew);

// The kind's own refusals of a save: a refused posting whose message is one
// of ownWords is shown as it stands, any other (an account without its row)
// as the failed work, its message in failed's %1; both as warnings over
// parent. A refusal of one line, and any other failure, go on to the base.
std::function<bool(const std::exception &)> postingRefusals(QWidget *parent, const QStringList &ownWords,
                                                             const QString &failed);

}  // namespace kelvo::finance
