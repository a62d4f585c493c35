#include "finance/frmar.h"

#include "platform/screenregistry.h"

namespace kelvo::finance {

namespace {

const ui::ScreenRegistrar frmarRegistered({QStringLiteral("FrmAR"), QStringLiteral("TFrmAR"), ui::ScreenKind::MdiChild,
                                     [](QWidget *parent) -> QWidget * { return new TFrmAR(parent); }});

}  // namespace

TFrmAR::TFrmAR(QWidget *parent, db::Database *db) : StatementForm(posting::Side::Receivable, parent, db) {}

}  // namespace kelvo::finance

#include "moc_frmar.cpp"
