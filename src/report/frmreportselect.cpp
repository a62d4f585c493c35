/*
 * Runs the report manager window and its dialogs for adding and renaming a report. Preview and
 * print take the selected name, collect the rows, load the template and hand both to a
 * ReportEngine; design hands the same rows and the stored template to the designer. The caller
 * must set ReportType and the data fields before exec(), because the first show fills the list
 * from them. Changes to the set of reports go to the database first, and the list box follows once
 * that has succeeded. An output hook, shared by the whole process, can take the place of the
 * windows and the printer.
 */
#include "report/frmreportselect.h"
#include "platform/commandguard.h"

#include "core/reporttable.h"
#include "core/rightcheck.h"
#include "core/appcontext.h"
#include "platform/session.h"
#include "db/sql.h"
#include "platform/messagebox.h"
#include "report/reportdesigner.h"
#include "report/reportengine.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace kelvo::report {

namespace {
// Kept in a function-local static, so it exists as soon as it is first asked for. An empty hook
// tests as false in the commands, so setting one restores the normal windows.
ReportOutputHook &outputHook()
{
    static ReportOutputHook hook;
    return hook;
}

// Runs a command; failures of data, template or engine are shown with the
// error text and leave the manager open.
template <typename F>
void guarded(QWidget *parent, F &&f)
{
    // Commands start from Qt signals and key events, and Qt does not support exceptions that
    // escape from those. ReportError has its own handler first, so that its message is shown as it
    // was written.
    try {
        f();
    } catch (const ReportError &e) {
        ui::msgError(e.message(), parent);
    } catch (const std::exception &e) {
        ui::msgFailure(e, parent);
    }
}
}  // namespace

void setReportOutputHook(ReportOutputHook hook) { outputHook() = std::move(hook); }

