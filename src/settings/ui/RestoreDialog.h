#pragma once

#include <QDialog>
#include <vector>

#include "db/Backup.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace feature {
struct Context;
}

namespace settings {

// 恢复备份…: the copies of the database in its backup folder, newest first, with their time,
// product count and reason; the chosen one brings the catalogue and the copy history back after
// a question whose Enter answer keeps everything as it is. The state before is copied first.
// The program goes on with the restored catalogue: every other connection sees the new file at
// its next read, and the typed settings are read again.
class RestoreDialog : public QDialog {
    Q_OBJECT
public:
    explicit RestoreDialog(feature::Context& context, QWidget* parent = nullptr);

    // Lists the backups again.
    void Refresh();
    // Asks about the chosen backup and restores it.
    void RestoreSelected();

Q_SIGNALS:
    void restored(qint64 products);

private:
    const db::BackupEntry* chosen() const;
    void choiceChanged();

    feature::Context& context_;
    std::vector<db::BackupEntry> entries_;
    QLabel* 标签备份文件夹 = nullptr;
    QTableWidget* 表格备份列表 = nullptr;
    QLabel* 标签恢复说明 = nullptr;
    QPushButton* 按钮恢复所选备份 = nullptr;
    QPushButton* 按钮关闭 = nullptr;
};

}  // namespace settings
