#pragma once
// Qt's own file dialogs as the rest of the program speaks: Qt's Chinese
// translations leave a few texts of the file list in English or odd
// ("Folder", "体积", dates as the computer's language writes them). After
// localiseQtDialogs every file dialog is Qt's own (never the desktop's,
// which speaks the desktop's language) and lists files with Chinese
// column titles, types and sizes, and dates as yyyy-MM-dd HH:mm.

#include <QIdentityProxyModel>

class QApplication;
class QFileDialog;

namespace kelvo::ui {

// Once, when the program starts.
void localiseQtDialogs(QApplication &app);

// The file list of one dialog in those words (localiseQtDialogs does it for
// every file dialog as it is shown).
void localiseFileDialog(QFileDialog *dialog);

// The file dialog's list as shown (a view of the dialog's file-system model).
class ChineseFileModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    static QString sizeText(qint64 bytes);
};

}  // namespace kelvo::ui
