#pragma once
// Registry of the program's screens by form name. Each screen area has one
// function that registers its screens, dialogs and query rows
// (registerStock(screens), registerSales(screens), ... in
// <area>/register<area>.h); the program's start calls them, one after the
// other, into the registry it then puts in use. Menus, the navigation page
// and open-by-number find screens in the registry in use, so no menu code
// needs to know a screen class.
//
//   screens.add({"FrmWarehouse", "TFrmWarehouse", kelvo::ui::ScreenKind::MdiChild,
//                [](QWidget *parent) -> QWidget * { return new TFrmWarehouse(parent); }});
//
// Besides screens, a registry keeps hooks per form name: functions of a
// type the screens of that form look up (the document frame's search and
// settings dialogs and its line picker, say).

#include <QHash>
#include <QString>
#include <QStringList>
#include <any>
#include <functional>
#include <stdexcept>
#include <typeinfo>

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
    ScreenRegistry() = default;
    ScreenRegistry(const ScreenRegistry &) = delete;
    ScreenRegistry &operator=(const ScreenRegistry &) = delete;

    // The registry in use: the one of the innermost Use alive (the
    // program's, or a test's), else an empty one.
    static ScreenRegistry &instance();

    // Puts a registry in use for its own lifetime; the one in use before
    // is in use again when it ends.
    class Use {
    public:
        explicit Use(ScreenRegistry &registry);
        ~Use();
        Use(const Use &) = delete;
        Use &operator=(const Use &) = delete;

    private:
        ScreenRegistry *m_previous;
    };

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

    // The hook of type Hook for the form (form names without regard to
    // case); an empty function takes it away again.
    template <class Hook>
    void setHook(const QString &formName, Hook hook)
    {
        const QString key = hookKey(typeid(Hook), formName);
        if (hook)
            m_hooks.insert(key, std::any(std::move(hook)));
        else
            m_hooks.remove(key);
    }
    // The form's hook of type Hook; an empty function when it has none.
    template <class Hook>
    Hook hook(const QString &formName) const
    {
        const auto it = m_hooks.constFind(hookKey(typeid(Hook), formName));
        return it == m_hooks.cend() ? Hook() : std::any_cast<Hook>(*it);
    }
    template <class Hook>
    bool hasHook(const QString &formName) const
    {
        return m_hooks.contains(hookKey(typeid(Hook), formName));
    }

private:
    static QString hookKey(const std::type_info &type, const QString &formName);

    QList<ScreenInfo> m_screens;
    QHash<QString, std::any> m_hooks;
};

// Runs the registrations of the program's start into the registry. Two
// screens of one form name stop the program there, naming both classes
// (qFatal), before any window is shown.
void registerOrStop(ScreenRegistry &registry, const std::function<void(ScreenRegistry &)> &registrations);

}  // namespace kelvo::ui
