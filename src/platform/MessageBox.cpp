#include "platform/MessageBox.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {

namespace {
MessageBox::Handler& handlerSlot() {
    static MessageBox::Handler handler;
    return handler;
}
}  // namespace

QString MessageBox::defaultCaption() { return QStringLiteral("信息："); }

void MessageBox::setHandler(Handler handler) { handlerSlot() = std::move(handler); }

Answer MessageBox::show(const QString& text, const QString& caption, Icon icon, Buttons buttons) {
    if (const auto& handler = handlerSlot()) return handler({text, caption, icon, buttons});

    QMessageBox box;
    box.setWindowTitle(caption);
    box.setText(text);
    switch (icon) {
        case Icon::Information: box.setIcon(QMessageBox::Information); break;
        case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
        case Icon::Question: box.setIcon(QMessageBox::Question); break;
        case Icon::None: break;
    }
    switch (buttons) {
        case Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
        case Buttons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
        case Buttons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    }
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    switch (box.exec()) {
        case QMessageBox::Cancel: return Answer::Cancel;
        case QMessageBox::Yes: return Answer::Yes;
        case QMessageBox::No: return Answer::No;
        default: return Answer::Ok;
    }
}

}  // namespace platform
