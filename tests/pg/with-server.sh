#!/usr/bin/env bash
# Runs a command beside a throwaway PostgreSQL server of its own, then stops the server:
#
#     tests/pg/with-server.sh COMMAND [ARG...]
#
# 1. A temporary folder holds the cluster (initdb), its log and its Unix socket. As root the
#    folder is given to uid 65534 and the server runs as that account; otherwise as the caller.
# 2. The server listens on no TCP address (listen_addresses is empty), only on the socket in
#    that folder, and lets in the local superuser "brevinor" without a password.
# 3. The command runs with BREVINOR_TEST_PGHOST naming the socket's folder and
#    BREVINOR_TEST_PGUSER the account; the database tests skip without them.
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
    --auth=trust -E UTF8 --locale=C.UTF-8 --no-sync) >"$folder/initdb.log" 2>&1 || {
    cat "$folder/initdb.log" >&2
    exit 1
}
(cd "$folder" && "${as_server[@]}" "$bindir/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w \
    -o "-c listen_addresses='' -c unix_socket_directories='$folder' -c fsync=off" start) \
    >/dev/null || {
    cat "$folder/server.log" >&2
    exit 1
}

export BREVINOR_TEST_PGHOST="$folder"
export BREVINOR_TEST_PGUSER=brevinor
status=0
"$@" || status=$?
exit "$status"
