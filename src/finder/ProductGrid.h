#pragma once

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <vector>

#include "finder/CatalogueSearch.h"

namespace finder {

// The rows of the batch-edit grid. The whole catalogue can be 10^5 rows, so the rows live here
// once and the view asks for what it paints; nothing is copied into per-cell items.
class ProductGridModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { NumberColumn = 0, NameColumn = 1, LinkColumn = 2, ColumnCount = 3 };
    // The row's ID: kept with the row, never shown.
    static constexpr int IdRole = Qt::UserRole + 1;

    explicit ProductGridModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Stores an edited name or link and then announces the row through rowEdited, so that the
    // window can write it to the database (or put the old texts back).
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    void setRows(std::vector<ProductRow> rows);
    void appendRow(ProductRow row);
    void removeRowAt(int row);
    void clear();
    const ProductRow& rowAt(int row) const { return rows_[static_cast<size_t>(row)]; }
    void setRowTexts(int row, const QString& name, const QString& key, const QString& link);

    // Link cells accept an editor only while this is on.
    void setLinkEditable(bool editable) { linkEditable_ = editable; }
    bool linkEditable() const { return linkEditable_; }

  Q_SIGNALS:
    void rowEdited(int row);

  private:
    std::vector<ProductRow> rows_;
    bool linkEditable_ = false;
};

// Tells the window when an editor opens on a cell, before the user has changed anything.
class ProductGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;

  Q_SIGNALS:
    void editingStarted(const QModelIndex& index) const;
};

}  // namespace finder
