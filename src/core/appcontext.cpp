#include "core/appcontext.h"

namespace kelvo {

namespace {
std::unique_ptr<db::Database> &holder()
{
    static std::unique_ptr<db::Database> db;
    return db;
}
}  // namespace

db::Database &appDb()
{
    if (!holder())
        throw db::DbError(QStringLiteral("no database connection"));
    return *holder();
}

bool hasAppDb() { return holder() != nullptr; }

void setAppDb(std::unique_ptr<db::Database> db) { holder() = std::move(db); }

void closeAppDb() { holder().reset(); }

}  // namespace kelvo
