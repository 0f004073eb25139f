#pragma once

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

#include "search/CatalogueSearch.h"

namespace finder {

// The finder's list: column 0 the product name, column 1 its link. It holds one SearchResult
// and reads the texts of the rows the view asks for, so showing a million rows costs one reset.
class ResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ResultModel(QObject* parent = nullptr);

    void setResult(search::SearchResult result);
    const search::SearchResult& result() const { return result_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    search::SearchResult result_;
};

// Links of one shop all begin alike ("https://item.taobao.com/item.htm?id="): cut out their
// middle, so the item number at the end still shows.
class MiddleElideDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

}  // namespace finder
