#!/usr/bin/env bash
# Builds the program and starts it in a working directory (default: run/ in the project).
# On a first start it asks for the first administrator and offers a small demo register.
set -euo pipefail
project="$(cd "$(dirname "$0")/.." && pwd)"
. "$project/scripts/deps.sh"
need_packages g++ cmake ninja-build libssl-dev luit

cmake -S "$project" -B "$project/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$project/build" --target brevinor >/dev/null

workdir="${1:-$project/run}"
mkdir -p "$workdir"
cd "$workdir"

utf8=no
case "$(locale charmap 2>/dev/null)" in UTF-8|utf8) utf8=yes ;; esac
# Everything the program keeps is GBK; what is typed here is converted when the terminal is UTF-8.
to_gbk() { if [ "$utf8" = yes ]; then iconv -f UTF-8 -t GBK; else cat; fi; }

if [ ! -e user.txt ]; then
    echo "No user.txt in $workdir: create the first administrator."
    while :; do
        read -r -p "Account: " account
        case "$account" in ""|*[[:space:]]*) echo "One word, please."; continue ;; esac
        break
    done
    while :; do
        read -r -s -p "Password: " password; echo
        read -r -s -p "Again: " again; echo
        if [ "$password" != "$again" ]; then echo "They differ."; continue; fi
        # The login reads printable ASCII keys only; the file splits at blanks.
        if [ -z "$password" ] || ! printf '%s' "$password" | LC_ALL=C grep -qx '[!-~]*'; then
            echo "Printable ASCII without blanks, please."; continue
        fi
        break
    done
    # A clear password here is hashed by the program at its first start.
    (umask 077; printf '%s\t%s\t1\n' "$account" "$password" | to_gbk > user.txt)
    unset password again
fi

if [ ! -e crew.txt ]; then
    read -r -p "No crew.txt: create a small demo register? [y/N] " demo
    if [ "$demo" = y ] || [ "$demo" = Y ]; then
        d() { date -d "$1 days" +%F; }
        iconv -f UTF-8 -t GBK > crew.txt <<CREW
D001	林海生	男	1980-03-14	船长	13800000001
D002	周明远	男	1986-07-22	大副	13800000002
D003	陈晓燕	女	1992-11-05	二副	13800000003
D004	王建国	男	1978-01-30	轮机长	13800000004
CREW
        iconv -f UTF-8 -t GBK > cert.txt <<CERT
DC-001	D001	1	船长适任证书	$(d -1800)	$(d 400)	示例海事局	船长	远洋
DH-001	D001	2	健康证	$(d -700)	$(d 12)	示例海员医院	合格
DT-001	D001	3	基本安全培训	$(d -1500)	$(d -20)	示例培训中心	基本安全	
DC-002	D002	1	大副适任证书	$(d -1000)	$(d 60)	示例海事局	大副	沿海
DH-002	D002	2	健康证	$(d -300)	$(d 400)	示例海员医院	合格
DT-003	D003	3	高级消防培训	$(d -1700)	$(d 0)	示例培训中心	高级消防	
DC-004	D004	1	轮机长适任证书	$(d -1200)	$(d -3)	示例海事局	轮机长	远洋
DH-004	D004	2	健康证	$(d -600)	$(d 85)	示例海员医院	合格
CERT
    else
        : > crew.txt
    fi
fi

exe="$project/build/brevinor"
if [ "$utf8" = yes ] && [ -t 0 ] && [ -t 1 ] && command -v luit >/dev/null; then
    exec luit -encoding GBK -- "$exe"
fi
exec "$exe"
