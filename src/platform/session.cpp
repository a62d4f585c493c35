/*
 * Keeps one login state for the whole process and supplies the user from it to the permission and
 * rights reads made on the shared database connection.
 */
#include "platform/session.h"

#include "core/appcontext.h"
#include "core/helpers.h"

namespace kelvo {

LoginState &login()
{
    static LoginState state;
    return state;
}

void workOnAppDb(const LoginState &state)
{
    if (hasAppDb())
        appDb().setWorkingUser({state.CurrentUserNo, state.BusinessDate});
}

bool HasPermission(const QString &formName) { return HasPermission(appDb(), login().CurrentUserNo, formName); }

FormRights ReadFormRights(const QString &formName)
{
    return ReadFormRights(appDb(), login().CurrentUserNo, formName);
}

}  // namespace kelvo
