#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>

#include "platform/Autostart.h"

namespace testsupport {

// On Windows the program starts at login through a value in the user's Run key, one place for
// every copy of it: a test that switches it takes what it finds there away for its run and puts
// it back when it ends.
class KeptRunValue {
public:
    KeptRunValue()
        : location_(platform::Autostart().location()),
          run_(location_.section(u'\\', 0, -2), QSettings::NativeFormat),
          name_(location_.section(u'\\', -1)),
          had_(run_.contains(name_)),
          value_(run_.value(name_)) {
        run_.remove(name_);
        run_.sync();
    }
    ~KeptRunValue() {
        if (had_)
            run_.setValue(name_, value_);
        else
            run_.remove(name_);
        run_.sync();
    }
    KeptRunValue(const KeptRunValue&) = delete;
    KeptRunValue& operator=(const KeptRunValue&) = delete;

    // What the Run key holds under the program's name now, or a null QVariant.
    QVariant value() {
        run_.sync();
        return run_.value(name_);
    }

private:
    QString location_;
    QSettings run_;
    QString name_;
    bool had_;
    QVariant value_;
};

}  // namespace testsupport
