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

ScreenRegistry &ScreenRegistry::instance()
{
    static ScreenRegistry registry;
    return registry;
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
            s = std::move(info);
            return;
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

ScreenRegistrar::ScreenRegistrar(ScreenInfo info)
{
    try {
        ScreenRegistry::instance().add(std::move(info));
    } catch (const DuplicateScreenError &e) {
        qFatal("%s", e.what());
    }
}

}  // namespace kelvo::ui
