/*
 * Shows earlier prices of one item in a modal window, and lets the user switch between all
 * partners and one. The constructor only lays out the window and fixes both statements; exec()
 * restores the check box, runs the first query, and then builds the grid columns. Later queries go
 * through BitBtn1Click, from the button or from F2. Two flags carry the state: m_opened says that
 * the first query succeeded, m_columnsBuilt that the grid has its columns. done() reads both to
 * decide what is written back.
 */
#include "entry/frmpricehostory.h"
#include "platform/commandguard.h"

#include "core/appcontext.h"
#include "core/inifile.h"
#include "platform/session.h"
#include "db/database.h"
#include "platform/datagrid.h"
#include "platform/gridsettings.h"
#include "platform/messagebox.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo::entry {

namespace {

const char *const kShowAll = "ShowAllCustomer";

}  // namespace

// Both statements are made here from the kind, so the window keeps no reference to it afterwards.
// No query runs until exec() or refresh().
TfrmPriceHostory::TfrmPriceHostory(const DocumentDescription &kind, const QString &itemNo, const QString &itemName,
                                   const QString &partnerNo, QWidget *parent, db::Database *db)
    : TFrmBaseDialog(parent),
      ItemNo(itemNo),
      ItemName(itemName),
      PartnerNo(partnerNo),
      AllPartnersSQL(priceHistoryStatement(kind, false)),
      PartnerSQL(priceHistoryStatement(kind, true)),
      m_db(db)
{
    // Keys its own key handling runs as commands (keyPressEvent).
    ui::declareCommandKeys(this, {QKeySequence(Qt::Key_F2)});
    setObjectName(formName());
    setWindowTitle(QStringLiteral("历史单价"));
    // Sizeable, without caption buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setMinimumSize(400, 240);
    // QWIDGETSIZE_MAX is Qt's value for no upper limit, so together with the minimum above the
    // window can be enlarged freely.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(933, 585);
    Bevel1->hide();

    auto *header = new QFrame(this);
    header->setObjectName(QStringLiteral("Panel1"));
    header->setFrameShape(QFrame::StyledPanel);
    auto *headerLayout = new QHBoxLayout(header);
    Label1 = new QLabel(QStringLiteral("商品编号：") + ItemNo, header);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("商品名称：") + ItemName, header);
    Label2->setObjectName(QStringLiteral("Label2"));
    headerLayout->addWidget(Label1);
    headerLayout->addSpacing(40);
    headerLayout->addWidget(Label2, 1);

    DBGridEh1 = new ui::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setFormName(formName());

    auto *side = new QFrame(this);
    side->setObjectName(QStringLiteral("Panel2"));
    auto *sideLayout = new QVBoxLayout(side);
    BitBtn1->setParent(side);
    BitBtn1->setText(QStringLiteral("刷新[F2]"));
    // With default and autoDefault off on these buttons, QDialog has none of them to press when
    // Enter is typed.
    BitBtn1->setDefault(false);
    BitBtn1->setAutoDefault(false);
    BitBtn2->setParent(side);
    BitBtn2->setText(QStringLiteral("取消"));
    BitBtn2->setAutoDefault(false);
    BitBtn3 = new QPushButton(QStringLiteral("表格设置"), side);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn3->setAutoDefault(false);
    CheckBox1 = new QCheckBox(QStringLiteral("显示所有单位"), side);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    for (QPushButton *b : {BitBtn1, BitBtn2, BitBtn3})
        b->setFixedSize(90, 25);
    sideLayout->addWidget(BitBtn1);
    sideLayout->addWidget(BitBtn2);
    sideLayout->addWidget(BitBtn3);
    sideLayout->addSpacing(8);
    sideLayout->addWidget(CheckBox1);
    sideLayout->addStretch(1);

    auto *body = new QHBoxLayout;
    body->addWidget(DBGridEh1, 1);
    body->addWidget(side);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->addWidget(header);
    outer->addLayout(body, 1);

    connect(BitBtn1, &QPushButton::clicked, this, &TfrmPriceHostory::BitBtn1Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TfrmPriceHostory::BitBtn3Click);
}

