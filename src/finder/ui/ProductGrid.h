#pragma once

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <vector>

#include "search/CatalogueSearch.h"

namespace finder {

// The rows of the batch-edit grid. The whole catalogue can be 10^5 rows, so a refill keeps the
// search's result as it comes (indices into the finder's in-memory copy, or rows read through
// SQLite) and the view asks only for what it paints; nothing is copied per row. A row edited,
// added or deleted here changes only its own entry.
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

    // Shows `rows` in one reset.
    void setResult(search::SearchResult rows);
    void appendRow(search::ProductRow row);
    void removeRowAt(int row);
    void clear();
    search::ProductRow rowAt(int row) const;
    void setRowTexts(int row, const QString& name, const QString& key, const QString& link);
    // Whether the last refill came from the finder's in-memory copy rather than from SQLite.
    bool filledFromSnapshot() const { return result_.fromSnapshot(); }

    // Link cells accept an editor only while this is on.
    void setLinkEditable(bool editable) { linkEditable_ = editable; }
    bool linkEditable() const { return linkEditable_; }

Q_SIGNALS:
    void rowEdited(int row);

private:
    // An entry is a row of result_, or (with kOwned set) an index into owned_.
    static constexpr uint32_t kOwned = 0x80000000u;

    uint32_t entryAt(int row) const {
        return ownEntries_ ? entries_[static_cast<size_t>(row)] : static_cast<uint32_t>(row);
    }
    const search::ProductRow* ownedAt(int row) const;
    QString nameAt(int row) const;
    QString linkAt(int row) const;
    qint64 idAt(int row) const;
    // The first change after a refill spells the entries out; until then row r is row r of
    // result_, so a refill costs nothing per row.
    void spellOutEntries();
    // The row as a row of its own, so that it can be changed without touching result_.
    search::ProductRow& ownRow(int row);

    search::SearchResult result_;
    std::vector<uint32_t> entries_;
    bool ownEntries_ = false;
    std::vector<search::ProductRow> owned_;
    bool linkEditable_ = false;
};

// Tells the window when an editor opens on a cell, before the user has changed anything. A link
// too long for its column is cut in its middle: the shop's links all begin alike, and the item
// number at their end tells them apart.
class ProductGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;

    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

Q_SIGNALS:
    void editingStarted(const QModelIndex& index) const;
};

}  // namespace finder
