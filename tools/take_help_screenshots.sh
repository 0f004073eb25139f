#!/usr/bin/env bash
# Takes the help page's screenshots from the real program: a fresh user under Xvfb + openbox +
# trayer, a throwaway database of sample products, the pages clicked through as a user would.
# Run it from the repository root after building, look at the pictures, and commit them:
#     bash tools/take_help_screenshots.sh [path to lanzhou] [output folder]
# Needs the packages of `bash scripts/deps.sh --test`.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
binary=$(realpath "${1:-$root/build/bin/lanzhou}")
out=${2:-$root/resources/help/images}
mkdir -p "$out"
work=$(mktemp -d)
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/home/.config
export XDG_DATA_HOME=$work/home/.local/share
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
db="$XDG_DATA_HOME/lanzhou/岚铺数据库.db"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
wait_for() {
  local tries=$1; shift
  for _ in $(seq "$tries"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

Xvfb -displayfd 7 -screen 0 1024x768x24 -nolisten tcp 7>"$work/display" >/dev/null 2>&1 &
pids+=($!)
wait_for 100 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb
eval "$(dbus-launch --sh-syntax)"
pids+=("$DBUS_SESSION_BUS_PID")
openbox >/dev/null 2>&1 &
pids+=($!)
trayer --edge bottom --align right --widthtype pixel --width 120 --heighttype pixel --height 24 \
  >/dev/null 2>&1 &
pids+=($!)
sleep 1

visible() { xdotool search --onlyvisible --name "$1"; }
main_window() { visible "澜舟 3.2" | head -1; }
start() {
  "$binary" >>"$work/lanzhou.log" 2>&1 &
  app=$!
  pids+=($app)
}
stop() {
  kill -TERM "$app"
  wait "$app" || true
}
# Clicks at a point of the main window, given in the window's own pixels.
click() { xdotool mousemove --window "$(main_window)" "$1" "$2" click 1; sleep 0.4; }
# The navigation buttons along the top, 0 寻找 … 5 关于.
nav() { click $((2 + 44 * $1 + 21)) 52; }
shot() { import -window "$1" "$out/$2.png"; echo "$out/$2.png"; }

# First start: the database is made, the hint dismissed.
start
wait_for 100 visible "温馨提示" || fail "no first-run hint"
xdotool windowactivate --sync "$(visible 温馨提示 | head -1)" key Return
wait_for 50 main_window || fail "no main window"
stop

# Sample products, as an import would leave them.
sqlite3 "$db" <<'SQL'
insert into 找链接 (商品名称, 拼音, 商品网址) values
  ('中国结挂件 红色大号', 'zgjgj hsdh', 'http://item.example.com/item.htm?id=10001'),
  ('中国红茶 特级礼盒装', 'zghc tjlhz', 'http://item.example.com/item.htm?id=10002'),
  ('中国风青花瓷茶杯', 'zgfqhccb', 'http://item.example.com/item.htm?id=10003'),
  ('无线网卡 USB接口', 'wxwk USBjk', 'http://item.example.com/item.htm?id=10004'),
  ('3M网卡100兆', '3Mwk100z', 'http://item.example.com/item.htm?id=10005'),
  ('真丝围巾 长款', 'zswj ck', 'http://item.example.com/item.htm?id=10006'),
  ('羊毛围巾 加厚', 'ymwj jh', 'http://item.example.com/item.htm?id=10007'),
  ('纯棉T恤 男款', 'cmTx nk', 'http://item.example.com/item.htm?id=10008'),
  ('不锈钢保温杯 500毫升', 'bxgbwb 500ms', 'http://item.example.com/item.htm?id=10009'),
  ('手机壳 透明防摔', 'sjk tmfs', 'http://item.example.com/item.htm?id=10010'),
  ('蓝牙耳机 降噪', 'lyej jz', 'http://item.example.com/item.htm?id=10011'),
  ('紫砂茶壶 手工', 'zsch sg', 'http://item.example.com/item.htm?id=10012');
insert into 闹钟 (提醒类型, 提醒内容, 提醒日期, 提醒时间, 每月时间) values
  ('每天提醒', '查看今天的订单并发货', '', '09:00:00', 0),
  ('每月提醒', '对账', '01', '10:00:00', 1);
update 显示时间 set 是否启动=1;
SQL

start
wait_for 100 main_window || fail "no main window after the restart"
win=$(main_window)
xdotool windowactivate --sync "$win"
sleep 0.5

# 寻找: a few pinyin initials, the first result chosen.
nav 0
xdotool type --delay 80 "zg"
sleep 0.6
xdotool key Down
sleep 0.3
shot "$win" finder

# 添加: a shop's name typed in.
nav 1
xdotool type --delay 40 "myshop"
sleep 0.3
shot "$win" import

# 设置: the hot key and the other choices.
nav 3
shot "$win" settings

# 修改: the batch-edit window.
nav 2
wait_for 50 visible "商品批量修改" || fail "no batch-edit window"
edit=$(visible "商品批量修改" | head -1)
sleep 0.5
shot "$edit" batch-edit
xdotool windowactivate --sync "$edit" key alt+F4
sleep 0.5

# The desktop clock itself, opened at start.
wait_for 50 visible "澜舟时钟" || fail "no clock window"
shot "$(visible 澜舟时钟 | head -1)" clock-window

# 显示时间: the clock's page, reached from the settings page's button 进入设置窗口 at the foot
# of its last group.
win=$(main_window)
xdotool windowactivate --sync "$win"
nav 3
click 55 366
shot "$win" clock

# 闹钟.
nav 4
shot "$win" alarms

stop
