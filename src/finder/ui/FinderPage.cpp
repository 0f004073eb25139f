#include "finder/ui/FinderPage.h"

#include <qpa/qwindowsysteminterface_p.h>

#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "db/Database.h"
#include "db/Settings.h"
#include "finder/History.h"
#include "finder/ui/ResultModel.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Units.h"

namespace finder {

namespace {
// How often a shown list looks for changes made elsewhere (the batch-edit window, an import,
// another program): a PRAGMA read, microseconds.
constexpr int kChangeWatchMs = 1000;
const QString kNothingFound = QStringLiteral("没有找到相关商品");
const QString kLoading = QStringLiteral("正在载入商品，请稍候…");

}  // namespace

void SearchBox::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (selectAllOnFocus_) {
        selectAllOnFocus_ = false;
        selectAll();
    } else {
        deselect();
        setCursorPosition(static_cast<int>(text().size()));
    }
}

FinderPage::FinderPage(db::Database& db, const QString& databasePath, db::GeneralSettings& settings,
                       QWidget* parent)
    : QWidget(parent),
      db_(db),
      settings_(settings),
      search_(std::make_unique<search::CatalogueSearch>(databasePath, db)) {
    分组框2 = platform::unit<QGroupBox>(u"分组框2", this);
    透明标签3 = platform::unit<QLabel>(u"透明标签3", 分组框2, QStringLiteral("模糊查找："));
    编辑框模糊查找 = platform::unit<SearchBox>(u"编辑框模糊查找", 分组框2);
    选择框自动隐藏 =
        platform::unit<QCheckBox>(u"选择框自动隐藏", 分组框2, QStringLiteral("自动隐藏"));
    auto* top = new QHBoxLayout(分组框2);
    top->setContentsMargins(6, 4, 6, 4);
    top->setSpacing(4);
    top->addWidget(透明标签3);
    top->addWidget(编辑框模糊查找, 1);
    top->addWidget(选择框自动隐藏);

    model_ = new ResultModel(this);
    超级列表框查找 = platform::unit<QTableView>(u"超级列表框查找", this);
    超级列表框查找->setModel(model_);
    超级列表框查找->setSelectionBehavior(QAbstractItemView::SelectRows);
    超级列表框查找->setSelectionMode(QAbstractItemView::SingleSelection);
    超级列表框查找->setEditTriggers(QAbstractItemView::NoEditTriggers);
    超级列表框查找->setTabKeyNavigation(false);
    超级列表框查找->setWordWrap(false);
    超级列表框查找->setShowGrid(false);
    超级列表框查找->setAlternatingRowColors(true);
    超级列表框查找->verticalHeader()->hide();
    // Fixed row heights and column widths: a header that measures its contents would read
    // every row of a large result.
    超级列表框查找->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    超级列表框查找->verticalHeader()->setDefaultSectionSize(20);
    超级列表框查找->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    超级列表框查找->horizontalHeader()->setStretchLastSection(true);
    超级列表框查找->horizontalHeader()->setMinimumSectionSize(40);
    超级列表框查找->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    超级列表框查找->setTextElideMode(Qt::ElideRight);
    超级列表框查找->setItemDelegateForColumn(1, new MiddleElideDelegate(超级列表框查找));
    超级列表框查找->setColumnWidth(0, 150);

    透明标签查找提示 = platform::unit<QLabel>(u"透明标签查找提示", this);
    透明标签查找提示->setStyleSheet(QStringLiteral("color: #1f7a1f;"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(分组框2);
    layout->addWidget(超级列表框查找, 1);
    layout->addWidget(透明标签查找提示);

    connect(编辑框模糊查找, &QLineEdit::textChanged, this, &FinderPage::onTextChanged);
    connect(超级列表框查找, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex&) { CopySelectedProduct(); });
    connect(超级列表框查找->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { 透明标签查找提示->clear(); });
    编辑框模糊查找->installEventFilter(this);
    超级列表框查找->installEventFilter(this);
    setFocusProxy(编辑框模糊查找);

    changeWatch_.setInterval(kChangeWatchMs);
    connect(&changeWatch_, &QTimer::timeout, this, &FinderPage::FollowChanges);
    // `clicked` comes from the user only: loading the stored state stores nothing.
    connect(选择框自动隐藏, &QCheckBox::clicked, this, [this](bool on) {
        if (!settings_.setAutoHide(on)) platform::MessageBox::tellNotSaved(settings_.lastError());
        编辑框模糊查找->setFocus();
    });
}

void FinderPage::LoadState() {
    选择框自动隐藏->setChecked(settings_.autoHide());
    search_->setSmartPinyin(settings_.smartPinyin());
    // The switch on the settings page takes effect at once: the list shows the search again.
    connect(&settings_, &db::SettingsRow::changed, this, [this](const QString& column) {
        if (column != u"拼音智能匹配") return;
        search_->setSmartPinyin(settings_.smartPinyin());
        if (!编辑框模糊查找->text().isEmpty()) RunSearch(编辑框模糊查找->text());
    });
    // A copy built anew replaces the one the list's rows point into: the list takes the same
    // rows from the new one (keeping the chosen row), so that the old copy's memory goes back.
    const auto showAgain = [this] {
        if (编辑框模糊查找->text().isEmpty()) return;
        seenVersion_ = -1;  // data_version is never negative: the list is filled again
        FollowChanges();
    };
    connect(search_.get(), &search::CatalogueSearch::indexLoaded, this, showAgain);
    // A search that waited for a copy that did not come gets SQLite's answer.
    connect(search_.get(), &search::CatalogueSearch::copyUnavailable, this, showAgain);
    ShowHistory();
    // Searches go through SQLite until the copy is ready; start-up does not wait for it.
    search_->startLoading();
}

FinderPage::~FinderPage() = default;

void FinderPage::onTextChanged() {
    // Keys typed faster than a search answers (a burst, or keys held while the window was busy)
    // reach the box one after another in one pass of the event loop: while more keys are queued
    // behind this change, its answer would be replaced before it is painted. The answer then
    // waits for the end of the queue, a call posted now that runs once the queued input has been
    // handled; a change with no key behind it, the first key after a pause, is answered at once.
    if (QWindowSystemInterfacePrivate::peekWindowSystemEvent(QWindowSystemInterfacePrivate::Key)) {
        if (!answerPending_)
            QMetaObject::invokeMethod(this, &FinderPage::answerPendingText, Qt::QueuedConnection);
        answerPending_ = true;
        return;
    }
    answerPending_ = true;
    answerPendingText();
}

void FinderPage::answerPendingText() {
    if (!answerPending_) return;
    answerPending_ = false;
    const QString text = 编辑框模糊查找->text();
    if (text.isEmpty()) {
        ShowHistory();
        透明标签查找提示->clear();
    } else {
        RunSearch(text);
    }
}

void FinderPage::ShowHistory() {
    seenVersion_ = db_.dataVersion();
    model_->setResult(search::SearchResult(HistoryRows(db_)));
    // A new answer starts at its top row; the view would keep the last one's scroll position.
    超级列表框查找->scrollToTop();
    透明标签查找提示->clear();
}

void FinderPage::RunSearch(const QString& text) {
    answerPending_ = false;
    seenVersion_ = db_.dataVersion();
    透明标签查找提示->clear();
    const bool shown = showSearch(text);
    超级列表框查找->scrollToTop();
    if (!shown) return;
    if (model_->rowCount() == 0) 透明标签查找提示->setText(kNothingFound);
}

bool FinderPage::showSearch(const QString& text) {
    // A large catalogue whose copy is still being built is not searched through SQLite at every
    // keystroke, which would hold the window up for seconds: the list waits for the copy (a
    // second or so after start without a cache file) and is filled when it comes.
    std::optional<search::SearchResult> found = search_->RunSearchUnlessSlow(text);
    if (!found) {
        model_->setResult(search::SearchResult());
        透明标签查找提示->setText(kLoading);
        seenVersion_ = -1;
        return false;
    }
    model_->setResult(std::move(*found));
    return true;
}

bool FinderPage::FollowChanges() {
    // A copy, a list refreshed or a key that acts on the list needs the newest text's answer.
    if (answerPending_) answerPendingText();
    const qint64 version = db_.dataVersion();
    if (version == seenVersion_) return false;
    seenVersion_ = version;
    // The same view again, over what the database holds now; the row the user had chosen stays
    // chosen when it is still there, and so does the status line.
    const QModelIndexList selected = 超级列表框查找->selectionModel()->selectedRows();
    const int chosen = selected.isEmpty() ? -1 : selected.first().row();
    const QString chosenName = chosen < 0 ? QString() : model_->result().name(chosen);
    const QString chosenLink = chosen < 0 ? QString() : model_->result().link(chosen);
    const bool listFocused = 超级列表框查找->hasFocus();
    QString status = 透明标签查找提示->text();
    const QString text = 编辑框模糊查找->text();
    if (text.isEmpty())
        model_->setResult(search::SearchResult(HistoryRows(db_)));
    else if (!showSearch(text))
        return true;
    const search::SearchResult& now = model_->result();
    for (int r = 0; chosen >= 0 && r < now.size(); ++r) {
        if (now.name(r) == chosenName && now.link(r) == chosenLink) {
            超级列表框查找->selectRow(r);
            if (listFocused) 超级列表框查找->setFocus();
            break;
        }
    }
    if (!text.isEmpty() && now.size() == 0)
        status = kNothingFound;
    else if (status == kNothingFound || status == kLoading)
        status.clear();
    透明标签查找提示->setText(status);
    return true;
}

void FinderPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FollowChanges();
    changeWatch_.start();
}

void FinderPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    changeWatch_.stop();
}

void FinderPage::CopySelectedProduct() {
    // A row deleted elsewhere since the list was filled must not be copied (or put back into the
    // history): look first, and copy only what is still there.
    if (FollowChanges() && 超级列表框查找->selectionModel()->selectedRows().isEmpty() &&
        透明标签查找提示->text() != kNothingFound && 透明标签查找提示->text() != kLoading)
        透明标签查找提示->setText(QStringLiteral("该商品已被删除，请重新选择！"));
    const QModelIndexList selected = 超级列表框查找->selectionModel()->selectedRows();
    if (selected.isEmpty()) return;
    const int r = selected.first().row();
    const QString name = model_->result().name(r);
    const QString link = model_->result().link(r);
    const bool withName = settings_.copyProductName();

    QGuiApplication::clipboard()->setText(withName ? name + QStringLiteral("\r\n") + link : link);
    RecordCopy(db_, name, link);

    编辑框模糊查找->setFocus();
    透明标签查找提示->setText(withName ? QStringLiteral("商品名称及链接复制成功！")
                                       : QStringLiteral("商品链接复制成功！"));
    // Put away as the close button does: where there is no tray to bring it back from, the
    // window goes to the taskbar rather than out of sight.
    if (选择框自动隐藏->isChecked()) Q_EMIT hideRequested();
}

