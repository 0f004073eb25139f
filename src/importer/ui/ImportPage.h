#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "importer/ImportJob.h"

namespace importer {

// Page 1 of the main window (添加链接): type the shop's name, start the import, watch it, stop
// it. The page owns the import job and the job's own database connection.
class ImportPage : public QWidget {
    Q_OBJECT
public:
    ImportPage(const QString& databasePath, const QString& shopHostSuffix,
               QWidget* parent = nullptr);

    // The program-wide shop name: loaded from 设置.网店名称 at start-up (and shown in the
    // address box then), replaced by the name of every import that starts.
    void setShopName(const QString& name);
    QString shopName() const { return shopName_; }

    ImportJob& job() { return *job_; }

    void RunShopImport();
    // The shop address box takes the focus (the page's button went down or came up).
    void focusAddress();
    void StopShopImport();

Q_SIGNALS:
    // A run has ended by itself (not by the stop button), whatever its outcome.
    void importEnded(importer::ImportJob::Outcome outcome);

private:
    QLabel* 透明标签48;
    QLabel* 透明标签51;
    QLabel* 透明标签45;
    QLabel* 透明标签46;
    QLineEdit* 编辑框网店网址;
    QLabel* 透明标签47;
    QPushButton* 按钮开始导入;
    QPushButton* 按钮停止导入;
    QProgressBar* 进度条;
    QLabel* 透明标签49;
    QLabel* 透明标签商品总数量;
    QLabel* 透明标签50;
    QLabel* 透明标签正在导入;
    QLabel* 透明标签网店标题;
    QLabel* 透明标签导入状态;  // why a page is asked for again, or a write waits
    QLabel* 透明标签说明1;
    QLabel* 透明标签说明2;
    QLabel* 透明标签说明3;
    QLabel* 透明标签说明4;
    void showStartButton();
    void askAppendOrFresh();
    void onFinished(ImportJob::Outcome outcome, const ImportSummary& summary);

    ImportJob* job_;
    QString shopName_;
};

}  // namespace importer
