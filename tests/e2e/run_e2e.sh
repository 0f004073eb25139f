#!/usr/bin/env bash
# Drives the real program as a user would: first start in an empty folder, hot key, typing,
# arrow down, Enter, the clipboard, the history on disk, a second start that brings the first
# forward, lanzhou --toggle, a portable copy, a read-only database, a tray that goes away.
# Usage: run_e2e.sh <path to lanzhou> <folder for artifacts>
set -uo pipefail
binary=$1
artifacts=${2:-/tmp/lanzhou-e2e}
mkdir -p "$artifacts"
work=$(mktemp -d)
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/home/.config
export XDG_DATA_HOME=$work/home/.local/share
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
cp "$binary" "$work/lanzhou"
# The catalogue lives in the user's data folder, never beside the program (a build folder).
db="$XDG_DATA_HOME/lanzhou/岚铺数据库.db"
pids=()

cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  DISPLAY=$display import -window root "$artifacts/failure.png" 2>/dev/null
  exit 1
}
step() { echo "-- $*"; }

# Polls a command until it succeeds, for up to a minute: far longer than anything here takes on
# a busy machine, so that only a hang runs into it.
wait_for() {
  local deadline=$((SECONDS + 60))
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}
gone() { ! kill -0 "$1" 2>/dev/null; }

# Whether a client owns the X selection $1 (the tray's says the tray is up).
owned() {
  python3 - "$1" <<'PY'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XInternAtom.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XGetSelectionOwner.restype = ctypes.c_ulong
display = x.XOpenDisplay(None)
sys.exit(0 if display and x.XGetSelectionOwner(display, x.XInternAtom(display, sys.argv[1].encode(), 0)) else 1)
PY
}

# A free X display of our own.
display=""
Xvfb -displayfd 7 -screen 0 1024x768x24 -nolisten tcp 7>"$work/display" >"$artifacts/xvfb.log" 2>&1 &
pids+=($!)
wait_for test -s "$work/display" || fail "Xvfb did not start"
display=":$(cat "$work/display")"
export DISPLAY=$display QT_QPA_PLATFORM=xcb
eval "$(dbus-launch --sh-syntax)"
pids+=("$DBUS_SESSION_BUS_PID")
# The accessibility bus, through which the test reads the clock's texts as a screen reader would.
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
  >/dev/null 2>&1 || fail "no accessibility bus"
openbox >"$artifacts/openbox.log" 2>&1 &
pids+=($!)
trayer --edge bottom --align right --widthtype pixel --width 120 --heighttype pixel --height 24 \
  >"$artifacts/trayer.log" 2>&1 &
tray_pid=$!
pids+=($tray_pid)
# The program looks for the tray once, as it starts; windows are placed and activated by the
# window manager.
wait_for bash -c "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'" || fail "openbox did not start"
wait_for owned _NET_SYSTEM_TRAY_S0 || fail "trayer did not start"

visible() { xdotool search --onlyvisible --name "$1"; }
main_visible() { visible "澜舟 3.2"; }

step "the session ending the program (SIGTERM) while the first-run hint is up ends it with code 0"
early=$work/early
mkdir -p "$early/data" && mkdir -m 700 "$early/runtime"
( cd "$work" && XDG_DATA_HOME=$early/data XDG_RUNTIME_DIR=$early/runtime exec ./lanzhou ) \
  >>"$artifacts/lanzhou.log" 2>&1 &
app=$!
pids+=($app)
wait_for visible "温馨提示" || fail "no first-run hint in the first start"
kill -TERM $app
wait_for gone $app || fail "SIGTERM during the first-run hint did not end the program"
wait $app
code=$?
[ $code -eq 0 ] || fail "SIGTERM during the first-run hint ended the program with code $code"
[ "$(sqlite3 "$early/data/lanzhou/岚铺数据库.db" 'pragma integrity_check')" = ok ] ||
  fail "the database made before the hint is not whole"
[ -e "$early/runtime/jzyqfhdslinbc.lock" ] && fail "the one-copy lock was left behind"

