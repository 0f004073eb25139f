#pragma once

#include <QPointer>
#include <QWidget>

class QFileDialog;
class QProgressBar;
class QPushButton;

namespace files {
class CatalogueFileImport;
struct FileImportResult;
}  // namespace files

namespace finder {

class ProductGridModel;

// The batch-edit window's way in and out through files: 导出表格 writes the rows the grid shows to
// a CSV file, 导入表格 adds the products of a spreadsheet file to the catalogue. An import runs on
// a worker thread with its own connection; while it runs a progress bar and 停止导入 stand in for
// the two buttons, and the window stays usable. File dialogs open without a nested event loop.
class CatalogueFileBar : public QWidget {
    Q_OBJECT
public:
    CatalogueFileBar(QString databasePath, ProductGridModel* rows, QWidget* parent = nullptr);
    ~CatalogueFileBar() override;

    bool importRunning() const;

public Q_SLOTS:
    // Asks where to save, then writes the grid's rows there.
    void ExportCatalogue();
    // Asks for a file, then imports it.
    void ImportCatalogue();
    // Writes the grid's rows to `path` and says how it went.
    void ExportTo(const QString& path);
    // Starts importing `path`.
    void ImportFrom(const QString& path);

Q_SIGNALS:
    void importStarted();
    // The import is over; the catalogue changed when result.stored().
    void importFinished(const files::FileImportResult& result);

private:
    void onProgress(int permille);
    void onFinished(const files::FileImportResult& result);
    void showRunning(bool running);
    QFileDialog* fileDialog(const char16_t* name, bool save);

    QString databasePath_;
    ProductGridModel* rows_;
    files::CatalogueFileImport* import_ = nullptr;
    QPushButton* 按钮导出表格 = nullptr;
    QPushButton* 按钮导入表格 = nullptr;
    QProgressBar* 进度条导入表格 = nullptr;
    QPushButton* 按钮停止导入表格 = nullptr;
    QPointer<QFileDialog> dialog_;
};

}  // namespace finder
