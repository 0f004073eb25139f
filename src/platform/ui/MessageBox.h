#pragma once

#include <QString>
#include <functional>
#include <memory>

class QMessageBox;

namespace platform {

enum class Icon { None, Information, Warning, Question };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

struct MessageRecord {
    QString text;
    QString caption;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    // What Enter (or Escape) chooses. A question that deletes or empties has its safe answer
    // here, so one keystroke can never wipe anything.
    Answer defaultAnswer = Answer::Ok;
};

// The first button of `buttons`, which is what a box offers by default.
Answer firstAnswer(Buttons buttons);

// The one way the program shows a message box. Boxes have no owner window and are modal for
// the application. Tests install a handler so that no modal loop ever waits for a person.
class MessageBox {
public:
    using Handler = std::function<Answer(const MessageRecord&)>;

    static QString defaultCaption();
    static Answer show(const QString& text, const QString& caption = defaultCaption(),
                       Icon icon = Icon::None, Buttons buttons = Buttons::Ok);
    // A question whose Enter answer is `defaultAnswer`.
    static Answer ask(const QString& text, const QString& caption, Buttons buttons,
                      Answer defaultAnswer, Icon icon = Icon::Question);
    static void information(const QString& text, const QString& caption = defaultCaption()) {
        show(text, caption, Icon::Information);
    }

    // A choice the user made could not be stored; `why` is the database's reason. It still
    // applies until the program ends.
    static void tellNotSaved(const QString& why);

    // Replaces the dialog with `handler`; an empty handler restores the real dialog.
    static void setHandler(Handler handler);

    // The dialog the record stands for, not yet shown (its button texts come from Qt's
    // translations).
    static std::unique_ptr<QMessageBox> build(const MessageRecord& record);
};

}  // namespace platform
