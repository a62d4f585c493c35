/*
 * Turns the file list of Qt's widget file dialogs into Chinese by laying a proxy model over it.
 * localiseQtDialogs switches native dialogs off and puts one event filter on the application; the
 * filter catches each QFileDialog as it is polished and hands it to localiseFileDialog. That
 * function installs the proxy, which rewrites header and cell texts as the view asks for them and
 * leaves the file-system model below untouched.
 */
#include "platform/qtdialogs.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QPointer>
#include <QTreeView>

namespace kelvo::ui {

namespace {

// In the order of QFileSystemModel's columns, since the values are compared with its section and
// column numbers.
enum Column { Name, Size, Type, Modified };

// One character from U+4E00 to U+9FFF is enough.
bool hasHan(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            return true;
    return false;
}

class FileDialogWatcher : public QObject {
public:
    using QObject::QObject;
    // Returning false lets the dialog still receive its Polish event.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Polish)
            if (auto *dlg = qobject_cast<QFileDialog *>(o))
                localiseFileDialog(dlg);
        return false;
    }
};

}  // namespace

// Stops at TB, however large the number. 1536 gives 1.5 KB; from 10 units on the decimal goes, so
// 10240 gives 10 KB.
QString ChineseFileModel::sizeText(qint64 bytes)
{
    const QLocale zh(QLocale::Chinese, QLocale::China);
    if (bytes < 1024)
        return zh.toString(bytes) + QStringLiteral(" 字节");
    static const char *const units[] = {"KB", "MB", "GB", "TB"};
    double v = double(bytes) / 1024.0;
    int u = 0;
    while (v >= 1024.0 && u < 3) {
        v /= 1024.0;
        ++u;
    }
    return zh.toString(v, 'f', v < 10 ? 1 : 0) + QLatin1Char(' ') + QLatin1String(units[u]);
}

QVariant ChineseFileModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        switch (section) {
        case Name: return QStringLiteral("名称");
        case Size: return QStringLiteral("大小");
        case Type: return QStringLiteral("类型");
        case Modified: return QStringLiteral("修改日期");
        default: break;
        }
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
}

QVariant ChineseFileModel::data(const QModelIndex &index, int role) const
{
    auto *fs = qobject_cast<QFileSystemModel *>(sourceModel());
    if (!fs || role != Qt::DisplayRole || !index.isValid() || index.column() == Name)
        return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    const QFileInfo info = fs->fileInfo(source);
    switch (index.column()) {
    case Size:
        return info.isDir() ? QString() : sizeText(info.size());
    case Type: {
        if (info.isDir())
            return QStringLiteral("文件夹");
        // Qt's own type text stays when it is already Chinese; otherwise the suffix makes one, so
        // "a.pdf" becomes "PDF 文件".
        const QString type = QIdentityProxyModel::data(index, role).toString();
        if (hasHan(type))
            return type;
        const QString suffix = info.suffix().toUpper();
        return suffix.isEmpty() ? QStringLiteral("文件") : suffix + QStringLiteral(" 文件");
    }
    case Modified: {
        const QDateTime t = fs->lastModified(source);
        return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
    }
    default:
        return QIdentityProxyModel::data(index, role);
    }
}

void localiseFileDialog(QFileDialog *dialog)
{
    // A dialog can be polished more than once; the second time its model is already there.
    if (!dialog || qobject_cast<ChineseFileModel *>(dialog->proxyModel()))
        return;
    // Another proxy of the caller's stays.
    if (dialog->proxyModel())
        return;
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // The dialog is the model's parent and deletes it.
    dialog->setProxyModel(new ChineseFileModel(dialog));
    // The date column shows the whole date and time.
    if (auto *tree = dialog->findChild<QTreeView *>(QStringLiteral("treeView"))) {
        const int wanted = tree->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00")) + 24;
        if (tree->header()->sectionSize(Modified) < wanted)
            tree->header()->resizeSection(Modified, wanted);
    }
}

void localiseQtDialogs(QApplication &app)
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    // Becomes null when the application deletes its watcher, so a repeated call installs no second
    // filter.
    static QPointer<QObject> watcher;
    if (watcher)
        return;
    watcher = new FileDialogWatcher(&app);
    app.installEventFilter(watcher);
}

}  // namespace kelvo::ui

#include "moc_qtdialogs.cpp"
