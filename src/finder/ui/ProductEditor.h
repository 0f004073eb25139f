#pragma once

#include <QPointer>
#include <QWidget>

#include "db/Database.h"

class QCheckBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QTableView;

namespace files {
struct FileImportResult;
}  // namespace files
namespace search {
class CatalogueSearch;
struct ProductRow;
}  // namespace search

namespace finder {

class AddProductWindow;
class CatalogueFileBar;
class ProductGridModel;

// The batch-edit window: every product of the catalogue in a grid, names (and links, when the
// owner allows it) edited in place, single products or the whole catalogue deleted, the list
// filtered like the finder's search. It has its own connection to the database file, open for
// as long as the window exists, so the finder sees its writes through the catalogue's change
// log. Given the finder's search, the grid is filled from its in-memory copy of the catalogue
// whenever there is one, right after a change too (the changed rows are read again by ID); only
// before the first copy exists does the search read the whole table through SQLite. Without the
// search, every fill is a query on the window's own connection.
class ProductEditor : public QWidget {
    Q_OBJECT
public:
    explicit ProductEditor(const QString& databasePath, search::CatalogueSearch* search = nullptr,
                           QWidget* parent = nullptr);
    ~ProductEditor() override;

    bool isConnected() const { return 外部数据库.isOpen(); }
    ProductGridModel* gridModel() const { return model_; }

    // Shows the add-product window, modal to this one, and returns it; the window returns at
    // once (no nested event loop). An add-product window already open is raised and returned.
    // Nothing while a file import runs.
    AddProductWindow* OpenAddProductWindow();

public Q_SLOTS:
    void FillProductGrid(const QString& filter);
    void DeleteOneProduct();
    void DeleteAllProducts();

Q_SIGNALS:
    // After every write that reached the database.
    void catalogueChanged();

protected:
    // Escape that no box took (an open cell's editor takes it to undo its edit) closes the window.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void EditingStarted(const QModelIndex& index);
    void SaveEditedRow(int row);
    void AppendAddedProduct(const search::ProductRow& row);
    void ShowProductCount();
    void setStatus(const QString& text);
    int selectedRow() const;
    // While a file import writes, nothing else here writes: the grid and the buttons rest.
    void setEditingEnabled(bool enabled);
    void FileImportFinished(const files::FileImportResult& result);

    QString databasePath_;
    db::Database 外部数据库;
    // Owned by the finder page, which may go first when the main window closes.
    QPointer<search::CatalogueSearch> search_;
    ProductGridModel* model_ = nullptr;
    QTableView* 高级表格 = nullptr;
    QLabel* 透明标签2 = nullptr;
    QLineEdit* 模糊查找编辑框修改 = nullptr;
    QLabel* 透明标签3 = nullptr;
    QLabel* 透明标签总数量 = nullptr;
    QCheckBox* 选择框是否修改网址 = nullptr;
    QLabel* 透明标签1 = nullptr;
    QPushButton* 按钮添加商品 = nullptr;
    QPushButton* 按钮删除商品 = nullptr;
    QPushButton* 按钮删除全部 = nullptr;
    // 导出表格, 导入表格 and the import's progress.
    CatalogueFileBar* fileBar_ = nullptr;
    QPointer<AddProductWindow> addWindow_;

    // Name and link of the row whose editor opened, so that an edit that changed nothing is not
    // written and a failed one can be put back.
    QString EditStartName;
    QString EditStartLink;
};

}  // namespace finder
