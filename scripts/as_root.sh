# Sourced by the scripts: as_root COMMAND... runs a command as root, through sudo unless the script
# already runs as root (a fresh machine may have no sudo then). sudo drops the environment, so a
# variable the command needs goes through env: as_root env NAME=value COMMAND...
as_root() {
    if ((EUID == 0)); then
        "$@"
    else
        sudo "$@"
    fi
}
