/*
 * Builds a fixed-size dialog for twelve field captions and saves them as one set. The constructor
 * fills two lists of edits, fields() pairs each edit with its field name, and loading and saving
 * both walk that list, so names and edits stay matched. The captions are read at the first show.
 * The confirm button tests the edit right again, refuses blank captions, and hands the whole set
 * to firm::writeFieldCaptions.
 */
#include "admin/frmsetdefine.h"

#include "admin/registeradmin.h"
#include "core/appcontext.h"
#include "core/firmsettings.h"
#include "core/rightcheck.h"
#include "platform/session.h"
#include "core/rights.h"
#include "db/database.h"
#include "db/sql.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kelvo::admin {

namespace {

const QStringList &numberWords()
{
    static const QStringList w{QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
                               QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六")};
    return w;
}
}  // namespace

TfrmSetDefine::TfrmSetDefine(QWidget *parent, db::Database *db) : TFrmBaseDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("frmSetDefine"));
    setWindowTitle(QStringLiteral("自定义栏位设置"));
    setFixedSize(560, 270);
    Bevel1->hide();
    BitBtn1->setGeometry(470, 16, 70, 25);
    BitBtn2->setGeometry(470, 50, 70, 25);
    // Builds one box of six rows, 35 pixels apart: the last starts at 28 + 5 * 35 = 203 and ends
    // at 225, inside the height of 245. Edits are appended in row order, so index i belongs to
    // field number i + 1.
    auto group = [this](const QString &caption, const QString &prefix, int x, QList<QLineEdit *> &edits) {
        auto *g = new QGroupBox(caption, this);
        g->setGeometry(x, 10, 215, 245);
        for (int i = 0; i < 6; ++i) {
            auto *l = new QLabel(QStringLiteral("自定义") + numberWords().at(i), g);
            l->setGeometry(14, 28 + i * 35, 60, 22);
            auto *e = new QLineEdit(g);
            e->setObjectName(QStringLiteral("edt_%1%2").arg(prefix).arg(i + 1));
            e->setGeometry(76, 28 + i * 35, 125, 22);
            edits << e;
        }
    };
    group(QStringLiteral("产品资料"), QStringLiteral("ItemDefine"), 12, ItemEdits);
    group(QStringLiteral("往来单位"), QStringLiteral("CustomerDefine"), 238, CustomerEdits);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmSetDefine::BitBtn1Click);
}

// A database given to the constructor wins; otherwise the application's own is used.
db::Database &TfrmSetDefine::database() const { return m_db ? *m_db : appDb(); }

// Expects six edits in each list, so it may be called only after both groups are built.
QList<QPair<QString, QLineEdit *>> TfrmSetDefine::fields() const
{
    QList<QPair<QString, QLineEdit *>> out;
    for (int i = 0; i < 6; ++i)
        out.append({QStringLiteral("ItemDefine%1").arg(i + 1), ItemEdits.at(i)});
    for (int i = 0; i < 6; ++i)
        out.append({QStringLiteral("CustomerDefine%1").arg(i + 1), CustomerEdits.at(i)});
    return out;
}

void TfrmSetDefine::showEvent(QShowEvent *e)
{
    TFrmBaseDialog::showEvent(e);
    // A dialog can be shown more than once; the flag keeps a later show from overwriting typed
    // text with stored captions.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmSetDefine::FormShow()
{
    BitBtn1->setEnabled(ReadFormRights(database(), login().CurrentUserNo, objectName()).edit);
    QHash<QString, QString> captions;
    QStringList names;
    db::Params p;
    for (const auto &f : fields()) {
        // The number is taken before the append here and in the next line, so both agree: with p
        // empty they give :A1 and A1, at the end :A12 and A12.
        names << QStringLiteral(":A%1").arg(p.size() + 1);
        p.append({QStringLiteral("A%1").arg(p.size() + 1), f.first});
    }
    const db::Rows found =
        db::rows(database(),
                 QStringLiteral("Select FieldNo, FieldChineseName From DBFieldTable Where FieldNo In (") +
                     names.join(QLatin1Char(',')) + QStringLiteral(") Order by FieldNo"),
                 p);
    // Keys are lower-cased here and at the lookup, so the case in which the database returns a
    // name does not matter.
    for (const QSqlRecord &r : found)
        captions.insert(r.value(0).toString().toLower(), r.value(1).toString());
    // A field without a row gets an empty edit, which must be filled before saving passes.
    for (const auto &f : fields())
        f.second->setText(captions.value(f.first.toLower()));
}

void TfrmSetDefine::BitBtn1Click()
{
    if (!ReadFormRights(database(), login().CurrentUserNo, objectName()).edit) {
        // Taken away at another workstation since the dialog opened.
        if (BitBtn1->isEnabled())
            ui::msgWarning(noRightText(), this);
        return;
    }
    // Spaces alone count as empty. The first such edit gets the focus and nothing has been written
    // yet.
    for (const auto &f : fields()) {
        if (f.second->text().trimmed().isEmpty()) {
            ui::msgError(firm::emptyCaptionText(), this);
            f.second->setFocus();
            return;
        }
    }
    QList<QPair<QString, QString>> captions;
    for (const auto &f : fields())
        captions.append({f.first, f.second->text()});
    // Either failure leaves the dialog open with the typed texts; success is reported only when
    // nothing was thrown.
    try {
        firm::writeFieldCaptions(database(), database().actingUser(), captions);
    } catch (const RightRefused &e) {
        ui::msgWarning(e.message(), this);
        return;
    } catch (const std::exception &e) {
        ui::msgFailure(e, this);
        return;
    }
    ui::msgInfo(QStringLiteral("自定义信息成功设置！"), this);
    acceptWithOk();
}

void registerFrmSetDefine(ui::ScreenRegistry &screens)
{
    screens.add({QStringLiteral("frmSetDefine"), QStringLiteral("TfrmSetDefine"), ui::ScreenKind::Modal,
                 [](QWidget *parent) -> QWidget * { return new TfrmSetDefine(parent); }});
}

}  // namespace kelvo::admin

#include "moc_frmsetdefine.cpp"