step "first start in an empty folder shows the first-run hint"
( cd "$work" && exec ./lanzhou ) >"$artifacts/lanzhou.log" 2>&1 &
app=$!
pids+=($app)
wait_for visible "温馨提示" || fail "no first-run hint"
[ -f "$db" ] || fail "the database was not made in the user's data folder"
[ -e "$work/岚铺数据库.db" ] && fail "a database was made next to the program"
xdotool windowactivate --sync "$(visible 温馨提示 | head -1)" key Return
wait_for main_visible || fail "main window not shown after the hint"
import -window root "$artifacts/first-start.png"

step "catalogue rows written by another program"
sqlite3 "$db" "insert into 找链接 (商品名称, 拼音, 商品网址) values
  ('中国结挂件', 'zgjgj', 'http://item.example/zgj'),
  ('中国红茶', 'zghc', 'http://item.example/zghc'),
  ('无线网卡', 'wxwk', 'http://item.example/wk');" || fail "cannot write the catalogue"

step "hot key hides and shows the window"
xdotool key grave
wait_for bash -c "! xdotool search --onlyvisible --name '澜舟 3.2' >/dev/null" || fail "hot key did not hide"
xdotool key grave
wait_for main_visible || fail "hot key did not show the window"
win=$(main_visible | head -1)
wait_for bash -c "[ \"\$(xdotool getactivewindow)\" = '$win' ]" || fail "window not active after the hot key"

step "lanzhou --toggle hides and shows the window of the copy that runs, and ends with code 0"
for want in hidden shown; do
  ( cd "$work" && timeout 120 ./lanzhou --toggle ) >>"$artifacts/lanzhou.log" 2>&1
  code=$?
  [ $code -eq 0 ] || fail "lanzhou --toggle ended with code $code"
  if [ $want = hidden ]; then
    wait_for bash -c "! xdotool search --onlyvisible --name '澜舟 3.2' >/dev/null" || fail "--toggle did not hide"
  else
    wait_for main_visible || fail "--toggle did not show the window"
  fi
done
kill -0 $app 2>/dev/null || fail "the copy that runs ended on --toggle"
wait_for bash -c "[ \"\$(xdotool getactivewindow)\" = '$win' ]" || fail "window not active after --toggle"

step "the hot key brings a covered window to the front instead of hiding it"
xmessage -geometry 900x700+0+0 -name cover "another program's window" >/dev/null 2>&1 &
cover=$!
pids+=($cover)
wait_for bash -c "xdotool search --onlyvisible --classname cover" || fail "no covering window"
xdotool windowactivate --sync "$(xdotool search --onlyvisible --classname cover | head -1)"
wait_for bash -c "[ \"\$(xdotool getactivewindow)\" != '$win' ]" || fail "the cover did not take the focus"
xdotool key grave
wait_for bash -c "[ \"\$(xdotool getactivewindow)\" = '$win' ]" || fail "hot key did not bring the covered window forward"
main_visible >/dev/null || fail "hot key hid a covered window"
kill $cover 2>/dev/null
wait $cover 2>/dev/null
[ "$(xdotool getactivewindow)" = "$win" ] || xdotool windowactivate --sync "$win"

step "type, arrow down, Enter copies the link"
# The keys reach the window in the order typed and each is handled as it comes (the list is
# filled as the text changes), so none waits for the one before.
xdotool type --delay 60 "zg"
xdotool key Down
sleep 0.2  # for the picture alone, which nothing is checked on
import -window root "$artifacts/search.png"
xdotool key Return
wait_for bash -c "xclip -o -selection clipboard | grep -q 'http://item.example/zghc'" \
  || fail "clipboard holds '$(xclip -o -selection clipboard 2>&1)'"
clip=$(xclip -o -selection clipboard | od -c | tr -s ' ')
echo "$clip" | grep -q '\\r \\n' || fail "name and link are not separated by CR LF: $clip"
xclip -o -selection clipboard | head -1 | grep -q '中国红茶' || fail "name missing from the clipboard"

