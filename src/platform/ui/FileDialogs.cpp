#include "platform/ui/FileDialogs.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>

namespace platform {

namespace {

// The file model's columns: name, size, kind, date modified.
constexpr int kSizeColumn = 1;
constexpr int kDateColumn = 3;

class ChineseFileDetails : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files ||
            (index.column() != kSizeColumn && index.column() != kDateColumn))
            return QIdentityProxyModel::data(index, role);
        const QFileInfo info = files->fileInfo(mapToSource(index));
        const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
        if (index.column() == kDateColumn)
            return chinese.toString(info.lastModified(), QLocale::ShortFormat);
        // Folders have no size of their own; the model shows nothing for them either.
        if (info.isDir()) return QIdentityProxyModel::data(index, role);
        return chinese.formattedDataSize(info.size(), 1, QLocale::DataSizeTraditionalFormat);
    }
};

}  // namespace

void ShowFileDetailsInChinese(QFileDialog* dialog) {
    dialog->setProxyModel(new ChineseFileDetails(dialog));
}

}  // namespace platform
