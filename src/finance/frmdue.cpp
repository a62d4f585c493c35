#include "finance/frmdue.h"

#include "platform/screenregistry.h"

namespace kelvo::finance {

namespace {

const ui::ScreenRegistrar frmdueRegistered({QStringLiteral("FrmDue"), QStringLiteral("TFrmDue"), ui::ScreenKind::MdiChild,
                                     [](QWidget *parent) -> QWidget * { return new TFrmDue(parent); }});

}  // namespace

TFrmDue::TFrmDue(QWidget *parent, db::Database *db) : MoneyDocumentForm(posting::Side::Payable, parent, db) {}

}  // namespace kelvo::finance

#include "moc_frmdue.cpp"