step "the copy is in the history on disk, and auto-hide hid the window"
[ "$(sqlite3 "$db" 'select 商品名称 from 找链接历史')" = "中国红茶" ] || fail "history row missing"
wait_for bash -c "! xdotool search --onlyvisible --name '澜舟 3.2' >/dev/null" || fail "auto-hide did not hide"

step "a second start while the first is hidden in the tray brings its window forward, then exits 0"
main_visible >/dev/null && fail "the window should be in the tray before the second start"
before=$(xdotool search --name "澜舟" | wc -l)
( cd "$work" && timeout 120 ./lanzhou ) >>"$artifacts/lanzhou.log" 2>&1
code=$?
[ $code -eq 0 ] || fail "second start exit code $code"
wait_for main_visible || fail "the second start did not bring the window forward"
win=$(main_visible | head -1)
wait_for bash -c "[ \"\$(xdotool getactivewindow)\" = '$win' ]" || fail "window not active after the second start"
after=$(xdotool search --name "澜舟" | wc -l)
[ "$before" = "$after" ] || fail "the second start left a window of its own"
kill -0 $app 2>/dev/null || fail "first instance died"
import -window root "$artifacts/second-start.png"

step "the stale lock of a killed instance does not block the next start"
kill -9 $app
wait $app 2>/dev/null
( cd "$work" && exec ./lanzhou ) >>"$artifacts/lanzhou.log" 2>&1 &
app=$!
pids+=($app)
wait_for main_visible || fail "no window after restart"
visible "温馨提示" >/dev/null && fail "first-run hint shown again"
import -window root "$artifacts/restart.png"

# The tray icon is a small window named lanzhou embedded in trayer; its absolute position is the
# last +X+Y of its line in the window tree.
tray_xy() {
  xwininfo -root -tree | grep '"lanzhou"' | grep -E ' [0-9]+x[0-9]+\+' |
    awk '{ for (i = 1; i <= NF; i++) if ($i ~ /^[0-9]+x[0-9]+\+/) { split($i, s, /[x+]/); if (s[1] >= 16 && s[1] <= 64 && s[2] >= 16 && s[2] <= 64) { print $(i+1); exit } } }' |
    awk -F+ '{ print $2 + 8, $3 + 8 }'
}
hidden() { ! main_visible >/dev/null 2>&1; }
# The tray's menu is on screen: a window of the program's that the window manager leaves alone
# (override-redirect), belongs to another of its windows, and is not a tooltip.
menu_shown() {
  local w
  for w in $(xdotool search --onlyvisible --class lanzhou); do
    xwininfo -id "$w" | grep -q 'Override Redirect State: yes' &&
      xprop -id "$w" WM_TRANSIENT_FOR _NET_WM_WINDOW_TYPE | awk '/^WM_TRANSIENT_FOR\(WINDOW\)/ { owned = 1 }
        /_NET_WM_WINDOW_TYPE_TOOLTIP/ { tip = 1 } END { exit !(owned && !tip) }' && return 0
  done
  return 1
}

step "a left click on the tray icon hides and shows the window"
wait_for bash -c "xwininfo -root -tree | grep -q '\"lanzhou\"'" || fail "no tray icon"
read -r tx ty < <(tray_xy)
[ -n "${tx:-}" ] || fail "tray icon position unknown"
xdotool mousemove "$tx" "$ty" click 1
wait_for hidden || fail "tray click did not hide the window"
sleep 0.8  # two quick clicks would be a double click
xdotool mousemove "$tx" "$ty" click 1
wait_for main_visible || fail "tray click did not show the window"

step "a saved Ctrl+Q works after a restart"
sqlite3 "$db" "update 设置 set 功能键='1', 主热键='81'" || fail "cannot store the hot key"

step "the tray menu's 关闭软件 ends the program with code 0"
xdotool mousemove "$tx" "$ty" click 3
wait_for menu_shown || fail "no tray menu"
import -window root "$artifacts/tray-menu.png"
xdotool key Up Return
wait_for gone $app || fail "关闭软件 did not end the program"
wait $app
code=$?
[ $code -eq 0 ] || fail "关闭软件 ended with code $code"

