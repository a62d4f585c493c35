#pragma once
// Registry of the program's screens by form name. Each screen registers
// itself in its own .cpp with a static ScreenRegistrar; menus, the
// navigation page and open-by-number find screens here, so no menu code
// needs to know a screen class.
//
//   static kelvo::ui::ScreenRegistrar reg({"FrmWarehouse", "TFrmWarehouse",
//       kelvo::ui::ScreenKind::MdiChild,
//       [](QWidget *parent) -> QWidget * { return new TFrmWarehouse(parent); }});

#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

class QWidget;

namespace kelvo::ui {

enum class ScreenKind {
    MdiChild,  // a window inside the main window, at most one per form name
    Modal,     // a dialog created, shown modally and freed
};

struct ScreenInfo {
    QString formName;   // component name: the key of rights and settings
    QString className;  // "TFrmWarehouse"
    ScreenKind kind = ScreenKind::MdiChild;
    std::function<QWidget *(QWidget *parent)> create;
};

// A second registration of a form name (in any case).
class DuplicateScreenError : public std::logic_error {
public:
    DuplicateScreenError(const ScreenInfo &registered, const ScreenInfo &again);
    QString formName;
};

class ScreenRegistry {
public:
    // The program's registry; tests may make registries of their own.
    static ScreenRegistry &instance();
    // A form name already registered, in any case, is refused with
    // DuplicateScreenError and the first registration stays.
    void add(ScreenInfo info);
    // Puts a screen in place of the one of its form name, or adds it
    // (a test's stand-in for a real screen).
    void replace(ScreenInfo info);
    // Form names compare without regard to case.
    const ScreenInfo *find(const QString &formName) const;
    bool contains(const QString &formName) const { return find(formName) != nullptr; }
    QStringList formNames() const;

private:
    QList<ScreenInfo> m_screens;
};

// Registers a screen with the program's registry while the program starts.
// Two screens of one form name stop the program there, naming both classes
// (qFatal), before any window is shown.
struct ScreenRegistrar {
    explicit ScreenRegistrar(ScreenInfo info);
};

}  // namespace kelvo::ui
