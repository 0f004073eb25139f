#include "finder/ResultModel.h"

namespace finder {

ResultModel::ResultModel(QObject* parent) : QAbstractTableModel(parent) {}

void ResultModel::setResult(SearchResult result) {
    beginResetModel();
    result_ = std::move(result);
    endResetModel();
}

int ResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : result_.size();
}

int ResultModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant ResultModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= result_.size()) return {};
    return index.column() == 0 ? result_.name(index.row()) : result_.link(index.row());
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    if (section == 0) return QStringLiteral("商品名称");
    if (section == 1) return QStringLiteral("商品链接");
    return {};
}

}  // namespace finder
