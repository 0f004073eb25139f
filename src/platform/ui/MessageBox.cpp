#include "platform/ui/MessageBox.h"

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

Answer firstAnswer(Buttons buttons) {
    switch (buttons) {
        case Buttons::YesNo:
        case Buttons::YesNoCancel:
            return Answer::Yes;
        case Buttons::Ok:
        case Buttons::OkCancel:
            break;
    }
    return Answer::Ok;
}

void MessageBox::tellNotSaved(const QString& why) {
    show(QStringLiteral("设置未能保存，下次启动将恢复原来的设置：") + why, defaultCaption(),
         Icon::Warning);
}

Answer MessageBox::show(const QString& text, const QString& caption, Icon icon, Buttons buttons) {
    return ask(text, caption, buttons, firstAnswer(buttons), icon);
}

Answer MessageBox::ask(const QString& text, const QString& caption, Buttons buttons,
                       Answer defaultAnswer, Icon icon) {
    const MessageRecord record{text, caption, icon, buttons, defaultAnswer};
    if (const auto& handler = handlerSlot()) return handler(record);
    const std::unique_ptr<QMessageBox> box = build(record);
    switch (box->exec()) {
        case QMessageBox::Cancel:
            return Answer::Cancel;
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            return Answer::Ok;
    }
}

std::unique_ptr<QMessageBox> MessageBox::build(const MessageRecord& record) {
    auto box = std::make_unique<QMessageBox>();
    box->setWindowTitle(record.caption);
    box->setText(record.text);
    switch (record.icon) {
        case Icon::Information:
            box->setIcon(QMessageBox::Information);
            break;
        case Icon::Warning:
            box->setIcon(QMessageBox::Warning);
            break;
        case Icon::Question:
            box->setIcon(QMessageBox::Question);
            break;
        case Icon::None:
            break;
    }
    switch (record.buttons) {
        case Buttons::Ok:
            box->setStandardButtons(QMessageBox::Ok);
            break;
        case Buttons::OkCancel:
            box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case Buttons::YesNo:
            box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case Buttons::YesNoCancel:
            box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
    }
    const auto standard = [](Answer a) {
        switch (a) {
            case Answer::Cancel:
                return QMessageBox::Cancel;
            case Answer::Yes:
                return QMessageBox::Yes;
            case Answer::No:
                return QMessageBox::No;
            case Answer::Ok:
                break;
        }
        return QMessageBox::Ok;
    };
    box->setDefaultButton(standard(record.defaultAnswer));
    // Escape takes the safe answer too, never a deleting one; where there is a Cancel, it is
    // Cancel, which does nothing at all.
    if (record.buttons == Buttons::YesNoCancel)
        box->setEscapeButton(QMessageBox::Cancel);
    else if (record.buttons != Buttons::Ok)
        box->setEscapeButton(standard(record.defaultAnswer));
    box->setWindowModality(Qt::ApplicationModal);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    return box;
}

}  // namespace platform
