#pragma once

#include <QDialog>

#include "db/Database.h"
#include "search/CatalogueSearch.h"

class QLineEdit;
class QPushButton;

namespace finder {

// The small window in which the owner adds one product by hand. It has its own connection to
// the database file, open for as long as the window exists.
class AddProductWindow : public QDialog {
    Q_OBJECT
public:
    explicit AddProductWindow(const QString& databasePath, QWidget* parent = nullptr);
    ~AddProductWindow() override;

    bool isConnected() const { return 外部数据库.isOpen(); }

public Q_SLOTS:
    void AddProduct();

Q_SIGNALS:
    // A product now stored in 找链接, with the ID the database gave it.
    void productAdded(const search::ProductRow& row);

private:
    db::Database 外部数据库;
    QLineEdit* 编辑框商品名称 = nullptr;
    QLineEdit* 编辑框商品网址 = nullptr;
    QPushButton* 按钮确定添加 = nullptr;
};

}  // namespace finder
