#!/usr/bin/env bash
# Runs a command beside a throwaway PostgreSQL server of its own, then stops the server:
#
#     tests/pg/with-server.sh COMMAND [ARG...]
#
# 1. A temporary folder holds the cluster (initdb), its log and its Unix socket. As root the
#    folder is given to uid 65534 and the server runs as that account; otherwise as the caller.
# 2. The server listens on the socket in that folder, where the local superuser "brevinor" is
#    let in without a password, and on 127.0.0.1 at a free port, where only a password role
#    "brevinor_clerk" gets in, by scram-sha-256 (no one logs in there without a password). The
#    role may create databases; its password is random and written to a pgpass file in the
#    folder (mode 600), the form libpq reads, and nowhere else.
# 3. The command runs with BREVINOR_TEST_PGHOST naming the socket's folder, BREVINOR_TEST_PGPORT
#    the port (of the socket and of the TCP listener alike), BREVINOR_TEST_PGUSER the superuser,
#    BREVINOR_TEST_PGTCPUSER the password role and BREVINOR_TEST_PGPASSFILE its pgpass file; the
#    database tests skip without them.
# 4. On every way out (the command's end, an error, a signal) the server is stopped, waited
#    for, and the folder removed. The command's status is the script's.
set -euo pipefail

bindir=$(printf '%s\n' /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
    echo "with-server.sh: no PostgreSQL server found under /usr/lib/postgresql" >&2
    exit 1
fi

folder=$(mktemp -d /tmp/brevinor-pg-XXXXXX)
as_server=()
if [ "$(id -u)" -eq 0 ]; then
    chown 65534:65534 "$folder"
    as_server=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
fi
chmod 700 "$folder"

# shellcheck disable=SC2317  # called by the trap
stop_server() {
    if [ -f "$folder/data/postmaster.pid" ]; then
        (cd "$folder" && "${as_server[@]}" "$bindir/pg_ctl" -D "$folder/data" -m fast -w stop) \
            >/dev/null 2>&1 || true
    fi
    rm -rf "$folder"
}
trap stop_server EXIT
trap 'exit 130' INT TERM HUP

(cd "$folder" && "${as_server[@]}" "$bindir/initdb" -D "$folder/data" -U brevinor \
    --auth-local=trust --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 --no-sync) \
    >"$folder/initdb.log" 2>&1 || {
    cat "$folder/initdb.log" >&2
    exit 1
}

# A port is free when the server can bind it: another program may take any port between a
# check and the server's start, so a port is tried by starting on it, and another is tried when
# that one was taken.
started=false
for _ in 1 2 3 4 5 6 7 8 9 10; do
    port=$((20000 + RANDOM % 40000))
    if (cd "$folder" && "${as_server[@]}" "$bindir/pg_ctl" -D "$folder/data" \
        -l "$folder/server.log" -w -o "-c listen_addresses=127.0.0.1 -c port=$port \
        -c unix_socket_directories='$folder' -c password_encryption=scram-sha-256 \
        -c fsync=off" start) >/dev/null 2>&1; then
        started=true
        break
    fi
    grep -qs "could not bind\|could not create any TCP/IP sockets" "$folder/server.log" || break
done
if ! $started; then
    cat "$folder/server.log" >&2
    exit 1
fi

password=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
"$bindir/psql" -X -q -v ON_ERROR_STOP=1 -h "$folder" -p "$port" -U brevinor -d postgres \
    -c "CREATE ROLE brevinor_clerk LOGIN CREATEDB PASSWORD '$password'" >/dev/null
(umask 077 && printf '127.0.0.1:%s:*:brevinor_clerk:%s\n' "$port" "$password" >"$folder/pgpass")

export BREVINOR_TEST_PGHOST="$folder"
export BREVINOR_TEST_PGPORT="$port"
export BREVINOR_TEST_PGUSER=brevinor
export BREVINOR_TEST_PGTCPUSER=brevinor_clerk
export BREVINOR_TEST_PGPASSFILE="$folder/pgpass"
status=0
"$@" || status=$?
exit "$status"