# Where no copy runs, lanzhou --toggle is the program, shown.
( cd "$work" && exec ./lanzhou --toggle ) >>"$artifacts/lanzhou.log" 2>&1 &
app=$!
pids+=($app)
wait_for main_visible || fail "no window after the second restart (lanzhou --toggle)"
# The hot keys are taken before the window is first shown.
xdotool key ctrl+q
wait_for hidden || fail "Ctrl+Q did not hide the window"
xdotool key ctrl+q
wait_for main_visible || fail "Ctrl+Q did not show the window"
xdotool key grave
wait_for hidden || fail "~ stopped working next to Ctrl+Q"

step "the session ending the program (SIGTERM) closes the database into its one file"
kill -TERM $app
wait_for gone $app || fail "SIGTERM did not end the program"
wait $app
code=$?
[ $code -eq 0 ] || fail "SIGTERM ended the program with code $code"
[ -e "$db-wal" ] && fail "the write-ahead log was left beside the database"
[ "$(sqlite3 "$db" 'select count(*) from 找链接')" = "3" ] || fail "catalogue rows lost"

step "the ~ switch gives the key back: it types again, in the program's own search box too"
( cd "$work" && QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 exec ./lanzhou ) >>"$artifacts/lanzhou.log" 2>&1 &
app=$!
pids+=($app)
wait_for main_visible || fail "no window for the ~ switch"
win=$(main_visible | head -1)
eval "$(xdotool getwindowgeometry --shell "$win")"
xdotool mousemove $((X + 155)) $((Y + 52)) click 1  # 设置 on the navigation band
where() { /usr/bin/python3 "$(dirname "$0")/where.py" "$@"; }
wait_for where "澜舟 3.2" "启用“~”键" || fail "the ~ switch is not on screen"
read -r sx sy < <(where "澜舟 3.2" "启用“~”键")
xdotool mousemove "$sx" "$sy" click 1
wait_for bash -c "[ \"\$(sqlite3 '$db' 'select 波浪键热键 from 设置')\" = 0 ]" \
  || fail "the ~ switch was not stored"
import -window root "$artifacts/tilde-off.png"
# Ctrl+Q still works, and brings the search box with its text selected.
xdotool key ctrl+q
wait_for hidden || fail "Ctrl+Q did not hide the window"
xdotool key ctrl+q
wait_for main_visible || fail "Ctrl+Q did not show the window"
wait_for bash -c "[ \"\$(xdotool getactivewindow)\" = '$win' ]" || fail "window not active"
xdotool key grave ctrl+a ctrl+c
wait_for bash -c "[ \"\$(xclip -o -selection clipboard)\" = '\`' ]" \
  || fail "~ did not reach the search box: the clipboard holds '$(xclip -o -selection clipboard)'"
main_visible >/dev/null || fail "~ hid the window while switched off"
kill -TERM $app
wait $app
sqlite3 "$db" "update 设置 set 波浪键热键=1" || fail "cannot switch ~ on again"

step "a portable copy: a database beside the program is the one in use"
portable=$work/portable
mkdir -p "$portable" && cp "$work/lanzhou" "$db" "$portable/" || fail "cannot make the portable copy"
data_sum=$(sha256sum <"$db")
( cd "$portable" && exec ./lanzhou ) >>"$artifacts/lanzhou.log" 2>&1 &
app=$!
pids+=($app)
wait_for main_visible || fail "no window for the portable copy"
visible "温馨提示" >/dev/null && fail "first-run hint shown for a portable copy"
# The open connection keeps its shared-memory file beside the database it uses.
wait_for test -e "$portable/岚铺数据库.db-shm" || fail "the portable copy does not use the database beside it"
kill -TERM $app
wait $app
code=$?
[ $code -eq 0 ] || fail "the portable copy ended with code $code"
[ "$(sha256sum <"$db")" = "$data_sum" ] || fail "the portable copy touched the data folder's database"