// A database passed to the constructor wins, otherwise the application's own is used. The pointer
// is only borrowed, so that database must outlive the window.
db::Database &TfrmPriceHostory::database() const { return m_db ? *m_db : appDb(); }

void TfrmPriceHostory::refresh()
{
    db::Database &d = database();
    // The statements' own column names, as the grid settings spell them.
    d.registerFieldNames({QStringLiteral("AppNo"), QStringLiteral("AppDate"), QStringLiteral("CustomerNo"),
                          QStringLiteral("CustomerName"), QStringLiteral("Quantity"), QStringLiteral("UnitPrice"),
                          QStringLiteral("Price")});
    // The check box is read once, so the statement and its parameters below always belong
    // together.
    const bool all = CheckBox1->isChecked();
    db::Params params{{QStringLiteral("A1"), ItemNo}};
    // Only PartnerSQL contains :A2. With all partners chosen, the item number in A1 is the single
    // value bound.
    if (!all)
        params.append({QStringLiteral("A2"), PartnerNo});
    try {
        DBGridEh1->open(all ? AllPartnersSQL : PartnerSQL, params, &d);
    } catch (const db::DbError &) {
        // Rows of the previous query must not stay under a changed check box, so the grid is
        // emptied before the error goes on to the caller, which reports it.
        DBGridEh1->clear();
        throw;
    }
}

int TfrmPriceHostory::exec()
{
    // Runs on the first successful opening only; a second exec() shows the window again with the
    // rows and the check box as they were left.
    if (!m_opened) {
        const IniFile ini(login().ExePath);
        // Must come before refresh(), which picks its statement from this check box.
        CheckBox1->setChecked(ini.readBool(formName(), QLatin1String(kShowAll), true));
        try {
            refresh();
        } catch (const db::DbError &e) {
            // The message hangs on the parent because this window is not on screen yet. m_opened
            // stays false, so another exec() starts over.
            ui::msgFailure(e, parentWidget());
            return QDialog::Rejected;
        }
        m_columnsBuilt = ui::BuildGridColumns(formName(), DBGridEh1, &database());
        ui::LoadFormBounds(this);
        m_opened = true;
    }
    return TFrmBaseDialog::exec();
}

void TfrmPriceHostory::BitBtn1Click()
{
    try {
        refresh();
        // If the columns could not be built at opening, each successful refresh tries again until
        // it works.
        if (!m_columnsBuilt)
            m_columnsBuilt = ui::BuildGridColumns(formName(), DBGridEh1, &database());
    } catch (const db::DbError &e) {
        ui::msgFailure(e, this);
    }
}

void TfrmPriceHostory::keyPressEvent(QKeyEvent *e)
{
    // F2 anywhere in the window (the read-only grid passes it on).
    if (e->key() == Qt::Key_F2 && e->modifiers() == Qt::NoModifier) {
        ui::runCommand(this, [this] { BitBtn1Click(); });
        return;
    }
    TFrmBaseDialog::keyPressEvent(e);
}

void TfrmPriceHostory::BitBtn3Click() { ui::ShowGridSetDialog(formName(), DBGridEh1, this); }

void TfrmPriceHostory::done(int r)
{
    // Before a successful opening the check box does not yet stand for a user's choice, so nothing
    // is stored.
    if (m_opened) {
        IniFile ini(login().ExePath);
        ini.writeBool(formName(), QLatin1String(kShowAll), CheckBox1->isChecked());
        // A grid whose columns were never built does not hold the user's layout, and saving it
        // would replace the stored one.
        if (m_columnsBuilt)
            ui::SaveGridSettings(login().CurrentUserNo, formName(), DBGridEh1, &database());
        ui::SaveFormBounds(this);
    }
    TFrmBaseDialog::done(r);
}

}  // namespace kelvo::entry

#include "moc_frmpricehostory.cpp"
