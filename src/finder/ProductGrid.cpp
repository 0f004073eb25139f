#include "finder/ProductGrid.h"

namespace finder {

ProductGridModel::ProductGridModel(QObject* parent) : QAbstractTableModel(parent) {}

int ProductGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ProductGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ProductGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const ProductRow& row = rowAt(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            switch (index.column()) {
                case NumberColumn:
                    return index.row() + 1;
                case NameColumn:
                    return row.name;
                case LinkColumn:
                    return row.link;
                default:
                    return {};
            }
        case Qt::ToolTipRole:
            // Long titles and links are cut off in the cells; the tip shows them whole.
            if (index.column() == NameColumn) return row.name;
            if (index.column() == LinkColumn) return row.link;
            return {};
        case Qt::TextAlignmentRole:
            if (index.column() == NumberColumn) return int(Qt::AlignCenter);
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        case IdRole:
            return row.id;
        default:
            return {};
    }
}

QVariant ProductGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case NumberColumn:
            return QStringLiteral("序号");
        case NameColumn:
            return QStringLiteral("商品名称");
        case LinkColumn:
            return QStringLiteral("商品链接（商品网址）");
        default:
            return {};
    }
}

Qt::ItemFlags ProductGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == NameColumn || (index.column() == LinkColumn && linkEditable_))
        f |= Qt::ItemIsEditable;
    return f;
}

bool ProductGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.row() >= rowCount() ||
        !(flags(index) & Qt::ItemIsEditable))
        return false;
    ProductRow& row = rows_[static_cast<size_t>(index.row())];
    (index.column() == NameColumn ? row.name : row.link) = value.toString();
    Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole, Qt::ToolTipRole});
    Q_EMIT rowEdited(index.row());
    return true;
}

void ProductGridModel::setRows(std::vector<ProductRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void ProductGridModel::appendRow(ProductRow row) {
    const int at = rowCount();
    beginInsertRows({}, at, at);
    rows_.push_back(std::move(row));
    endInsertRows();
}

void ProductGridModel::removeRowAt(int row) {
    if (row < 0 || row >= rowCount()) return;
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
    // Every row below moved up by one, and 序号 is the position.
    if (row < rowCount())
        Q_EMIT dataChanged(index(row, NumberColumn), index(rowCount() - 1, NumberColumn),
                           {Qt::DisplayRole});
}

void ProductGridModel::clear() { setRows({}); }

void ProductGridModel::setRowTexts(int row, const QString& name, const QString& key,
                                   const QString& link) {
    if (row < 0 || row >= rowCount()) return;
    ProductRow& r = rows_[static_cast<size_t>(row)];
    r.name = name;
    r.key = key;
    r.link = link;
    Q_EMIT dataChanged(index(row, NameColumn), index(row, LinkColumn),
                       {Qt::DisplayRole, Qt::EditRole, Qt::ToolTipRole});
}

QWidget* ProductGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const {
    Q_EMIT editingStarted(index);
    return QStyledItemDelegate::createEditor(parent, option, index);
}

}  // namespace finder