step "a read-only database is told once, and the program goes on"
chmod 444 "$portable/岚铺数据库.db"
ro_sum=$(sha256sum <"$portable/岚铺数据库.db")
# Root writes through file permissions; run as an ordinary user would.
as_user=()
[ "$(id -u)" -eq 0 ] && as_user=(setpriv --bounding-set -dac_override,-dac_read_search)
( cd "$portable" && exec "${as_user[@]}" ./lanzhou ) >>"$artifacts/lanzhou.log" 2>&1 &
app=$!
pids+=($app)
wait_for visible "信息：" || fail "no read-only notice"
import -window root "$artifacts/read-only.png"
xdotool windowactivate --sync "$(visible "信息：" | head -1)" key Return
wait_for main_visible || fail "main window not shown after the read-only notice"
visible "信息：" >/dev/null && fail "the read-only notice came twice"
kill -TERM $app
wait $app
code=$?
[ $code -eq 0 ] || fail "the read-only run ended with code $code"
[ "$(sha256sum <"$portable/岚铺数据库.db")" = "$ro_sum" ] || fail "the read-only database changed"

step "a folder in place of the lock file is told, the program starts, and a second start finds it"
lock_dir="$XDG_RUNTIME_DIR/jzyqfhdslinbc.lock"
mkdir "$lock_dir"
( cd "$work" && exec ./lanzhou ) >>"$artifacts/lanzhou.log" 2>&1 &
app=$!
pids+=($app)
wait_for visible "信息：" || fail "no notice about the lock"
import -window root "$artifacts/lock-folder.png"
xdotool windowactivate --sync "$(visible "信息：" | head -1)" key Return
wait_for main_visible || fail "no window without the lock"
xdotool key grave
wait_for hidden || fail "hot key did not hide the window"
( cd "$work" && timeout 120 ./lanzhou ) >>"$artifacts/lanzhou.log" 2>&1
code=$?
[ $code -eq 0 ] || fail "second start beside a copy without the lock: exit code $code"
wait_for main_visible || fail "the second start did not find the copy that runs without the lock"
kill -TERM $app
wait $app
[ -d "$lock_dir" ] || fail "the folder in place of the lock file was removed"
rmdir "$lock_dir"
step "the desktop clock, started at a chosen date, shows its time, week day, date and lunar date"
sqlite3 "$db" "update 显示时间 set 是否启动=1" || fail "cannot switch the clock on"
( cd "$work" && QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 exec faketime '2011-10-01 09:05:03' ./lanzhou ) \
  >>"$artifacts/lanzhou.log" 2>&1 &
app=$!
pids+=($app)
wait_for visible "澜舟时钟" || fail "the clock window did not open at start"
clock_texts() { /usr/bin/python3 "$(dirname "$0")/window_texts.py" 澜舟时钟; }
wait_for clock_texts || fail "the clock's texts cannot be read"
texts=$(clock_texts)
# The clock runs on from 09:05:03; a busy machine may take a while to start the program.
echo "$texts" | grep -qE '^09:0(5:(0[3-9]|[1-5][0-9])|[6-9]:[0-5][0-9])$' || fail "clock time: $texts"
echo "$texts" | grep -qx '星期六 2011年10月01日' || fail "clock date: $texts"
echo "$texts" | grep -qx '农 历：2011年09月05日' || fail "clock lunar date: $texts"
import -window root "$artifacts/clock.png"
# faketime passes no signal on: the program it started is ended itself.
kill -TERM "$(pgrep -P $app)"
wait $app

step "an alarm set on the 闹钟 page a few seconds ahead rings once: tray balloon, box and sound"
# A sound server of the test's own whose one sink is a null sink: its monitor is what a user
# would have heard from the speakers.
pulse=$work/pulse
mkdir -p "$pulse"
printf '%s\n' "load-module module-native-protocol-unix auth-anonymous=1 socket=$pulse/native" \
  "load-module module-null-sink sink_name=speakers rate=44100" "set-default-sink speakers" \
  >"$pulse/server.pa"
