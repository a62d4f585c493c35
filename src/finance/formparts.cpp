/*
 * Small helpers shared by the money forms: one turns stored dates into text, two adjust the
 * frame's layout and toolbar, and two work together on save errors. The text chosen by
 * saveFailedText keeps its %1 open until a handler made by postingRefusals fills it.
 */
#include "finance/formparts.h"

#include "core/purchasesave.h"
#include "documents/documentform.h"
#include "platform/messagebox.h"

#include <QLayout>
#include <QAction>
#include <QBoxLayout>
#include <QToolBar>
#include <QToolButton>

namespace kelvo::finance {

// Text is cut, not parsed: "2024-03-05 10:20:00" gives "2024-03-05", so it must already start in
// that form. A null value gives an empty text.
QString storedDateText(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString().left(10);
}

void fillFrameGap(QWidget *form, QWidget *body)
{
    auto *top = qobject_cast<QVBoxLayout *>(form->layout());
    for (int i = 0; top && i < top->count(); ++i) {
        if (top->itemAt(i)->spacerItem()) {
            // takeAt hands the spacer to the caller, hence the delete. The body goes in at the
            // same index, and the loop stops because the layout has changed.
            delete top->takeAt(i);
            top->insertWidget(i, body, 1);
            break;
        }
    }
}

void hideQuickAdd(documents::DocumentForm &form)
{
    // A toolbar widget's visibility follows its action, so the action is hidden rather than the
    // button.
    for (QAction *a : form.BarManager->actions())
        if (form.BarManager->widgetForAction(a) == form.dxBarSubItem2)
            a->setVisible(false);
}

QString saveFailedText(bool isNew)
{
    return isNew ? QStringLiteral("作业新增过程中发生错误，错误内容为【%1】。")
                 : QStringLiteral("作业修改过程中发生错误，错误内容为【%1】。");
}

std::function<bool(const std::exception &)> postingRefusals(QWidget *parent, const QStringList &ownWords,
                                                             const QString &failed)
{
    // The handler keeps copies of the texts but only a pointer to parent, so it must not outlive
    // that widget.
    return [parent, ownWords, failed](const std::exception &e) {
        const auto *refused = dynamic_cast<const posting::PostingRefused *>(&e);
        if (!refused || dynamic_cast<const LineRefused *>(&e))
            return false;
        if (ownWords.contains(refused->message()))
            ui::msgWarning(refused->message(), parent);
        else
            ui::msgWarning(failed.arg(refused->message()), parent);
        return true;
    };
}

}  // namespace kelvo::finance
