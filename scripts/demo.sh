#!/usr/bin/env bash
# Writes a small demo register, crew.txt and cert.txt in GBK, into the current directory.
# Expiry dates are relative to today, so that every status and alert has an example.
set -euo pipefail
d() { date -d "$1 days" +%F; }
# Fields of a certificate: number, staff number, kind, name, issue date, expiry date, issuer,
# then duty and ship type (competency), clinic and conclusion (health) or course and an empty
# field (training).
iconv -f UTF-8 -t GBK > crew.txt <<CREW
D001	林海生	男	1980-03-14	船长	13800000001
D002	周明远	男	1986-07-22	大副	13800000002
D003	陈晓燕	女	1992-11-05	二副	13800000003
D004	王建国	男	1978-01-30	轮机长	13800000004
CREW
iconv -f UTF-8 -t GBK > cert.txt <<CERT
DC-001	D001	1	船长适任证书	$(d -1800)	$(d 400)	示例海事局	船长	远洋
DH-001	D001	2	健康证	$(d -700)	$(d 12)	示例海事局	示例海员医院	合格
DT-001	D001	3	基本安全培训	$(d -1500)	$(d -20)	示例培训中心	基本安全	
DC-002	D002	1	大副适任证书	$(d -1000)	$(d 60)	示例海事局	大副	沿海
DH-002	D002	2	健康证	$(d -300)	$(d 400)	示例海事局	示例海员医院	合格
DT-003	D003	3	高级消防培训	$(d -1700)	$(d 0)	示例培训中心	高级消防	
DC-004	D004	1	轮机长适任证书	$(d -1200)	$(d -3)	示例海事局	轮机长	远洋
DH-004	D004	2	健康证	$(d -600)	$(d 85)	示例海事局	示例海员医院	合格
CERT
