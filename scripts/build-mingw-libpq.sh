#!/usr/bin/env bash
# Builds PostgreSQL's client library, libpq, for 64-bit Windows with MinGW-w64, from Debian's
# postgresql-15 source package, and prints the folder that holds it on its last line of
# standard output:
#   PREFIX/include/   libpq-fe.h and the headers it includes
#   PREFIX/lib/       libpq.dll.a, the import library to link against
#   PREFIX/bin/       libpq.dll
#   PREFIX/share/     COPYRIGHT, PostgreSQL's licence text
# The build is kept in a cache outside the clone, one folder per version of the source package
# (BREVINOR_LIBPQ_CACHE, default /var/cache/brevinor-test/libpq-mingw), so a second run only
# prints the folder. Everything else the run says goes to standard error.
#
# The machine's apt configuration is left as it is: apt is pointed, through its -o options, at
# a source list, a parts folder, a lists folder and a cache of this script's own, whose deb-src
# lines name the same Debian archive and security archive as the machine's own sources. apt
# checks the source package's signature against the machine's trusted keys, as always.
set -euo pipefail

cache="${BREVINOR_LIBPQ_CACHE:-/var/cache/brevinor-test/libpq-mingw}"
package=postgresql-15
host=x86_64-w64-mingw32

say() { echo "$@" >&2; }

built() { [ -f "$1/bin/libpq.dll" ] && [ -f "$1/lib/libpq.dll.a" ] && [ -f "$1/include/libpq-fe.h" ]; }

# The source version of the machine's own libpq, when it was built from the same source
# package: the Windows library then speaks as the Linux one does, and is found without asking
# the archive anything.
installed_version() {
    local source version
    read -r source version < <(dpkg-query -W -f='${source:Package} ${source:Version}\n' libpq5 \
        2>/dev/null || true) || true
    [ "${source:-}" = "$package" ] && echo "$version"
}

# "URI SUITE SIGNED-BY" for each Debian archive the machine's own sources name, from both the
# one-line and the deb822 forms. Only the archive (.../debian) and its security suite
# (.../debian-security) are taken.
machine_archives() {
    local f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        awk '$1 == "deb" {
            signed = "-"
            i = 2
            if ($2 ~ /^\[/) {
                for (; i <= NF; i++) {
                    if ($i ~ /^\[?signed-by=/) { signed = $i; sub(/^\[?signed-by=/, "", signed); sub(/\]$/, "", signed) }
                    if ($i ~ /\]$/) { i++; break }
                }
            }
            print $i, $(i + 1), signed
        }' "$f"
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk 'function flush() {
                if (types ~ /(^| )deb( |$)/ && enabled != "no")
                    for (u = 1; u <= nu; u++) for (s = 1; s <= ns; s++) print uris[u], suites[s], signed
                types = ""; nu = 0; ns = 0; signed = "-"; enabled = ""
            }
            BEGIN { signed = "-" }
            /^[[:space:]]*#/ { next }
            /^[[:space:]]*$/ { flush(); next }
            { key = tolower($1); sub(/:$/, "", key) }
            key == "types" { types = ""; for (i = 2; i <= NF; i++) types = types " " $i; types = types " " }
            key == "uris" { for (i = 2; i <= NF; i++) uris[++nu] = $i }
            key == "suites" { for (i = 2; i <= NF; i++) suites[++ns] = $i }
            key == "signed-by" { signed = $2 }
            key == "enabled" { enabled = tolower($2) }
            END { flush() }' "$f"
    done
}

# Writes the deb-src lines of this script's own source list.
source_lines() {
    local uri suite signed main="" security=""
    while read -r uri suite signed; do
        uri="${uri%/}"
        case "$uri:$suite" in
            */debian-security:*-security) [ -n "$security" ] || security="$uri $suite $signed" ;;
            */debian:*-updates | */debian:*-backports) ;;
            */debian:*) [ -n "$main" ] || main="$uri $suite $signed" ;;
        esac
    done < <(machine_archives)
    if [ -z "$main" ]; then
        say "The machine's apt sources name no Debian archive to take $package's source from."
        return 1
    fi
    local entry
    for entry in "$main" "$security"; do
        [ -n "$entry" ] || continue
        read -r uri suite signed <<<"$entry"
        if [ "$signed" = "-" ]; then
            echo "deb-src $uri $suite main"
        else
            echo "deb-src [signed-by=$signed] $uri $suite main"
        fi
    done
}

mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9

version="$(installed_version || true)"
if [ -n "$version" ] && built "$cache/$version"; then
    echo "$cache/$version"
    exit 0
fi

apt_dir="$cache/apt"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
source_lines >"$apt_dir/sources.list"
apt_options=(
    -o "Dir::Etc::sourcelist=$apt_dir/sources.list"
    -o "Dir::Etc::sourceparts=$apt_dir/sources.list.d"
    -o "Dir::State::lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir/cache"
    -o "Dir::Cache::archives=$apt_dir/cache/archives"
)
say "Reading the source lists of: $(tr '\n' ';' <"$apt_dir/sources.list")"
apt-get "${apt_options[@]}" update -qq >&2

# The machine's own version when the archive still serves it, else the newest it serves.
available="$(apt-cache "${apt_options[@]}" showsrc "$package" 2>/dev/null |
    awk '/^Version:/ { print $2 }')"
if [ -z "$version" ] || ! grep -qxF "$version" <<<"$available"; then
    version="$(sort -V <<<"$available" | tail -n 1)"
fi
if [ -z "$version" ]; then
    say "The archive serves no source of $package."
    exit 1
fi
prefix="$cache/$version"
if built "$prefix"; then
    echo "$prefix"
    exit 0
fi

work="$cache/work-$version"
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
say "Building libpq $version for Windows in $work"
(
    cd "$work"
    # The download is made by apt's unprivileged user when it may write here.
    chown _apt "$work" 2>/dev/null || true
    apt-get "${apt_options[@]}" source --download-only -qq "$package=$version" >&2
    chown "$(id -u)" "$work"
    dpkg-source -x ./*.dsc src >&2
    cd src
    ./configure --host="$host" --without-readline --without-zlib --without-icu >configure.log 2>&1 ||
        {
            tail -n 30 configure.log >&2
            exit 1
        }
    make -j2 -C src/interfaces/libpq >make.log 2>&1 || {
        tail -n 30 make.log >&2
        exit 1
    }
)

src="$work/src"
staged="$cache/staged-$version"
rm -rf "$staged"
mkdir -p "$staged/include" "$staged/lib" "$staged/bin" "$staged/share"
cp "$src/src/interfaces/libpq/libpq-fe.h" "$src/src/interfaces/libpq/libpq-events.h" \
    "$src/src/include/postgres_ext.h" "$src/src/include/pg_config_ext.h" "$staged/include/"
cp "$src/src/interfaces/libpq/libpq.dll" "$staged/bin/"
# On Windows the library's own makefile writes the DLL's import library as libpq.a.
cp "$src/src/interfaces/libpq/libpq.a" "$staged/lib/libpq.dll.a"
cp "$src/COPYRIGHT" "$staged/share/COPYRIGHT"
echo "$version" >"$staged/share/VERSION"
rm -rf "$prefix"
mv "$staged" "$prefix"
say "libpq $version for Windows is in $prefix"
echo "$prefix"