void FinderPage::focusSearch() { 编辑框模糊查找->setFocus(); }

void FinderPage::focusSearchSelectAll() {
    编辑框模糊查找->selectAllOnNextFocus();
    编辑框模糊查找->setFocus(Qt::OtherFocusReason);
    编辑框模糊查找->selectAll();
}

bool FinderPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // A key that does not edit the text (arrows, Enter, Escape...) acts on the list of the text
    // typed before it, answered first when its answer is still waiting.
    const bool edits = key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete ||
                       (!key->text().isEmpty() && key->text().at(0).isPrint() &&
                        (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == 0);
    if (answerPending_ && !edits) answerPendingText();
    if ((watched == 编辑框模糊查找 || watched == 超级列表框查找) && key->key() == Qt::Key_Escape &&
        key->modifiers() == Qt::NoModifier) {
        // Escape clears the search, a second one puts the window away.
        if (编辑框模糊查找->text().isEmpty()) {
            Q_EMIT hideRequested();
        } else {
            编辑框模糊查找->clear();
            编辑框模糊查找->setFocus();
        }
        return true;
    }
    if (watched == 编辑框模糊查找 &&
        (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        // Enter in the box takes the best match: the first row.
        if (model_->rowCount() > 0) {
            超级列表框查找->selectRow(0);
            CopySelectedProduct();
        }
        return true;
    }
    if (watched == 编辑框模糊查找 && key->key() == Qt::Key_Down) {
        if (model_->rowCount() > 0) {
            超级列表框查找->setFocus();
            超级列表框查找->selectRow(0);
        } else {
            编辑框模糊查找->deselect();
            编辑框模糊查找->setCursorPosition(static_cast<int>(编辑框模糊查找->text().size()));
        }
        return true;
    }
    if (watched == 超级列表框查找) {
        switch (key->key()) {
            case Qt::Key_Up:
                if (超级列表框查找->currentIndex().row() == 0) {
                    编辑框模糊查找->setFocus();
                    return true;
                }
                break;
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Space:
                CopySelectedProduct();
                return true;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace finder
