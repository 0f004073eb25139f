#include "finder/ui/AddProductWindow.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "finder/CatalogueEdits.h"
#include "platform/ui/MessageBox.h"

namespace finder {

namespace {
// A box holding only blanks would store a product nobody can see or open.
bool isBlank(const QString& text) { return text.trimmed().isEmpty(); }
}  // namespace

AddProductWindow::AddProductWindow(const QString& databasePath, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("添加商品名称及网址"));
    resize(429, 130);

    auto* nameLabel = new QLabel(QStringLiteral("商品名称："), this);
    编辑框商品名称 = new QLineEdit(this);
    编辑框商品名称->setObjectName(QStringLiteral("编辑框商品名称"));
    auto* linkLabel = new QLabel(QStringLiteral("商品网址："), this);
    编辑框商品网址 = new QLineEdit(this);
    编辑框商品网址->setObjectName(QStringLiteral("编辑框商品网址"));
    按钮确定添加 = new QPushButton(QStringLiteral("添加"), this);
    按钮确定添加->setObjectName(QStringLiteral("按钮确定添加"));
    // Enter in either box adds, as the only button of the window.
    按钮确定添加->setDefault(true);

    auto* layout = new QGridLayout(this);
    layout->addWidget(nameLabel, 0, 0);
    layout->addWidget(编辑框商品名称, 0, 1);
    layout->addWidget(linkLabel, 1, 0);
    layout->addWidget(编辑框商品网址, 1, 1);
    layout->addWidget(按钮确定添加, 0, 2, 2, 1);
    编辑框商品名称->setFocus();

    connect(按钮确定添加, &QPushButton::clicked, this, &AddProductWindow::AddProduct);

    if (!外部数据库.OpenDatabase(databasePath)) {
        platform::MessageBox::show(QStringLiteral("数据库连接失败，请将程序和数据库放在同一目录！"),
                                   platform::MessageBox::defaultCaption(), platform::Icon::Warning);
        按钮确定添加->setEnabled(false);
    }
}

AddProductWindow::~AddProductWindow() = default;

void AddProductWindow::AddProduct() {
    const QString name = 编辑框商品名称->text();
    const QString link = 编辑框商品网址->text();
    if (isBlank(name)) {
        platform::MessageBox::show(QStringLiteral("商品名称不能为空！"),
                                   platform::MessageBox::defaultCaption(), platform::Icon::Warning);
        return;
    }
    if (isBlank(link)) {
        platform::MessageBox::show(QStringLiteral("商品网址不能为空！"),
                                   platform::MessageBox::defaultCaption(), platform::Icon::Warning);
        return;
    }
    const EditOutcome added = finder::AddProduct(外部数据库, name, link);
    if (added.status == EditOutcome::Status::Refused) {
        // A link stored already or one that is no link: the texts stay to be put right.
        platform::MessageBox::show(added.reason, platform::MessageBox::defaultCaption(),
                                   platform::Icon::Warning);
        编辑框商品网址->setFocus();
        编辑框商品网址->selectAll();
        return;
    }
    if (!added.stored()) {
        // Keep both texts so that the owner can try again.
        platform::MessageBox::show(QStringLiteral("添加商品名称及网址----添加失败！"),
                                   platform::MessageBox::defaultCaption(), platform::Icon::Warning);
        return;
    }
    Q_EMIT productAdded(added.product);
    platform::MessageBox::show(QStringLiteral("添加商品名称及网址----添加成功！"),
                               platform::MessageBox::defaultCaption(), platform::Icon::Information);
    编辑框商品名称->clear();
    编辑框商品网址->clear();
    编辑框商品名称->setFocus();
}

}  // namespace finder
