#include "finance/frmaccept.h"

#include "platform/mdiwindow.h"
#include "platform/screenregistry.h"

namespace kelvo::finance {

namespace {

const ui::ScreenRegistrar frmacceptRegistered({QStringLiteral("FrmAccept"), QStringLiteral("TFrmAccept"),
                                     ui::ScreenKind::MdiChild,
                                     [](QWidget *parent) -> QWidget * { return new TFrmAccept(parent); }});

}  // namespace

TFrmAccept::TFrmAccept(QWidget *parent, db::Database *db) : MoneyDocumentForm(posting::Side::Receivable, parent, db)
{
    ui::setOpensMaximised(this);
}

}  // namespace kelvo::finance

#include "moc_frmaccept.cpp"
