#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <QWidget>

#include "search/CatalogueSearch.h"

namespace db {
class Database;
class GeneralSettings;
}  // namespace db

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
    // `settings` says whether a copy takes the name too and whether the window hides after it.
    FinderPage(db::Database& db, const QString& databasePath, db::GeneralSettings& settings,
               QWidget* parent = nullptr);
    ~FinderPage() override;

    // The stored auto-hide choice into its box, the copy history into the list, and the
    // in-memory copy of the catalogue starts building.
    void LoadState();

    void ShowHistory();
    void RunSearch(const QString& text);
    void CopySelectedProduct();
    // Shows the list again when the catalogue or the history changed since it was filled
    // (through another window or another program); true when it did. Runs once a second while
    // the page is shown, when it is shown, and before every copy.
    bool FollowChanges();

    search::CatalogueSearch& search() { return *search_; }
    // Focus the search box with its whole text selected (the hot key's way in).
    void focusSearchSelectAll();
    // Focus the search box, the caret at the end of its text.
    void focusSearch();

Q_SIGNALS:
    // Escape with the search box empty, or a copy with 自动隐藏 ticked: the user is done with the
    // window.
    void hideRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void onTextChanged();
    // Answers the box's text now when a text change left its answer for later.
    void answerPendingText();
    // The list of `text`'s rows; false when it waits for the copy instead.
    bool showSearch(const QString& text);

    db::Database& db_;
    db::GeneralSettings& settings_;
    std::unique_ptr<search::CatalogueSearch> search_;
    ResultModel* model_;
    QGroupBox* 分组框2;
    QLabel* 透明标签3;
    SearchBox* 编辑框模糊查找;
    QCheckBox* 选择框自动隐藏;
    QTableView* 超级列表框查找;
    QLabel* 透明标签查找提示;
    QTimer changeWatch_;
    qint64 seenVersion_ = -1;
    // A text change arrived with more input queued behind it: the answer waits for the newest.
    bool answerPending_ = false;
};

}  // namespace finder
