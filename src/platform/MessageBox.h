#pragma once

#include <QString>
#include <functional>

namespace platform {

enum class Icon { None, Information, Warning, Question };
enum class Buttons { Ok, OkCancel, YesNo };
enum class Answer { Ok, Cancel, Yes, No };

struct MessageRecord {
    QString text;
    QString caption;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
};

// The one way the program shows a message box. Boxes have no owner window and are modal for
// the application. Tests install a handler so that no modal loop ever waits for a person.
class MessageBox {
public:
    using Handler = std::function<Answer(const MessageRecord&)>;

    static QString defaultCaption();
    static Answer show(const QString& text, const QString& caption = defaultCaption(),
                       Icon icon = Icon::None, Buttons buttons = Buttons::Ok);
    static void information(const QString& text, const QString& caption = defaultCaption()) {
        show(text, caption, Icon::Information);
    }

    // Replaces the dialog with `handler`; an empty handler restores the real dialog.
    static void setHandler(Handler handler);
};

}  // namespace platform
