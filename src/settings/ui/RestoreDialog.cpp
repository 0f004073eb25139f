#include "settings/ui/RestoreDialog.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "db/Database.h"
#include "db/Settings.h"
#include "feature/Feature.h"
#include "platform/Services.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Units.h"

namespace settings {

namespace {

using platform::MessageBox;
const QString kCaption = QStringLiteral("恢复备份");
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QDateTime nowOf(const feature::Context& context) {
    return context.services.clock ? context.services.clock->now() : QDateTime::currentDateTime();
}

}  // namespace

RestoreDialog::RestoreDialog(feature::Context& context, QWidget* parent)
    : QDialog(parent), context_(context) {
    setWindowTitle(kCaption);
    resize(460, 340);
    标签备份文件夹 = platform::unit<QLabel>(u"标签备份文件夹", this);
    标签备份文件夹->setWordWrap(true);
    标签备份文件夹->setTextInteractionFlags(Qt::TextSelectableByMouse);
    表格备份列表 = platform::unit<QTableWidget>(u"表格备份列表", this);
    表格备份列表->setColumnCount(3);
    表格备份列表->setHorizontalHeaderLabels(
        {QStringLiteral("备份时间"), QStringLiteral("商品数量"), QStringLiteral("备份原因")});
    表格备份列表->setSelectionBehavior(QAbstractItemView::SelectRows);
    表格备份列表->setSelectionMode(QAbstractItemView::SingleSelection);
    表格备份列表->setEditTriggers(QAbstractItemView::NoEditTriggers);
    表格备份列表->verticalHeader()->hide();
    表格备份列表->horizontalHeader()->setStretchLastSection(true);
    表格备份列表->setColumnWidth(0, 150);
    表格备份列表->setColumnWidth(1, 80);
    标签恢复说明 = platform::unit<QLabel>(
        u"标签恢复说明", this,
        QStringLiteral("恢复后，商品列表和复制历史回到备份时的内容；软件设置和闹钟保持不变。"
                       "恢复前，当前的商品数据会先另外备份一份。"));
    标签恢复说明->setWordWrap(true);
    按钮恢复所选备份 =
        platform::unit<QPushButton>(u"按钮恢复所选备份", this, QStringLiteral("恢复所选备份"));
    按钮关闭 = platform::unit<QPushButton>(u"按钮关闭", this, QStringLiteral("关闭"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(按钮恢复所选备份);
    buttons->addWidget(按钮关闭);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(标签备份文件夹);
    layout->addWidget(表格备份列表, 1);
    layout->addWidget(标签恢复说明);
    layout->addLayout(buttons);

    connect(按钮恢复所选备份, &QPushButton::clicked, this, &RestoreDialog::RestoreSelected);
    connect(按钮关闭, &QPushButton::clicked, this, &QDialog::reject);
    connect(表格备份列表, &QTableWidget::itemSelectionChanged, this, &RestoreDialog::choiceChanged);
    connect(表格备份列表, &QTableWidget::itemDoubleClicked, this, &RestoreDialog::RestoreSelected);
    Refresh();
}

void RestoreDialog::Refresh() {
    entries_ = db::ListBackups(context_.databasePath);
    标签备份文件夹->setText(QStringLiteral("备份文件夹：") +
                            QDir::toNativeSeparators(db::backupFolder(context_.databasePath)));
    表格备份列表->clearContents();
    表格备份列表->setRowCount(static_cast<int>(entries_.size()));
    for (int r = 0; r < static_cast<int>(entries_.size()); ++r) {
        const db::BackupEntry& e = entries_[static_cast<size_t>(r)];
        auto* count = new QTableWidgetItem(e.products < 0 ? QStringLiteral("无法读取")
                                                          : QString::number(e.products));
        count->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        表格备份列表->setItem(r, 0, new QTableWidgetItem(e.time.toString(kTimeFormat)));
        表格备份列表->setItem(r, 1, count);
        表格备份列表->setItem(r, 2, new QTableWidgetItem(e.reason));
    }
    if (entries_.empty()) {
        表格备份列表->setRowCount(1);
        auto* none = new QTableWidgetItem(QStringLiteral("还没有备份"));
        none->setFlags(Qt::NoItemFlags);
        表格备份列表->setItem(0, 0, none);
    } else {
        表格备份列表->selectRow(0);
    }
    choiceChanged();
}

const db::BackupEntry* RestoreDialog::chosen() const {
    const QList<QTableWidgetItem*> items = 表格备份列表->selectedItems();
    if (items.isEmpty()) return nullptr;
    const int row = items.first()->row();
    return row >= 0 && row < static_cast<int>(entries_.size()) ? &entries_[static_cast<size_t>(row)]
                                                               : nullptr;
}

void RestoreDialog::choiceChanged() {
    const db::BackupEntry* entry = chosen();
    按钮恢复所选备份->setEnabled(entry && entry->products >= 0);
}

void RestoreDialog::RestoreSelected() {
    const db::BackupEntry* entry = chosen();
    if (!entry || entry->products < 0) return;
    const db::BackupEntry backup = *entry;
    if (!context_.connection.isWritable()) {
        MessageBox::show(QStringLiteral("数据库是只读的，无法恢复备份！"), kCaption,
                         platform::Icon::Warning);
        return;
    }
    // Enter keeps everything as it is.
    if (MessageBox::ask(QStringLiteral("确定用%1的备份（商品数量：%2）恢复商品数据吗？\r\n\r\n"
                                       "当前的商品列表和复制历史将被替换，恢复前会先另外备份。")
                            .arg(backup.time.toString(kTimeFormat))
                            .arg(backup.products),
                        kCaption, platform::Buttons::YesNo,
                        platform::Answer::No) != platform::Answer::Yes)
        return;
    const db::RestoreResult result =
        db::RestoreBackup(context_.databasePath, backup.path, nowOf(context_));
    Refresh();
    switch (result.status) {
        case db::RestoreResult::Status::Restored:
            // The rows are the ones held now; reading them keeps every later write in step.
            context_.settings.load();
            context_.shell.databaseRestored();
            MessageBox::show(QStringLiteral("恢复成功！现在的商品数量：%1").arg(result.products),
                             kCaption, platform::Icon::Information);
            Q_EMIT restored(result.products);
            return;
        case db::RestoreResult::Status::BackupFailed:
            MessageBox::show(QStringLiteral("备份当前数据失败，没有恢复！\r\n\r\n") + result.error,
                             kCaption, platform::Icon::Warning);
            return;
        case db::RestoreResult::Status::Unreadable:
        case db::RestoreResult::Status::Failed:
            MessageBox::show(result.error, kCaption, platform::Icon::Warning);
            return;
    }
}

}  // namespace settings
