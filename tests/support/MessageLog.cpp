/*
 * Takes over the program's message boxes while the object lives, recording each box and answering
 * it. The destructor removes the handler because it captures this.
 */
#include "support/MessageLog.h"

namespace testsupport {

MessageLog::MessageLog() {
    platform::MessageBox::setHandler([this](const platform::MessageRecord& record) {
        shown_.push_back(record);
        // Runs before the queue is read, so the callback can still call answerNext for this very
        // box.
        if (whenShown) whenShown(record);
        if (!answers_.empty()) {
            const platform::Answer a = answers_.front();
            answers_.pop_front();
            return a;
        }
        // Nobody queued an answer: the user pressed Enter.
        return record.defaultAnswer;
    });
}

MessageLog::~MessageLog() { platform::MessageBox::setHandler({}); }

QStringList MessageLog::texts() const {
    QStringList out;
    for (const auto& r : shown_) out << r.text;
    return out;
}

}  // namespace testsupport