TFrmReportSelect::TFrmReportSelect(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmReportSelect"));
    setWindowTitle(QStringLiteral("报表管理器"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // Callers may keep the dialog on the stack, as the example in the header does, so Qt must not
    // delete it when it closes.
    setAttribute(Qt::WA_DeleteOnClose, false);

    Label1 = new QLabel(QStringLiteral("报表名称"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->showMessage(QStringLiteral("利用报表管理器您可以动态定制选择报表"));

    // Takes the member pointer by reference, so creating the button also fills the field. The
    // connections further down need these fields set.
    auto button = [this](QPushButton *&b, const char *name, const QString &text) {
        b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // Push buttons in a QDialog are auto-default, and Enter would press one of them. With this
        // off, Enter in the list does not start a command by way of a button.
        b->setAutoDefault(false);
        b->setMinimumWidth(120);
    };
    button(SpeedButton1, "SpeedButton1", QStringLiteral("预览报表(F2)"));
    button(SpeedButton2, "SpeedButton2", QStringLiteral("打印报表(F3)"));
    button(SpeedButton3, "SpeedButton3", QStringLiteral("设计报表"));
    button(SpeedButton4, "SpeedButton4", QStringLiteral("新增报表"));
    button(SpeedButton7, "SpeedButton7", QStringLiteral("重命名报表"));
    button(SpeedButton6, "SpeedButton6", QStringLiteral("删除报表"));
    button(SpeedButton5, "SpeedButton5", QStringLiteral("关闭窗口(ESC)"));

    auto *head = new QHBoxLayout;
    head->addWidget(Label1);
    head->addWidget(Label2, 1);
    auto *buttons = new QVBoxLayout;
    // The order on screen is set here and not by the numbers in the names: rename stands before
    // delete, and close comes last.
    for (QPushButton *b : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4, SpeedButton7, SpeedButton6, SpeedButton5})
        buttons->addWidget(b);
    buttons->addStretch();
    auto *left = new QVBoxLayout;
    left->addLayout(head);
    left->addWidget(ListBox1, 1);
    auto *body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addLayout(buttons);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(body, 1);
    lay->addWidget(StatusBar1);
    resize(460, 330);

    // The form sees F2, F3 and Escape before the list does.
    ListBox1->installEventFilter(this);
    ui::declareCommandKeys(ListBox1, {QKeySequence(Qt::Key_F2), QKeySequence(Qt::Key_F3)});
    // findChildren sees just the children that exist by now, so this has to stay after the buttons
    // are created. A button added later would keep F2, F3 and Escape to itself while it has the
    // focus.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->installEventFilter(this);
    connect(SpeedButton1, &QPushButton::clicked, this, &TFrmReportSelect::SpeedButton1Click);
    ui::onDoubleClick(ListBox1, this, [this](const QModelIndex &) { SpeedButton1Click(); });
    connect(SpeedButton2, &QPushButton::clicked, this, &TFrmReportSelect::SpeedButton2Click);
    connect(SpeedButton3, &QPushButton::clicked, this, &TFrmReportSelect::SpeedButton3Click);
    connect(SpeedButton4, &QPushButton::clicked, this, &TFrmReportSelect::SpeedButton4Click);
    connect(SpeedButton6, &QPushButton::clicked, this, &TFrmReportSelect::SpeedButton6Click);
    connect(SpeedButton7, &QPushButton::clicked, this, &TFrmReportSelect::SpeedButton7Click);
    connect(SpeedButton5, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmReportSelect::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Qt also sends a show event when a minimised window is restored, and filling the list again
    // would lose the selection. The flag is not reset, so a second exec() on the same object keeps
    // the old list and caption even if ReportType has changed.
    if (!m_shown) {
        m_shown = true;
        guarded(this, [this] { FormShow(); });
    }
}

bool TFrmReportSelect::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_F2 || key == Qt::Key_F3 || key == Qt::Key_Escape) {
            keyPressEvent(static_cast<QKeyEvent *>(event));
            // True stops the event here; otherwise the focused list or button would handle the
            // same key a second time.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmReportSelect::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_F2:
        ui::runCommand(this, [this] { SpeedButton1Click(); });
        return;
    case Qt::Key_F3:
        ui::runCommand(this, [this] { SpeedButton2Click(); });
        return;
    case Qt::Key_Escape:
        reject();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

void TFrmReportSelect::FormShow()
{
    const LoginState &l = login();
    // Renaming goes with the right to add, not with a right of its own. The buttons are greyed
    // here for the user's sake; the slots for add, rename, delete and design test the same flags
    // again before they do anything.
    SpeedButton4->setEnabled(l.AddReport);
    SpeedButton7->setEnabled(l.AddReport);
    SpeedButton6->setEnabled(l.DeleteReport);
    SpeedButton3->setEnabled(l.DesignReport);
    Label2->setText(ReportType);
    ListBox1->clear();
    ListBox1->addItems(db::column(
        appDb(), QStringLiteral("Select ReportName From ReportTable where ReportType = :A1 Order by ReportName"),
        {{QStringLiteral("A1"), ReportType}}));
    // Selecting the first row lets F2 and F3 work at once. With an empty list nothing is selected,
    // and the commands answer with their warning.
    if (ListBox1->count() > 0)
        ListBox1->setCurrentRow(0);
}

QString TFrmReportSelect::selectedName() const
{
    // A list widget can have a current item that is not selected, so both are tested. An empty
    // result means no choice, and the commands check for it before they go on.
    const QListWidgetItem *it = ListBox1->currentItem();
    return it && it->isSelected() ? it->text() : QString();
}

ReportData TFrmReportSelect::prepareData()
{
    db::Database &db = appDb();
    ReportData data;
    // EditFlag 1 queries the rows of TableName whose AppFieldName equals AppNo; any other value
    // takes the rows of the MasterQuery model as the calling screen holds them. Errors are left to
    // the caller, which runs this inside guarded().
    if (EditFlag == 1) {
        // Names come from the calling screen; they are still checked against
        // the schema before they go into the statement.
        const QString table = db.canonicalTable(TableName);
        const QString key = db.canonicalColumn(table, AppFieldName);
        // SQL parameters can stand for values but not for table or column names. That is why AppNo
        // is bound as :A1 while the names are joined into the text.
        QString sql = QStringLiteral("Select * From ") + table + QStringLiteral(" Where ") + key + QStringLiteral(" = :A1");
        QStringList order;
        // Turns a list such as "SalesNo desc, Itm" into an ORDER BY. The first part ends in "
        // desc", so dir becomes " Desc" and the part is cut to "SalesNo"; the second is trimmed to
        // "Itm" and has no direction. The result is " Order by SalesNo Desc,Itm". Empty parts are
        // skipped, and an empty SortField adds no clause.
        for (QString part : SortField.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            part = part.trimmed();
            QString dir;
            const QString lower = part.toLower();
            if (lower.endsWith(QLatin1String(" desc")) || lower.endsWith(QLatin1String(" asc"))) {
                // A written asc is removed from the name but not put back, since ascending is the
                // default in SQL.
                dir = lower.endsWith(QLatin1String(" desc")) ? QStringLiteral(" Desc") : QString();
                part = part.left(part.lastIndexOf(QLatin1Char(' '))).trimmed();
            }
            order.append(db.canonicalColumn(table, part) + dir);
        }
        if (!order.isEmpty())
            sql += QStringLiteral(" Order by ") + order.join(QLatin1Char(','));
        QSqlQuery q = db.exec(sql, {{QStringLiteral("A1"), AppNo}});
        data = ReportData::fromQuery(q, &db);
    } else {
        data = ReportData::fromModel(MasterQuery, &db);
        if (ReportType == QStringLiteral("商品资料表") || ReportType == QStringLiteral("库存资料查询")) {
            // The current item's picture, for a picture object on ItemPicture.
            data.lookup = [](const ReportData &d, int row, const QString &field) -> QVariant {
                if (field.compare(QLatin1String("ItemPicture"), Qt::CaseInsensitive) != 0)
                    return {};
                // The picture is read when it is asked for, by the ItemNo of the row in question,
                // so the pictures are not loaded along with the list. Without an ItemNo column, a
                // valid row or an ItemTable the answer is an empty value. The lambda captures
                // nothing and so does not depend on this dialog staying alive.
                const int itemNo = d.fieldIndex(QStringLiteral("ItemNo"));
                if (itemNo < 0 || row < 0 || !appDb().hasTable(QStringLiteral("ItemTable")))
                    return {};
                return appDb().scalar(QStringLiteral("Select ItemPicture From ItemTable Where ItemNo = :ItemNo"),
                                      {{QStringLiteral("ItemNo"), d.value(row, itemNo)}});
            };
        }
    }
    data.loadCaptions(db);
    return data;
}

QByteArray TFrmReportSelect::loadStoredTemplate(const QString &name)
{
    const db::Params key{{QStringLiteral("A1"), ReportType}, {QStringLiteral("A2"), name}};
    // The size first: a template too large to be used is not read at all.
    const auto size = db::firstRow(
        appDb(), QStringLiteral("Select Length(ReportFileName) From ReportTable Where ReportType = :A1 And ReportName = :A2"),
        key);
    if (!size)
        throw ReportError(QStringLiteral("报表[%1]不存在！").arg(name));
    checkTemplateBytes(size->value(0).toLongLong());
    const auto row = db::firstRow(
        appDb(), QStringLiteral("Select ReportFileName From ReportTable Where ReportType = :A1 And ReportName = :A2"), key);
    // Tested again because the row can be deleted between the two statements.
    if (!row)
        throw ReportError(QStringLiteral("报表[%1]不存在！").arg(name));
    // A NULL template counts as size 0 above and arrives here as an empty array. What empty means
    // is up to the caller: loadTemplate refuses it, while the design command starts with a blank
    // template.
    return row->value(0).toByteArray();
}

ReportTemplate TFrmReportSelect::loadTemplate(const QString &name)
{
    QByteArray bytes;
    // The name after "#" is joined straight to ExePath, which therefore has to end in a separator.
    // With ExePath "C:/app/" the name "#invoice" opens "C:/app/invoice.rmf".
    if (name.startsWith(QLatin1Char('#'))) {
        const QString path = login().ExePath + name.mid(1) + QStringLiteral(".rmf");
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw ReportError(QStringLiteral("找不到报表文件：") + path);
        checkTemplateBytes(f.size());
        // The file may grow after its size was checked. Reading at most one byte over the limit
        // keeps memory bounded and still lets the second check notice the excess.
        bytes = f.read(kMaxTemplateBytes + 1);
        checkTemplateBytes(bytes.size());
    } else {
        bytes = loadStoredTemplate(name);
    }
    // Content of nothing but white space counts as not designed yet, and is caught here before the
    // XML parser sees it.
    if (bytes.trimmed().isEmpty())
        throw ReportError(QStringLiteral("报表[%1]还没有设计内容！").arg(name));
    ReportTemplate t = ReportTemplate::fromXml(bytes);
    // "pub" and "tbpub" are the sources that new reports are copied from, so a copy can still
    // carry one of them as its title. Such a title, or none, gives way to the group name.
    if (t.title.isEmpty() || t.title == QLatin1String("pub") || t.title == QLatin1String("tbpub"))
        t.title = ReportType;
    return t;
}

QStringList TFrmReportSelect::reportVariables()
{
    // This list is offered in the designer, and reportValue() has an answer for each name in it.
    // Keep the two in step: a name added just here would print empty, and one added just there
    // would not be offered.
    return {QStringLiteral("公司名称"), QStringLiteral("业务范围"), QStringLiteral("公司地址"), QStringLiteral("邮政编码"),
            QStringLiteral("公司电话"), QStringLiteral("传真号码"), QStringLiteral("公司网站"), QStringLiteral("电子信箱"),
            QStringLiteral("法人代表"), QStringLiteral("备注信息"), QStringLiteral("制表人"), QStringLiteral("报表名称")};
}

QVariant TFrmReportSelect::reportValue(const QString &name)
{
    static const QList<QPair<QString, QString>> company = {
        {QStringLiteral("公司名称"), QStringLiteral("CompanyName")},   {QStringLiteral("业务范围"), QStringLiteral("CompanyProduction")},
        {QStringLiteral("公司地址"), QStringLiteral("CompanyAddress")}, {QStringLiteral("邮政编码"), QStringLiteral("CompanyPostCode")},
        {QStringLiteral("公司电话"), QStringLiteral("CompanyPhone")},   {QStringLiteral("传真号码"), QStringLiteral("CompanyFax")},
        {QStringLiteral("公司网站"), QStringLiteral("CompanyWeb")},     {QStringLiteral("电子信箱"), QStringLiteral("CompanyMail")},
        {QStringLiteral("法人代表"), QStringLiteral("CompanyMaster")},  {QStringLiteral("备注信息"), QStringLiteral("CompanyNote")}};
    // These two names come from the login and the dialog itself and do not touch the company
    // record.
    if (name == QStringLiteral("制表人"))
        return login().CurrentUserName;
    if (name == QStringLiteral("报表名称"))
        return ReportType;
    // The pairs translate the name used in a template into a column of CompanyTable, for example
    // 公司电话 into CompanyPhone. A name found nowhere falls through to an invalid QVariant.
    for (const auto &c : company) {
        if (c.first != name)
            continue;
        if (!m_companyLoaded) {
            // Set before the query, so an empty CompanyTable or a failed read is not tried again
            // for every field of a report. The values are then empty strings until a new dialog is
            // created. On success the first company name asked for fills the cache for all the
            // pairs.
            m_companyLoaded = true;
            if (const auto row = db::firstRow(appDb(), QStringLiteral("Select * From CompanyTable LIMIT 1")))
                for (const auto &cc : company)
                    m_company.insert(cc.second, row->value(cc.second).toString());
        }
        return m_company.value(c.second, QString());
    }
    return {};
}

void TFrmReportSelect::output(ReportAction action)
{
    const QString name = selectedName();
    const PrinterSettings settings = PrinterSettings::load();
    // Data and template are both loaded before a window or printer is touched, so a failure in
    // either ends in guarded() with nothing half shown.
    ReportData data = prepareData();
    ReportEngine engine(loadTemplate(name), data);
    // The provider refers to this dialog, so the engine must not outlive it; here the engine is
    // local to the call. It is set before prepare(), so report variables can already be answered
    // at that point.
    engine.setVariableProvider([this](const QString &n) { return reportValue(n); });
    engine.prepare();
    // The hook receives a prepared engine and may decline by returning false, in which case the
    // normal window or printout follows. A handled print closes the manager just as a real one
    // does, while a handled preview leaves it open.
    if (outputHook() && outputHook()(action, &engine, nullptr, settings)) {
        if (action == ReportAction::Print)
            accept();
        return;
    }
    if (action == ReportAction::Preview) {
        TFrmReportPreview dlg(engine, settings, this);
        dlg.exec();
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    // False means that nothing is to be printed; the manager stays open for another try.
    if (!setupPrinter(printer, settings, this))
        return;
    engine.print(&printer);
    accept();
}

void TFrmReportSelect::SpeedButton1Click()
{
    // output() relies on a name being there, so the empty selection is dealt with here and gets a
    // plain warning instead of an error about a missing report.
    if (selectedName().isEmpty()) {
        ui::msgWarning(QStringLiteral("没有或没有选中可供预览的报表！"), this);
        return;
    }
    guarded(this, [this] { output(ReportAction::Preview); });
}

void TFrmReportSelect::SpeedButton2Click()
{
    if (selectedName().isEmpty()) {
        ui::msgWarning(QStringLiteral("没有或没有选中可供打印的报表！"), this);
        return;
    }
    guarded(this, [this] { output(ReportAction::Print); });
}

void TFrmReportSelect::SpeedButton3Click()
{
    if (!login().DesignReport)
        return;
    const QString name = selectedName();
    if (name.isEmpty()) {
        ui::msgWarning(QStringLiteral("没有或没有选中可供设计的报表！"), this);
        return;
    }
    // Capturing by reference is fine because guarded() runs the lambda before it returns.
    guarded(this, [&] {
        ReportData data = prepareData();
        const QByteArray bytes = loadStoredTemplate(name);
        // A report without content opens as a blank template, so that it can be designed for the
        // first time; preview and print refuse the same report.
        ReportTemplate tmpl = bytes.trimmed().isEmpty() ? ReportTemplate() : ReportTemplate::fromXml(bytes);
        if (tmpl.title.isEmpty() || tmpl.title == QLatin1String("pub") || tmpl.title == QLatin1String("tbpub"))
            tmpl.title = ReportType;
        // The save callback holds its own copy of the name, so a save goes to the report that was
        // opened and does not depend on the list. The callbacks use this dialog, which outlives
        // the local designer.
        TFrmReportDesigner designer(
            tmpl, data, reportVariables(), [this](const QString &n) { return reportValue(n); },
            [this, name](const ReportTemplate &t) { return saveDesignedReport(name, t); }, this);
        if (outputHook() && outputHook()(ReportAction::Design, nullptr, &designer, PrinterSettings::load()))
            return;
        designer.exec();
    });
}

bool TFrmReportSelect::saveDesignedReport(const QString &name, const ReportTemplate &tmpl)
{
    db::Database &db = appDb();
    const QVariant exists = db.scalar(QStringLiteral("Select Count(*) From ReportTable Where ReportName = :A1 And ReportType = :A2"),
                                      {{QStringLiteral("A1"), name}, {QStringLiteral("A2"), ReportType}});
    // While the designer is open the report may be deleted or renamed elsewhere. There is then no
    // row under this name, and the caller gets false without a write being tried.
    if (exists.toInt() == 0)
        return false;
    try {
        return saveReportDesign(db, ReportType, name, tmpl.toXml());
    } catch (const RightRefused &e) {
        ui::msgWarning(e.message(), this);
        return false;
    } catch (const db::DbError &e) {
        ui::msgError(QStringLiteral("打印报表[") + name + QStringLiteral("]保存失败!"), e, this);
        return false;
    }
}

void TFrmReportSelect::SpeedButton4Click()
{
    if (!login().AddReport)
        return;
    TfrmCreateReport dlg(this);
    // Must be set before exec(): the dialog shows the group when it appears and looks for
    // duplicate names within it.
    dlg.ReportType = ReportType;
    if (dlg.exec() != QDialog::Accepted)
        return;
    db::Database &db = appDb();
    try {
        // The tick for 套表模式 decides which source is copied: "tbpub" when it is set, "pub"
        // otherwise.
        addReport(db, ReportType, dlg.ReportName, dlg.TemplateMode ? QStringLiteral("tbpub") : QStringLiteral("pub"));
    } catch (const RightRefused &e) {
        ui::msgWarning(e.message(), this);
        return;
    } catch (const db::DbError &e) {
        ui::msgWarning(QStringLiteral("报表新增过程中发生错误，请您稍候再试!"), e, this);
        return;
    }
    // Goes to the end of the list and not to its sorted place, which it takes when the list is
    // next read from the database. The selection stays as it was.
    ListBox1->addItem(dlg.ReportName);
}

void TFrmReportSelect::SpeedButton6Click()
{
    if (!login().DeleteReport)
        return;
    const QString name = selectedName();
    if (name.isEmpty()) {
        ui::msgWarning(QStringLiteral("没有或没有选中可供删除的报表！"), this);
        return;
    }
    if (!ui::msgQuestion(QStringLiteral("确定要删除选中的报表吗？"), this))
        return;
    db::Database &db = appDb();
    try {
        deleteReport(db, ReportType, name);
    } catch (const RightRefused &e) {
        ui::msgWarning(e.message(), this);
        return;
    } catch (const db::DbError &e) {
        ui::msgWarning(QStringLiteral("报表删除过程中发生错误，请您稍候再试！"), e, this);
        return;
    }
    // takeItem() removes the entry from the list but leaves it to the caller to free. This comes
    // after the database call, so a refused or failed delete keeps the entry visible.
    delete ListBox1->takeItem(ListBox1->currentRow());
}

void TFrmReportSelect::SpeedButton7Click()
{
    if (!login().AddReport)
        return;
    const QString name = selectedName();
    if (name.isEmpty()) {
        ui::msgWarning(QStringLiteral("没有或没有选中可供重命名的报表！"), this);
        return;
    }
    TFrmRenameReport dlg(this);
    dlg.ReportType = ReportType;
    if (dlg.exec() != QDialog::Accepted)
        return;
    db::Database &db = appDb();
    try {
        renameReport(db, ReportType, name, dlg.ReportName);
    } catch (const RightRefused &e) {
        ui::msgWarning(e.message(), this);
        return;
    } catch (const db::DbError &e) {
        ui::msgWarning(QStringLiteral("报表重命名过程中发生错误，请您稍候再试！"), e, this);
        return;
    }
    // The modal dialog kept the user away from the list, so the current item is still the one
    // whose name was read above. It keeps its place even if the new name sorts elsewhere.
    ListBox1->currentItem()->setText(dlg.ReportName);
    ui::msgInfo(QStringLiteral("报表重命名成功！"), this);
}

// ---------------------------------------------------------------------------

static bool reportExists(const QString &type, const QString &name)
{
    // Names have to be unique within a group, not across groups, so two groups can both hold a
    // report of the same name. The add and rename dialogs both ask here before they close.
    return appDb()
               .scalar(QStringLiteral("Select Count(*) From ReportTable where ReportType = :A1 and ReportName = :A2"),
                       {{QStringLiteral("A1"), type}, {QStringLiteral("A2"), name}})
               .toInt() > 0;
}

TfrmCreateReport::TfrmCreateReport(QWidget *parent) : TFrmBaseDialog(parent)
{
    setObjectName(QStringLiteral("frmCreateReport"));
    setWindowTitle(QStringLiteral("新增报表"));
    auto *l1 = new QLabel(QStringLiteral("报表类型"), this);
    l1->setGeometry(40, 30, 80, 22);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setEnabled(false);
    Edit1->setGeometry(130, 30, 300, 22);
    auto *l2 = new QLabel(QStringLiteral("报表名称"), this);
    l2->setGeometry(40, 64, 80, 22);
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    // The same limit as in the rename dialog, so a name that fits in one can be typed in the
    // other.
    Edit2->setMaxLength(50);
    Edit2->setGeometry(130, 64, 300, 22);
    CheckBox1 = new QCheckBox(QStringLiteral("套表模式"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(130, 98, 200, 22);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmCreateReport::BitBtn1Click);
}

void TfrmCreateReport::showEvent(QShowEvent *e)
{
    TFrmBaseDialog::showEvent(e);
    // Read at show time because the caller sets ReportType after constructing the dialog. The name
    // is cleared for each run, but the tick of CheckBox1 stays as it was.
    Edit1->setText(ReportType);
    Edit2->clear();
    Edit2->setFocus();
}

void TfrmCreateReport::BitBtn1Click()
{
    // Trimmed before the checks, so that "A" and " A " count as the same name and the stored one
    // has no outer blanks.
    const QString name = Edit2->text().trimmed();
    if (name.isEmpty()) {
        ui::msgWarning(QStringLiteral("报表名称不可为空！"), this);
        Edit2->setFocus();
        return;
    }
    if (reportExists(ReportType, name)) {
        ui::msgWarning(QStringLiteral("报表名称已存在！"), this);
        Edit2->setFocus();
        return;
    }
    // The results are written after every check has passed, so they are meaningful to the caller
    // only when exec() returned Accepted.
    ReportName = name;
    TemplateMode = CheckBox1->isChecked();
    acceptWithOk();
}

TFrmRenameReport::TFrmRenameReport(QWidget *parent) : TFrmBaseDialog(parent)
{
    setObjectName(QStringLiteral("FrmRenameReport"));
    setWindowTitle(QStringLiteral("报表重命名"));
    auto *l1 = new QLabel(QStringLiteral("报表名称"), this);
    l1->setGeometry(40, 50, 80, 22);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(50);
    Edit1->setGeometry(130, 50, 300, 22);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmRenameReport::BitBtn1Click);
}

void TFrmRenameReport::showEvent(QShowEvent *e)
{
    TFrmBaseDialog::showEvent(e);
    Edit1->clear();
    Edit1->setFocus();
}

void TFrmRenameReport::BitBtn1Click()
{
    const QString name = Edit1->text().trimmed();
    if (name.isEmpty()) {
        ui::msgWarning(QStringLiteral("报表名称录入不可为空！"), this);
        Edit1->setFocus();
        return;
    }
    // The dialog does not know the old name, but that name is still in the table, so entering it
    // again is found here as well. Renaming "A" to " A " is trimmed to "A" and refused, which is
    // why the message covers both cases.
    if (reportExists(ReportType, name)) {
        ui::msgWarning(QStringLiteral("没有改变报表名称或报表名称已存在！"), this);
        Edit1->selectAll();
        Edit1->setFocus();
        return;
    }
    ReportName = name;
    acceptWithOk();
}

}  // namespace kelvo::report

#include "moc_frmreportselect.cpp"
