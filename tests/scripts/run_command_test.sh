#!/usr/bin/env bash
# The program started directly, as the run command starts it, in tmux on a UTF-8 terminal with no
# converter: init makes a new register whose administrator, named in Chinese, logs in; the
# program's last words stay on the terminal after it ends, its status is its own, a long list
# can be scrolled back to its first row and lines up where a name holds quotation marks, and a
# Chinese name typed in UTF-8 and corrected with Backspace is stored in GBK as the screen shows
# it.
# Usage: run_command_test.sh PROGRAM. Exits 77 (skipped) when tmux is missing.
set -uo pipefail
program="$(realpath "$1")"
export LANG=C.UTF-8 LC_ALL=C.UTF-8
# Scheduled runs may have no terminal type, or bash's "dumb"; tmux needs a real one.
case "${TERM:-dumb}" in dumb) export TERM=xterm ;; esac
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 77; }

scratch="$(mktemp -d)"
# Each start gets a server of its own: a new session on a server that is still going away after
# kill-server fails with "server exited unexpectedly".
starts=0
socket="brevinor-test-$$-0"
cleanup() {
    local i
    for ((i = 0; i <= starts; i++)); do tmux -L "brevinor-test-$$-$i" kill-server 2>/dev/null; done
    rm -rf "$scratch"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAILED $*"
    failures=$((failures + 1))
}

# The terminal's whole text, its scrollback included.
screen_text() { tmux -L "$socket" capture-pane -p -J -S - -t brevinor 2>/dev/null; }

# Waits up to 30 seconds for the text to appear on the terminal.
wait_for() {
    local i
    for ((i = 0; i < 300; i++)); do
        screen_text | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    return 1
}

keys() { tmux -L "$socket" send-keys -t brevinor "$@"; }

# Starts the program in DIR with the given arguments (plain words), as the run command does, in
# a terminal of 100 columns and 30 rows; its status goes to DIR/status.
start() {
    local dir="$1"
    shift
    rm -f "$dir/status"
    tmux -L "$socket" kill-server 2>/dev/null
    starts=$((starts + 1))
    socket="brevinor-test-$$-$starts"
    tmux -L "$socket" -f /dev/null new-session -d -s brevinor -x 100 -y 30 \
        "cd '$dir' && { '$program' $*; echo \$? >'$dir/status'; }; sleep 600"
}

# The run command's status, once it has ended.
status_of() {
    local i
    for ((i = 0; i < 300; i++)); do
        [ -s "$1/status" ] && { cat "$1/status"; return; }
        sleep 0.1
    done
    echo "none"
}

gbk() { printf '%s' "$1" | iconv -f UTF-8 -t GBK; }

# A new office: init in an empty folder asks for the first administrator, named in Chinese, who
# then logs in to the menus.
dir="$scratch/new"
mkdir -p "$dir"
start "$dir" init
wait_for "管理员账号：" && keys "值班" Enter
wait_for "密码：" && keys "watch-1" Enter
wait_for "再次输入密码：" && keys "watch-1" Enter
wait_for "  已建立登记册，管理员：值班。" || fail "init did not make the register"
status=$(status_of "$dir")
[ "$status" = 0 ] || fail "status $status after init, not 0"
grep -qF "$(gbk 值班)" "$dir/user.txt" || fail "the administrator's name is not stored in GBK"
start "$dir"
wait_for "账号：" && keys "值班" Enter && wait_for "密码：" && keys "watch-1" Enter
wait_for "请选择：" || fail "the administrator made by init cannot log in"
keys "0" Enter
status=$(status_of "$dir")
[ "$status" = 0 ] || fail "status $status after the first login, not 0"

# Three failed logins: the message stays, and so does the program's status.
dir="$scratch/login"
mkdir -p "$dir"
printf 'admin\tadminpw\t1\n' >"$dir/user.txt"
: >"$dir/crew.txt"
start "$dir"
for attempt in 1 2 3; do
    wait_for "账号：" || break
    keys "admin" Enter
    wait_for "密码：" || break
    keys "wrong$attempt" Enter
    wait_for "剩余" || true
done
status=$(status_of "$dir")
wait_for "登录失败次数过多，系统退出。" || fail "the failed-login message is gone"
[ "$status" = 0 ] || fail "status $status after three failed logins, not 0"

# A register that cannot be opened: the refusal stays and the status is 1.
dir="$scratch/refused"
mkdir -p "$dir/crew.txt"
printf 'admin\tadminpw\t1\n' >"$dir/user.txt"
start "$dir"
wait_for "账号：" && keys "admin" Enter && wait_for "密码：" && keys "adminpw" Enter
status=$(status_of "$dir")
wait_for "无法打开船员档案 crew.txt，程序退出。" || fail "the start-up refusal is gone"
[ "$status" = 1 ] || fail "status $status after the refusal, not 1"

# 120 crew members listed: the first row can be scrolled back to.
dir="$scratch/list"
mkdir -p "$dir"
printf 'admin\tadminpw\t1\n' >"$dir/user.txt"
for i in $(seq -w 1 120); do
    printf 'C%s\t%s\t%s\t1985-04-12\t%s\t139%s\n' "$i" "$(gbk "船员$i")" "$(gbk 男)" \
        "$(gbk 水手)" "$i"
done >"$dir/crew.txt"
# Quotation marks show one column wide on a UTF-8 terminal, though GBK gives them two bytes.
printf 'C121\t%s\t%s\t1985-04-12\t%s\t139121\n' "$(gbk 船员121)" "$(gbk 男)" \
    "$(gbk '“合格”水手')" >>"$dir/crew.txt"
start "$dir"
wait_for "账号：" && keys "admin" Enter && wait_for "密码：" && keys "adminpw" Enter
wait_for "请选择：" && keys "1" Enter
wait_for "返回主菜单" && keys "1" Enter
wait_for "共 121 名船员" || fail "the list did not end"
text=$(screen_text)
# The phone numbers start in one column, as on a GBK console.
column_of_phone() { grep "^$1 " <<<"$text" | sed "s/$2.*//" | wc -L; }
[ "$(column_of_phone C120 139120)" = "$(column_of_phone C121 139121)" ] ||
    fail "a row with quotation marks does not line up: $(grep '^C12[01] ' <<<"$text")"
grep -q '^C001 *船员001 ' <<<"$text" || fail "the list's first row cannot be scrolled back to"
grep -q '^工号 *姓名 ' <<<"$text" || fail "the list's header cannot be scrolled back to"
grep -q '^C120 *船员120 ' <<<"$text" || fail "the list's last row is not shown"
# A name typed in UTF-8 and corrected with Backspace: the program stores its GBK form and
# erases the whole character.
keys Enter
keys "3" Enter
wait_for "工号：" && keys "N1" Enter
wait_for "姓名：" && keys "李卫冬" && keys BSpace && keys "东" Enter
for answer in 男 1990-01-02 水手 139; do keys "$answer" Enter; done
wait_for "新增成功" || fail "the crew member typed was not added"
grep -qF "$(gbk $'N1\t李卫东\t男')" "$dir/crew.txt" ||
    fail "the name typed is not stored as shown"
keys Enter
sleep 0.5
keys "0" Enter
sleep 0.5
keys "0" Enter
status=$(status_of "$dir")
wait_for "感谢使用，再见！" || fail "the farewell is gone"
[ "$status" = 0 ] || fail "status $status after the farewell, not 0"
[ "$failures" -eq 0 ] && echo "ok"
[ "$failures" -eq 0 ]
