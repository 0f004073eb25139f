#pragma once

#include <memory>

#include "deskclock/TimeSource.h"
#include "feature/Feature.h"

namespace deskclock {

// The desktop clock: the clock window, opened at start-up when 是否启动 says so, and the
// 显示时间 page (reached from the settings page and from the clock's 软件设置 item), which
// restyles the clock and queries and sets the network time.
std::unique_ptr<feature::Feature> createFeature(feature::Context& context);
// The same with another time source (tests use a local server).
std::unique_ptr<feature::Feature> createFeature(feature::Context& context,
                                                NetworkTimeOptions networkTime);

}  // namespace deskclock
