#include "finder/ui/ResultModel.h"

namespace finder {

ResultModel::ResultModel(QObject* parent) : QAbstractTableModel(parent) {}

void ResultModel::setResult(search::SearchResult result) {
    beginResetModel();
    result_ = std::move(result);
    endResetModel();
}

int ResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : result_.size();
}

int ResultModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant ResultModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= result_.size()) return {};
    switch (role) {
        case Qt::DisplayRole:
            return index.column() == 0 ? result_.name(index.row()) : result_.link(index.row());
        case Qt::ToolTipRole:
            // The columns are narrow; the tip shows the whole of both.
            return QString(result_.name(index.row()) + u'\n' + result_.link(index.row()));
        default:
            return {};
    }
}

void MiddleElideDelegate::initStyleOption(QStyleOptionViewItem* option,
                                          const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    option->textElideMode = Qt::ElideMiddle;
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    if (section == 0) return QStringLiteral("商品名称");
    if (section == 1) return QStringLiteral("商品链接");
    return {};
}

}  // namespace finder
