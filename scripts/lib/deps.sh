# shellcheck shell=bash
# Installs the Debian packages named as arguments that are not installed yet. It only adds:
# apt-get --no-remove refuses a package that would need another one removed, and then this
# fails with nothing changed. The package manager's output goes to $DEPS_LOG when it is set.
need_packages() {
    local missing=()
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    {
        $sudo apt-get update -qq &&
            DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
                --no-remove "${missing[@]}"
    } >>"${DEPS_LOG:-/dev/stdout}" 2>&1
}
