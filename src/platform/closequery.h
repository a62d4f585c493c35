#pragma once
// Asking a window whether it may close. A window with unsaved changes
// implements FormCloseQuery (ask the user; false keeps the window open) and
// starts its closeEvent with
//
//     if (!kelvo::ui::mayClose(this)) { e->ignore(); return; }
//
// The main window's exit asks every child first (askCloseQuery) and, after
// the user confirmed the exit, closes them; mayClose then lets a child that
// was already asked close without a second question.

class QWidget;

namespace kelvo::ui {

class CloseQuery {
public:
    virtual ~CloseQuery() = default;
    virtual bool FormCloseQuery() = 0;
};

// Runs the window's FormCloseQuery (true when it has none) and remembers a
// yes, so that closing it afterwards does not ask again.
bool askCloseQuery(QWidget *window);
// For the window's own closeEvent: true when the window was already asked
// and agreed, else the answer of its FormCloseQuery.
bool mayClose(QWidget *window);
// Forgets an earlier yes (the exit was cancelled after the children agreed).
void forgetCloseQuery(QWidget *window);

}  // namespace kelvo::ui
