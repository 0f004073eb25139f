// A platform without a global hot key: the tray icon is the way back to the window.
#include "platform/NoHotKey.h"

namespace platform {

std::unique_ptr<HotKeyService> createSystemHotKey() {
    return std::make_unique<NoHotKey>(QStringLiteral(
        "当前系统不支持全局快捷键，快捷键“~”无法使用。"));
}

}  // namespace platform
