#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "finder/CatalogueSearch.h"

namespace db {
class Database;
}

namespace finder {

class ResultModel;

// The search box of the finder: keeps the caret at the end when it gets the focus, except
// right after the hot key asked for the whole text to be selected.
class SearchBox : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
    void selectAllOnNextFocus() { selectAllOnFocus_ = true; }

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    bool selectAllOnFocus_ = false;
};

// Page 0 of the main window: type a few characters, pick a product, copy its link.
class FinderPage : public QWidget {
    Q_OBJECT
public:
    FinderPage(db::Database& db, const QString& databasePath, QWidget* parent = nullptr);
    ~FinderPage() override;

    // Where the "copy the name too" choice lives (a check box of the settings page).
    void setCopyNameSource(std::function<bool()> copyName) { copyName_ = std::move(copyName); }

    void ShowHistory();
    void RunSearch(const QString& text);
    void CopySelectedProduct();
    // Shows the list again when the catalogue or the history changed since it was filled
    // (through another window or another program); true when it did. Runs once a second while
    // the page is shown, when it is shown, and before every copy.
    bool FollowChanges();

    CatalogueSearch& search() { return *search_; }
    // Focus the search box with its whole text selected (the hot key's way in).
    void focusSearchSelectAll();

    QGroupBox* 分组框2;
    QLabel* 透明标签3;
    SearchBox* 编辑框模糊查找;
    QCheckBox* 选择框自动隐藏;
    QTableView* 超级列表框查找;
    QLabel* 透明标签查找提示;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void onTextChanged(const QString& text);

    db::Database& db_;
    std::unique_ptr<CatalogueSearch> search_;
    ResultModel* model_;
    std::function<bool()> copyName_;
    QTimer changeWatch_;
    qint64 seenVersion_ = -1;
};

}  // namespace finder
