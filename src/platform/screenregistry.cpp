#include "platform/screenregistry.h"

namespace kelvo::ui {

ScreenRegistry &ScreenRegistry::instance()
{
    static ScreenRegistry registry;
    return registry;
}

void ScreenRegistry::add(ScreenInfo info)
{
    for (ScreenInfo &s : m_screens) {
        if (s.formName.compare(info.formName, Qt::CaseInsensitive) == 0) {
            s = std::move(info);
            return;
        }
    }
    m_screens.append(std::move(info));
}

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

}  // namespace kelvo::ui
