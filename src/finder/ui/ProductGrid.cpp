#include "finder/ui/ProductGrid.h"

#include <numeric>

namespace finder {

ProductGridModel::ProductGridModel(QObject* parent) : QAbstractTableModel(parent) {}

int ProductGridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return ownEntries_ ? static_cast<int>(entries_.size()) : result_.size();
}

int ProductGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

const search::ProductRow* ProductGridModel::ownedAt(int row) const {
    const uint32_t entry = entryAt(row);
    return entry & kOwned ? &owned_[entry & ~kOwned] : nullptr;
}

QString ProductGridModel::nameAt(int row) const {
    const search::ProductRow* owned = ownedAt(row);
    return owned ? owned->name : result_.name(static_cast<int>(entryAt(row)));
}

QString ProductGridModel::linkAt(int row) const {
    const search::ProductRow* owned = ownedAt(row);
    return owned ? owned->link : result_.link(static_cast<int>(entryAt(row)));
}

qint64 ProductGridModel::idAt(int row) const {
    const search::ProductRow* owned = ownedAt(row);
    return owned ? owned->id : result_.id(static_cast<int>(entryAt(row)));
}

search::ProductRow ProductGridModel::rowAt(int row) const {
    if (const search::ProductRow* owned = ownedAt(row)) return *owned;
    const int r = static_cast<int>(entryAt(row));
    return search::ProductRow{result_.id(r), result_.name(r), result_.key(r), result_.link(r)};
}

QVariant ProductGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const int row = index.row();
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
        // Long titles and links are cut off in the cells; the tip shows them whole.
        case Qt::ToolTipRole:
            switch (index.column()) {
                case NumberColumn:
                    return role == Qt::ToolTipRole ? QVariant() : QVariant(row + 1);
                case NameColumn:
                    return nameAt(row);
                case LinkColumn:
                    return linkAt(row);
                default:
                    return {};
            }
        case Qt::TextAlignmentRole:
            if (index.column() == NumberColumn) return int(Qt::AlignCenter);
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        case IdRole:
            return idAt(row);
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
    search::ProductRow& row = ownRow(index.row());
    (index.column() == NameColumn ? row.name : row.link) = value.toString();
    Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole, Qt::ToolTipRole});
    Q_EMIT rowEdited(index.row());
    return true;
}

void ProductGridModel::setResult(search::SearchResult rows) {
    beginResetModel();
    result_ = std::move(rows);
    entries_ = {};
    ownEntries_ = false;
    owned_ = {};
    endResetModel();
}

void ProductGridModel::spellOutEntries() {
    if (ownEntries_) return;
    entries_.resize(static_cast<size_t>(result_.size()));
    std::iota(entries_.begin(), entries_.end(), 0u);
    ownEntries_ = true;
}

search::ProductRow& ProductGridModel::ownRow(int row) {
    spellOutEntries();
    uint32_t& entry = entries_[static_cast<size_t>(row)];
    if (!(entry & kOwned)) {
        owned_.push_back(rowAt(row));
        entry = kOwned | static_cast<uint32_t>(owned_.size() - 1);
    }
    return owned_[entry & ~kOwned];
}

void ProductGridModel::appendRow(search::ProductRow row) {
    const int at = rowCount();
    beginInsertRows({}, at, at);
    spellOutEntries();
    owned_.push_back(std::move(row));
    entries_.push_back(kOwned | static_cast<uint32_t>(owned_.size() - 1));
    endInsertRows();
}

void ProductGridModel::removeRowAt(int row) {
    if (row < 0 || row >= rowCount()) return;
    beginRemoveRows({}, row, row);
    spellOutEntries();
    // A deleted owned row stays in owned_ until the next refill: a few rows at most.
    entries_.erase(entries_.begin() + row);
    endRemoveRows();
    // Every row below moved up by one, and 序号 is the position.
    if (row < rowCount())
        Q_EMIT dataChanged(index(row, NumberColumn), index(rowCount() - 1, NumberColumn),
                           {Qt::DisplayRole});
}

void ProductGridModel::clear() { setResult(search::SearchResult()); }

void ProductGridModel::setRowTexts(int row, const QString& name, const QString& key,
                                   const QString& link) {
    if (row < 0 || row >= rowCount()) return;
    search::ProductRow& r = ownRow(row);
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

void ProductGridDelegate::initStyleOption(QStyleOptionViewItem* option,
                                          const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() == ProductGridModel::LinkColumn) option->textElideMode = Qt::ElideMiddle;
}

}  // namespace finder
