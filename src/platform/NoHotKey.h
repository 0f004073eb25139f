#pragma once

#include "platform/Services.h"

namespace platform {

// Where no global hot key can be had: every registration fails, and the reason is told once.
class NoHotKey final : public HotKeyService {
public:
    explicit NoHotKey(QString reason) : reason_(std::move(reason)) {}
    QString unavailableReason() const override { return reason_; }
    bool registerHotKey(int, int) override { return false; }
    void unregisterHotKey(int, int) override {}

private:
    QString reason_;
};

}  // namespace platform