HOME=$pulse XDG_CONFIG_HOME=$pulse/config PULSE_RUNTIME_PATH=$pulse/run PULSE_STATE_PATH=$pulse/state \
  pulseaudio -n -F "$pulse/server.pa" --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
  --log-level=error >"$artifacts/pulseaudio.log" 2>&1 &
pids+=($!)
wait_for test -S "$pulse/native" || fail "the sound server did not start"
export PULSE_SERVER=unix:$pulse/native
heard=$work/heard.raw
parec --device=speakers.monitor --format=s16le --rate=44100 --channels=1 --raw >"$heard" \
  2>"$artifacts/parec.log" &
pids+=($!)
wait_for test -s "$heard" || fail "nothing recorded from the sound server"
# The loudest sample of a recording, from byte $2 on, in 0..1.
peak() { tail -c +"$(($2 + 1))" "$1" | sox -t raw -r 44100 -e signed -b 16 -c 1 - -n stat 2>&1 |
  awk '/^Maximum amplitude/ { print $3 }'; }
box_count() { xdotool search --onlyvisible --name "闹铃提醒。。。" 2>/dev/null | wc -l; }

( cd "$work" && exec ./lanzhou ) >>"$artifacts/lanzhou.log" 2>&1 &
app=$!
pids+=($app)
wait_for main_visible || fail "no window for the alarm test"
win=$(main_visible | head -1)
xdotool windowactivate --sync "$win"
eval "$(xdotool getwindowgeometry --shell "$win")"
# 闹钟 is the fifth button of the navigation band (left 2, 44 apart, 43 x 48, from 28 down).
xdotool mousemove $((X + 2 + 4 * 44 + 21)) $((Y + 28 + 24)) click 1
# The page gives the type box the focus as it is shown: Down chooses 每天提醒 and moves on to
# the content. The keys are handled in the order sent, each as it comes.
xdotool key Down
xdotool type --delay 40 "e2e ring"
# Far enough ahead for the time to be entered and stored on a busy machine.
due=$(date -d '+20 seconds' +%H:%M:%S)
IFS=: read -r hh mm ss <<<"$due"
for part in "$hh" "$mm" "$ss"; do
  # Home, then Down to the item: typing the digits would find it only if the second came
  # within the combo box's keyboard search interval after the first.
  xdotool key Tab Home
  [ "$((10#$part))" -eq 0 ] || xdotool key --repeat "$((10#$part))" --delay 5 Down
done
sleep 0.2  # for the picture alone, which nothing is checked on
import -window root "$artifacts/alarm-page.png"
xdotool key Tab space
wait_for bash -c "[ \"\$(sqlite3 '$db' \"select 提醒类型 || ' ' || 提醒时间 from 闹钟 where 提醒内容='e2e ring'\")\" = '每天提醒 $due' ]" ||
  fail "the page did not store the alarm for $due: $(sqlite3 "$db" 'select * from 闹钟')"
mark=$(stat -c %s "$heard")
[ "$(box_count)" -eq 0 ] || fail "an alarm box before the alarm"
wait_for bash -c "[ \$(xdotool search --onlyvisible --name '闹铃提醒。。。' 2>/dev/null | wc -l) -ge 1 ]" ||
  fail "no alarm box by $due (now $(date +%T))"
rang=$(date +%s)
[ "$rang" -ge "$(date -d "$due" +%s)" ] || fail "the alarm rang before $due"
# The alarm balloon: a window of the program's own beside the tray icon at the bottom right.
tray_balloon() {
  local w name
  for w in $(xdotool search --onlyvisible --class lanzhou); do
    [ "$w" = "$win" ] && continue
    eval "$(xdotool getwindowgeometry --shell "$w")"
    name=$(xdotool getwindowname "$w" 2>/dev/null)
    [ "$name" = "闹铃提醒。。。" ] && continue
    # The tray icon itself is a window of the program's too, one icon in size.
    [ $((Y + HEIGHT)) -gt 600 ] && [ $((X + WIDTH)) -gt 700 ] && [ "$WIDTH" -gt 48 ] &&
      echo "$w ${WIDTH}x$HEIGHT+$X+$Y"
  done
}
balloon_shown() { [ -n "$(tray_balloon)" ]; }
wait_for balloon_shown || fail "no tray balloon beside the tray icon"
rung() { awk -v l="$(peak "$heard" "$mark")" 'BEGIN { exit !(l > 0.01) }'; }
wait_for rung || fail "the ring was not heard (peak $(peak "$heard" "$mark"))"
import -window root "$artifacts/alarm-rings.png"
level=$(peak "$heard" "$mark")
before=$(head -c "$mark" "$heard" | sox -t raw -r 44100 -e signed -b 16 -c 1 - -n stat 2>&1 |
  awk '/^Maximum amplitude/ { print $3 }')
