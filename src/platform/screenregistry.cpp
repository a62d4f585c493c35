/*
 * Screens sit in a list in registration order and are found by a linear scan that ignores case.
 * add() throws on a repeated name, which registerOrStop() turns into a fatal stop. instance()
 * follows one pointer that Use objects set and restore.
 */
#include "platform/screenregistry.h"

#include <QtGlobal>

namespace kelvo::ui {

namespace {

QString describe(const ScreenInfo &s)
{
    return s.className.isEmpty() ? s.formName : s.className + QLatin1Char('/') + s.formName;
}

}  // namespace

DuplicateScreenError::DuplicateScreenError(const ScreenInfo &registered, const ScreenInfo &again)
    : std::logic_error(QStringLiteral("screen name registered twice: %1 and %2")
                           .arg(describe(registered), describe(again))
                           .toStdString()),
      formName(again.formName)
{
}

namespace {

ScreenRegistry *g_registryInUse = nullptr;

}  // namespace

ScreenRegistry &ScreenRegistry::instance()
{
    if (g_registryInUse)
        return *g_registryInUse;
    static ScreenRegistry none;
    return none;
}

// Use objects must end in reverse order of their start, since each puts back the pointer it saw
// when it began.
ScreenRegistry::Use::Use(ScreenRegistry &registry) : m_previous(g_registryInUse) { g_registryInUse = &registry; }

ScreenRegistry::Use::~Use() { g_registryInUse = m_previous; }

QString ScreenRegistry::hookKey(const std::type_info &type, const QString &formName)
{
    // QHash compares keys exactly, so the form name is lowered here: "FrmA" and "FRMA" share one
    // key per hook type.
    return QString::fromLatin1(type.name()) + QLatin1Char('/') + formName.toLower();
}

void ScreenRegistry::add(ScreenInfo info)
{
    if (const ScreenInfo *s = find(info.formName))
        throw DuplicateScreenError(*s, info);
    m_screens.append(std::move(info));
}

void ScreenRegistry::replace(ScreenInfo info)
{
    for (ScreenInfo &s : m_screens)
        if (s.formName.compare(info.formName, Qt::CaseInsensitive) == 0) {
            // Assigned in place, so the screen keeps its position in formNames().
            s = std::move(info);
            return;
        }
    m_screens.append(std::move(info));
}

// The result points into the list, so a later add() or replace() may invalidate it.
const ScreenInfo *ScreenRegistry::find(const QString &formName) const
{
    for (const ScreenInfo &s : m_screens)
        if (s.formName.compare(formName, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

QStringList ScreenRegistry::formNames() const
{
    QStringList out;
    for (const ScreenInfo &s : m_screens)
        out << s.formName;
    return out;
}

void registerOrStop(ScreenRegistry &registry, const std::function<void(ScreenRegistry &)> &registrations)
{
    try {
        registrations(registry);
    } catch (const DuplicateScreenError &e) {
        // Only a duplicate name ends here; other exceptions pass to the caller.
        qFatal("%s", e.what());
    }
}

}  // namespace kelvo::ui