awk -v l="${before:-1}" 'BEGIN { exit !(l < 0.001) }' || fail "sound before the alarm (peak $before)"
echo "   heard at peak $level after silence at $before"
# One box for the alarm. That it rings once, and not again in the seconds after, the
# scheduler's own test shows with a clock it moves on itself.
[ "$(box_count)" -eq 1 ] || fail "$(box_count) alarm boxes for one alarm"
[ "$(sqlite3 "$db" "select count(*) from 闹钟 where 提醒内容='e2e ring'")" = 1 ] || fail "the daily alarm was removed"
xdotool windowactivate --sync "$(xdotool search --onlyvisible --name '闹铃提醒。。。' | head -1)" key Return
wait_for bash -c "[ \$(xdotool search --onlyvisible --name '闹铃提醒。。。' 2>/dev/null | wc -l) -eq 0 ]" ||
  fail "确定 did not close the alarm box"
# Closed, the box takes its ring (some 36 s long) and its balloon with it: from a second after
# the box went, the speakers are silent.
closed=$(stat -c %s "$heard")
wait_for bash -c "[ \$(stat -c %s '$heard') -gt $((closed + 3 * 88200)) ]" || fail "the recording stopped"
after=$(peak "$heard" $((closed + 88200)))
awk -v l="${after:-1}" 'BEGIN { exit !(l < 0.001) }' || fail "the ring played on after its box was closed (peak $after)"
[ -z "$(tray_balloon)" ] || fail "the alarm balloon stayed after its box was closed: $(tray_balloon)"
import -window root "$artifacts/alarm-closed.png"
kill -TERM $app
wait $app
code=$?
[ $code -eq 0 ] || fail "the alarm run ended with code $code"
step "a tray that goes away gives the hidden window back, minimised; closed then, it is minimised"
( cd "$work" && exec ./lanzhou ) >>"$artifacts/lanzhou.log" 2>&1 &
app=$!
pids+=($app)
wait_for main_visible || fail "no window for the tray test"
win=$(main_visible | head -1)
iconic() { xprop -id "$win" WM_STATE 2>/dev/null | grep -q 'window state: Iconic'; }
close_button() {
  eval "$(xdotool getwindowgeometry --shell "$win")"
  xdotool mousemove $((X + WIDTH - 26)) $((Y + 12)) click 1
}
close_button
wait_for hidden || fail "the close button did not hide the window to the tray"
iconic && fail "the window went to the taskbar although there is a tray"
kill $tray_pid
wait_for gone $tray_pid || fail "trayer did not end"
not_owned() { ! owned "$1"; }
wait_for not_owned _NET_SYSTEM_TRAY_S0 || fail "the tray stayed without trayer"
wait_for iconic || fail "the window hidden in a tray that went away did not come back minimised"
( cd "$work" && timeout 120 ./lanzhou ) >>"$artifacts/lanzhou.log" 2>&1
wait_for main_visible || fail "a second start did not bring the minimised window up"
xdotool windowactivate --sync "$win"
close_button
wait_for iconic || fail "without a tray the close button did not minimise the window"
import -window root "$artifacts/no-tray.png"
kill -TERM $app
wait $app
code=$?
[ $code -eq 0 ] || fail "the tray run ended with code $code"
echo "e2e: 1 passed, 0 failed"
